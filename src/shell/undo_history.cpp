#include "shell/undo_history.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <span>
#include <utility>

#include "geometry/vertex_pieces.h"
#include "shell/modeller_state.h"

namespace {

LatticeSide latticeOf(const ModellerState& state) { return {state.grid, state.meshCentre}; }

SelectionSide selectionOf(const ModellerState& state) {
  return {state.editMode, state.selectedPatch, state.selectedCol, state.selectedRow};
}

// Bit for bit: a node moved from 0 to -0 is a change.
bool sameBits(const LatticeSide& a, const LatticeSide& b) {
  static_assert(sizeof(Point3) == 3 * sizeof(float), "Point3 has no padding");
  const ControlGrid& g = a.grid;
  const ControlGrid& h = b.grid;
  const auto same = [](const auto& x, const auto& y) { return std::memcmp(&x, &y, sizeof x) == 0; };
  return same(g.nodes, h.nodes) && same(g.layerTemplate, h.layerTemplate) &&
         same(g.patchRotation, h.patchRotation) && same(g.patchTranslation, h.patchTranslation) &&
         same(g.patchScale, h.patchScale) && same(g.gridScale, h.gridScale) &&
         same(g.frozenGridScale, h.frozenGridScale) && same(a.meshCentre, b.meshCentre);
}

bool sameSelection(const SelectionSide& a, const SelectionSide& b) {
  return a.editMode == b.editMode && a.selectedPatch == b.selectedPatch &&
         a.selectedCol == b.selectedCol && a.selectedRow == b.selectedRow;
}

// The positions of a big mesh are copied, compared and swapped on all cores
// (a fresh copy takes its page faults there too).
BigArray<Point3> copied(std::span<const Point3> points) {
  BigArray<Point3> copy;
  copy.resize(points.size());
  forEachVertexPiece(points.size(), [&](std::size_t first, std::size_t count) {
    std::copy_n(points.data() + first, count, copy.data() + first);
    return std::size_t{0};
  });
  return copy;
}

bool samePositions(std::span<const Point3> a, std::span<const Point3> b) {
  if (a.size() != b.size()) return false;
  const std::size_t differing =
      forEachVertexPiece(a.size(), [&](std::size_t first, std::size_t count) {
        const bool same =
            std::memcmp(a.data() + first, b.data() + first, count * sizeof(Point3)) == 0;
        return same ? std::size_t{0} : std::size_t{1};
      });
  return differing == 0;
}

// True when `normals` (kept before a command; empty when no mesh had any)
// are the meshes' normals bit for bit.
bool sameNormals(const std::vector<std::vector<Point3>>& normals,
                 const std::vector<SceneMesh>& meshes) {
  if (normals.empty()) return true;
  for (std::size_t k = 0; k < meshes.size(); ++k) {
    if (!samePositions(normals[k], meshes[k].normals)) return false;
  }
  return true;
}

void swapPositions(std::span<Point3> a, std::span<Point3> b) {
  assert(a.size() == b.size() && "a step that moves the vertices keeps as many as the mesh has");
  forEachVertexPiece(a.size(), [&](std::size_t first, std::size_t count) {
    std::swap_ranges(a.data() + first, a.data() + first + count, b.data() + first);
    return std::size_t{0};
  });
}

template <class T, class Allocator>
std::size_t bytesOf(const std::vector<T, Allocator>& v) {
  return v.capacity() * sizeof(T);
}

std::size_t bytesOf(const MeshRecord& mesh) {
  std::size_t bytes = bytesOf(mesh.geometry.positions) + bytesOf(mesh.geometry.triangles) +
                      bytesOf(mesh.proxy.corners) + bytesOf(mesh.scene.meshes) +
                      bytesOf(mesh.scene.materials);
  for (const SceneMesh& m : mesh.scene.meshes) {
    bytes += bytesOf(m.texCoords) + bytesOf(m.normals) + m.name.capacity();
    for (const auto& set : m.moreTexCoords) bytes += bytesOf(set);
    for (const auto& set : m.colours) bytes += bytesOf(set);
  }
  for (const SceneTexture& t : mesh.scene.textures) bytes += t.bytes.capacity();
  for (const SceneMaterial& m : mesh.scene.materials) {
    bytes += m.name.capacity() + m.diffuseTexture.capacity();
  }
  return bytes;
}

std::size_t bytesOf(const UndoStep& step) {
  std::size_t bytes = sizeof step + step.name.capacity() + bytesOf(step.positions);
  for (const auto& normals : step.normals) bytes += bytesOf(normals);
  if (step.swapsMesh) bytes += bytesOf(step.mesh);
  if (step.meshFileName)
    bytes += (*step.meshFileName)[0].capacity() + (*step.meshFileName)[1].capacity();
  return bytes;
}

void dropOldestBeyondBound(UndoHistory& history) {
  while (!history.done.empty() &&
         (history.done.size() > history.stepLimit || history.bytes > history.byteLimit)) {
    history.bytes -= history.done.front().bytes;
    history.baseVersion = history.done.front().version;
    history.done.pop_front();
  }
}

void pushStep(UndoHistory& history, UndoStep step) {
  for (const UndoStep& dropped : history.undone) history.bytes -= dropped.bytes;
  history.undone.clear();
  step.version = ++history.lastVersion;
  step.bytes = bytesOf(step);
  history.version = step.version;
  history.bytes += step.bytes;
  history.done.push_back(std::move(step));
  dropOldestBeyondBound(history);
}

// Puts side 0 (before the command) or 1 (after it) of `step` into the state.
void applySide(ModellerState& state, UndoStep& step, std::size_t side) {
  if (step.swapsMesh) std::swap(state.mesh, step.mesh);
  if (step.swapsPositions) {
    swapPositions(state.mesh.geometry.positions, step.positions);
    std::swap(state.mesh.scene.fit, step.fit);
    for (std::size_t k = 0; k < step.normals.size() && k < state.mesh.scene.meshes.size(); ++k) {
      state.mesh.scene.meshes[k].normals.swap(step.normals[k]);
    }
  }
  if (step.lattice) {
    state.grid = (*step.lattice)[side].grid;
    state.meshCentre = (*step.lattice)[side].meshCentre;
  }
  if (step.selection) {
    // Only what the command changed: a mode chosen since stays.
    const SelectionSide& to = (*step.selection)[side];
    const SelectionSide& from = (*step.selection)[1 - side];
    if (to.editMode != from.editMode) state.editMode = to.editMode;
    if (to.selectedPatch != from.selectedPatch) state.selectedPatch = to.selectedPatch;
    if (to.selectedCol != from.selectedCol) state.selectedCol = to.selectedCol;
    if (to.selectedRow != from.selectedRow) state.selectedRow = to.selectedRow;
  }
  if (step.meshFileName) state.meshFileName = (*step.meshFileName)[side];
}

}  // namespace

