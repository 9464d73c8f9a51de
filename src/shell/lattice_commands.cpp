/*
 * Moves the control grid between the modeller's state and a lattice file. A load runs
 * readLatticeFile, then placeLatticeOnMesh, which may first refit the mesh's positions before the
 * grid is replaced. A save takes a record from the grid, tags it with a frame, checks it and
 * writes it. Failures travel as message strings, with "" for success, and placeLatticeOnMesh makes
 * its refusals before it changes the state.
 */
#include "shell/lattice_commands.h"

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "meshio/model_names.h"
#include "meshio/text_file.h"
#include "screen/screen.h"
#include "shell/mesh_record.h"
#include "shell/modeller_state.h"
#include "shell/prompt_line.h"
#include "shell/redraw.h"
#include "shell/undo_history.h"

namespace {

// Compares bits field by field, so fits that match exactly skip the refit and its extra rounding.
// 0.0 and -0.0 count as different.
bool sameFit(const ModelFit& a, const ModelFit& b) {
  return std::memcmp(&a.centreX, &b.centreX, sizeof a.centreX) == 0 &&
         std::memcmp(&a.centreY, &b.centreY, sizeof a.centreY) == 0 &&
         std::memcmp(&a.centreZ, &b.centreZ, sizeof a.centreZ) == 0 &&
         std::memcmp(&a.scale, &b.scale, sizeof a.scale) == 0;
}

bool isModelMesh(const ModellerState& state) { return !state.mesh.scene.meshes.empty(); }

bool isFiniteLattice(const LatticeRecord& lattice) {
  if (!isFinitePoint(lattice.centre) || !isFinitePoint(lattice.gridScale) ||
      !isFinitePoint(lattice.boxScale)) {
    return false;
  }
  for (const Point3& p : lattice.nodes) {
    if (!isFinitePoint(p)) return false;
  }
  return true;
}

// World coordinate `w` of a mesh fitted by `from`, in the frame of `to`.
float refitted(float w, double fromScale, double fromCentre, double toScale, double toCentre) {
  // The inner part returns to the model's own coordinate, the outer part enters the new frame.
  // With w = 2, from scale 3 and centre 5, to scale 2 and centre 1: 2 x 3 + 5 = 11, then (11 - 1)
  // / 2 = 5.
  return static_cast<float>(((static_cast<double>(w) * fromScale + fromCentre) - toCentre) /
                            toScale);
}

}  // namespace

ModelFit meshFitOf(const ModellerState& state) {
  return isModelMesh(state) ? state.mesh.scene.fit : ModelFit{};
}

std::string placeLatticeOnMesh(ModellerState& state, const LatticeRecord& lattice,
                               const std::string& name) {
  // A RAW mesh passes here too when the lattice's fit has the same bits as a default ModelFit;
  // with another fit it is refused below.
  if (lattice.frame == LatticeFrame::Model && !sameFit(meshFitOf(state), lattice.fit)) {
    if (!isModelMesh(state)) {
      return promptRowMessage(lastPathPart(name) + " is for a mesh from a model file");
    }
    const ModelFit from = state.mesh.scene.fit;
    const ModelFit& to = lattice.fit;
    // The refit works on a copy, so an overflow at any vertex returns with the mesh untouched.
    std::vector<Point3> moved = state.mesh.geometry.positions;
    for (Point3& p : moved) {
      p = {refitted(p.x, from.scale, from.centreX, to.scale, to.centreX),
           refitted(p.y, from.scale, from.centreY, to.scale, to.centreY),
           refitted(p.z, from.scale, from.centreZ, to.scale, to.centreZ)};
      if (!isFinitePoint(p)) return "Overflow";
    }
    // After the swap `moved` holds the old positions, which go to the undo history with their old
    // fit. Count and order of the vertices are unchanged, so the proxy's corner indices still
    // point at the same vertices.
    std::swap(state.mesh.geometry.positions, moved);
    keepReplacedPositions(state, std::move(moved), from);  // for the undo of the load
    state.mesh.scene.fit = to;
  }
  placeLattice(lattice, state.grid, state.meshCentre);
  return "";
}

// A file error puts the same text into failure and reason. A format error differs: reason stays
// uncut and without the name, failure is made to fit the prompt row.
LatticeFileRead readLatticeFile(const std::string& name, FileCalls& files) {
  LatticeFileRead result;
  TextFileReader file(files);
  if (std::string opened = file.openTextFile(name); !opened.empty()) {
    result.failure = result.reason = std::move(opened);
    return result;
  }
  std::string text;
  bool tooLong = false;
  for (std::string_view piece = file.readChunk(); !piece.empty(); piece = file.readChunk()) {
    // Tested before the append, so `text` never grows past maxLatticeFileBytes, however long the
    // file is.
    if (text.size() + piece.size() > maxLatticeFileBytes) {
      tooLong = true;
      break;
    }
    text.append(piece);
  }
  file.closeTextFile();
  // An empty piece ends the loop, and a read error is told from the end of the file only here,
  // before the text is parsed.
  if (!file.failure().empty()) {
    result.failure = result.reason = file.failure();
    return result;
  }
  LatticeRead read = readLatticeText(tooLong ? std::string_view() : std::string_view(text));
  // Replaces whatever the parse of the empty view reported, so the user reads about the length.
  if (tooLong) read.failure = "longer than a lattice file";
  if (!read.failure.empty()) {
    result.reason = "not a lattice file: " + read.failure;
    result.failure = promptRowMessage(lastPathPart(name) + " is " + result.reason);
    return result;
  }
  result.lattice = read.lattice;
  return result;
}

void loadLatticeCommand(ModellerState& state, Screen& screen, const std::string& name,
                        FileCalls& files) {
  nameStep(state, "lattice load");
  const LatticeFileRead read = readLatticeFile(name, files);
  // The lattice is placed only after a clean read; otherwise the read's message goes on unchanged.
  const std::string failure =
      read.failure.empty() ? placeLatticeOnMesh(state, read.lattice, name) : read.failure;
  // Redrawn after a failure as well, and before the message, so the drawing does not cover it.
  redraw(state, screen);
  showMessage(screen, failure);
}

std::string saveLatticeFile(ModellerState& state, Screen& screen, const std::string& name,
                            FileCalls& files) {
  const std::string frame = askText(screen, "Lattice in [F]itted or (M)odel coordinates");
  LatticeRecord lattice = latticeOfGrid(state.grid, state.meshCentre);
  if (frame == "M" || frame == "m") {
    lattice.frame = LatticeFrame::Model;
    // Only the tag and the fit are set here; the record's nodes are the same numbers for both
    // answers.
    lattice.fit = meshFitOf(state);
  }
  // Checked before the file is opened, so a lattice with a NaN or an infinity never reaches the
  // writer.
  if (!isFiniteLattice(lattice)) return "Overflow";
  TextFileWriter file(files);
  if (std::string opened = file.openTextFile(name); !opened.empty()) return opened;
  file.writeItem(latticeFileText(lattice), false);
  return file.closeTextFile();
}
