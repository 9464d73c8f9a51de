#include "shell/raw_commands.h"

#include <numeric>
#include <vector>

#include "deform/control_grid.h"
#include "deform/lattice_file.h"
#include "meshio/model_names.h"
#include "meshio/model_save.h"
#include "meshio/raw_format.h"
#include "meshio/text_file.h"
#include "screen/screen.h"
#include "shell/full_mesh_state.h"
#include "shell/lattice_commands.h"
#include "shell/menu_panel.h"
#include "shell/modeller_state.h"
#include "shell/prompt_line.h"
#include "shell/redraw.h"

namespace {

// A full mesh is written to a RAW file this many triangles at a time.
constexpr std::size_t saveBlockTriangles = 4096;

// What follows every load, whether or not a file was read.
void finishLoad(ModellerState& state, Screen& screen, const MeshLoad& load) {
  if (load.failure.empty()) {
    buildGrid(state.grid, state.meshCentre);
    state.selectedPatch = patchAfterGridRebuild;
  }
  redraw(state, screen);
  writeInfoLines(state, screen);
  showMessage(screen, load.failure.empty() ? load.note : load.failure);
}

MeshLoad loadModel(ModellerState& state, Screen& screen, const std::string& name,
                   const ImportLimits& limits) {
  ModelImport imported = importModel(name, limits);
  if (!imported.failure.empty()) return {imported.failure, ""};
  const Point3 centre = boundingBoxCentre(imported.mesh.positions);
  state.meshFileName = name;
  std::string note =
      adoptFullMesh(state, std::move(imported.mesh), std::move(imported.scene), centre);
  writeTriangleCountLine(state.triangleCount, screen);
  return {"", std::move(note)};
}

MeshLoad loadRaw(ModellerState& state, Screen& screen, const std::string& name, FileCalls& files,
                 std::size_t vertexLimit) {
  // The whole file is read into scratch records and committed only when it succeeded.
  TextFileReader file(files);
  if (std::string opened = file.openTextFile(name); !opened.empty()) return {opened, ""};
  RawVerticesRead read = readRawVertices(file, vertexLimit);
  file.closeTextFile();
  // A read error counts where the reading went as far as it (the reading in
  // pieces takes the file ahead of the items it needs).
  if (!file.failure().empty() && read.askedPastEnd) return {file.failure(), ""};
  if (read.failure == RawReadFailure::TooManyVertices) {
    return {promptRowMessage(lastPathPart(name) + " is too big: more than " +
                             std::to_string(vertexLimit) + " vertices"),
            ""};
  }
  if (read.failure != RawReadFailure::None) {
    return {std::string(rawReadFailureMessage(read.failure)), ""};
  }

  if (read.vertexCount > static_cast<std::size_t>(maxFileVertices)) {
    // Beyond the array: the soup in file order is the full mesh.
    FullMesh full;
    full.positions = std::move(read.vertices);
    full.triangles.resize(full.positions.size());
    std::iota(full.triangles.begin(), full.triangles.end(), 0U);
    state.meshFileName = name;
    std::string note = adoptFullMesh(state, std::move(full), ModelScene{}, read.centre);
    writeTriangleCountLine(state.triangleCount, screen);
    return {"", std::move(note)};
  }

  // Into the array. The corners after the last vertex up to the end of the
  // last triangle are zero.
  dropFullMesh(state);
  for (std::size_t k = 0; k < read.vertices.size(); ++k) state.mesh[k + 1] = read.vertices[k];
  state.triangleCount = static_cast<std::int16_t>(read.triangleCount);
  state.meshFileName = name;
  writeTriangleCountLine(state.triangleCount, screen);
  state.meshCentre = read.centre;
  state.grid.gridScale = {1.0F, 1.0F, 1.0F};
  state.grid.frozenGridScale = {1.0F, 1.0F, 1.0F};
  return {};
}

// The RAW text of the full mesh, triangle by triangle, in blocks.
void writeFullMesh(const FullMesh& full, TextFileWriter& file) {
  const std::size_t triangles = full.triangles.size() / 3;
  std::vector<Point3> corners;
  corners.reserve(3 * saveBlockTriangles);
  std::string text;
  for (std::size_t first = 0; first < triangles; first += saveBlockTriangles) {
    const std::size_t end = std::min(triangles, first + saveBlockTriangles);
    corners.clear();
    for (std::size_t n = 3 * first; n < 3 * end; ++n) {
      corners.push_back(full.positions[full.triangles[n]]);
    }
    text.clear();
    appendRawTriangles(text, corners);
    file.writeItem(text, false);
  }
}

}  // namespace