StepStart beginStep(ModellerState& state, bool mayMoveVertices) {
  UndoHistory& history = state.undo;
  history.recording = true;
  history.replacedMesh.reset();
  history.replacedPositions.reset();
  history.stepName.clear();
  StepStart start{latticeOf(state), selectionOf(state), state.meshFileName, mayMoveVertices, {}, {}};
  if (mayMoveVertices) {
    start.positions = copied(state.mesh.geometry.positions);
    const auto& meshes = state.mesh.scene.meshes;
    if (std::any_of(meshes.begin(), meshes.end(),
                    [](const SceneMesh& part) { return !part.normals.empty(); })) {
      for (const SceneMesh& part : meshes) start.normals.push_back(part.normals);
    }
  }
  return start;
}

void endStep(ModellerState& state, StepStart start, std::string_view name) {
  UndoHistory& history = state.undo;
  history.recording = false;
  UndoStep step;
  step.name = history.stepName.empty() ? std::string(name) : std::move(history.stepName);
  history.stepName.clear();
  if (const LatticeSide after = latticeOf(state); !sameBits(start.lattice, after)) {
    step.lattice = {{std::move(start.lattice), after}};
  }
  if (const SelectionSide after = selectionOf(state); !sameSelection(start.selection, after)) {
    step.selection = {{start.selection, after}};
  }
  if (history.replacedMesh) {
    step.swapsMesh = true;
    step.mesh = std::move(*history.replacedMesh);
    step.meshFileName = {{std::move(start.meshFileName), state.meshFileName}};
  } else if (history.replacedPositions) {
    step.swapsPositions = true;
    step.positions = copied(history.replacedPositions->first);
    step.fit = history.replacedPositions->second;
  } else if (start.positionsKept &&
             (!samePositions(start.positions, state.mesh.geometry.positions) ||
              !sameNormals(start.normals, state.mesh.scene.meshes))) {
    step.swapsPositions = true;
    step.positions = std::move(start.positions);
    step.normals = std::move(start.normals);
    step.fit = state.mesh.scene.fit;
  }
  history.replacedMesh.reset();
  history.replacedPositions.reset();
  if (!step.lattice && !step.selection && !step.swapsMesh && !step.swapsPositions) return;
  pushStep(history, std::move(step));
}

void keepReplacedMesh(ModellerState& state) {
  if (state.undo.recording) state.undo.replacedMesh = std::move(state.mesh);
}

void keepReplacedPositions(ModellerState& state, std::vector<Point3> positions, ModelFit fit) {
  if (state.undo.recording) state.undo.replacedPositions = {std::move(positions), fit};
}

void nameStep(ModellerState& state, std::string_view name) { state.undo.stepName = name; }

std::string undoStep(ModellerState& state) {
  UndoHistory& history = state.undo;
  if (history.done.empty()) return "";
  UndoStep step = std::move(history.done.back());
  history.done.pop_back();
  applySide(state, step, 0);
  history.version = history.done.empty() ? history.baseVersion : history.done.back().version;
  std::string name = step.name;
  history.undone.push_back(std::move(step));
  return name;
}

std::string redoStep(ModellerState& state) {
  UndoHistory& history = state.undo;
  if (history.undone.empty()) return "";
  UndoStep step = std::move(history.undone.back());
  history.undone.pop_back();
  applySide(state, step, 1);
  history.version = step.version;
  std::string name = step.name;
  history.done.push_back(std::move(step));
  return name;
}

void markSaved(UndoHistory& history) { history.savedVersion = history.version; }

bool hasUnsavedEdits(const UndoHistory& history) { return history.version != history.savedVersion; }