void loadCommand(ModellerState& state, Screen& screen) {
  const std::string name = askText(screen, "RAW Data FileName");
  SystemFileCalls files;
  if (isLatticeFileName(name)) return loadLatticeCommand(state, screen, name, files);
  finishLoad(
      state, screen,
      name.empty() ? MeshLoad{} : loadMeshFile(state, screen, name, files, meshLoadLimits()));
}

void openMeshFile(ModellerState& state, Screen& screen, const std::string& name) {
  SystemFileCalls files;
  if (isLatticeFileName(name)) return loadLatticeCommand(state, screen, name, files);
  finishLoad(state, screen, loadMeshFile(state, screen, name, files, meshLoadLimits()));
}

void saveCommand(ModellerState& state, Screen& screen) {
  const std::string failure = saveRawFile(state, screen);
  redraw(state, screen);
  showMessage(screen, failure);
}

ImportLimits meshLoadLimits() {
  ImportLimits limits;
  limits.maxVertices = maxFullMeshVertices;
  return limits;
}

MeshLoad loadMeshFile(ModellerState& state, Screen& screen, const std::string& name,
                      FileCalls& files, const ImportLimits& limits) {
  if (isModelFileName(name)) return loadModel(state, screen, name, limits);
  return loadRaw(state, screen, name, files, limits.maxVertices);
}

std::string loadRawFile(ModellerState& state, Screen& screen, FileCalls& files,
                        const ImportLimits& limits) {
  const std::string name = askText(screen, "RAW Data FileName");
  if (name.empty()) return "";
  return loadMeshFile(state, screen, name, files, limits).failure;
}

std::string saveRawFile(ModellerState& state, Screen& screen, FileCalls& files) {
  moveToPromptLine(screen);
  screen.printItem("Save As [", false);
  screen.printItem(state.meshFileName, false);
  screen.printItem("]", false);
  const std::string answer = screen.promptText("");
  if (isLatticeFileName(answer)) return saveLatticeFile(state, screen, answer, files);
  // A mesh format the save cannot write is refused (the loaded file is never
  // replaced by RAW text), and the name stays as it was.
  const std::string& name = answer.empty() ? state.meshFileName : answer;
  if (std::string refused = modelSaveRefusal(name); !refused.empty()) return refused;
  if (!answer.empty()) state.meshFileName = answer;
  return saveMeshFile(state, screen, files);
}

std::string saveMeshFile(ModellerState& state, Screen& screen, FileCalls& files) {
  const FullMeshState& held = state.fullMesh;
  if (isModelSaveName(state.meshFileName)) {
    if (held.inUse()) return saveModel(state.meshFileName, held.full, held.scene, files);
    return saveModel(state.meshFileName, arraySoup(state), ModelScene{}, files);
  }

  // The file is replaced only when every byte is written.
  TextFileWriter file(files);
  if (std::string opened = file.openTextFile(state.meshFileName); !opened.empty()) return opened;
  if (held.inUse()) {
    writeFullMesh(held.full, file);
    showCount(screen, held.full.triangles.size() - 2);  // 3t - 2 of the last triangle
    return file.closeTextFile();
  }
  for (int t = 1; t <= state.triangleCount; ++t) {
    showProgress(screen, static_cast<std::int16_t>(3 * t - 2));
  }
  file.writeItem(rawFileText(state.mesh, state.triangleCount), false);
  return file.closeTextFile();
}

std::string loadRawFile(ModellerState& state, Screen& screen) {
  SystemFileCalls files;
  return loadRawFile(state, screen, files);
}

std::string saveRawFile(ModellerState& state, Screen& screen) {
  SystemFileCalls files;
  return saveRawFile(state, screen, files);
}
