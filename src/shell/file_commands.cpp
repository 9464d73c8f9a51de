#include "shell/file_commands.h"

#include <chrono>
#include <numeric>

#include "deform/control_grid.h"
#include "deform/lattice_file.h"
#include "geometry/bounding_box.h"
#include "geometry/position_join.h"
#include "meshio/model_names.h"
#include "meshio/model_save.h"
#include "meshio/raw_format.h"
#include "meshio/text_file.h"
#include "screen/screen.h"
#include "shell/lattice_commands.h"
#include "shell/menu_panel.h"
#include "shell/mesh_record.h"
#include "shell/modeller_state.h"
#include "shell/prompt_line.h"
#include "shell/redraw.h"
#include "shell/undo_history.h"
#include "view/view.h"

namespace {

// The most characters of the name the save prompt offers: "Save As [", the
// name, "]" and "? " stay inside the prompt row's message columns.
constexpr std::size_t savePromptNameWidth = maxMessageLength - 12;

// An import that takes longer than this is said to be reading on the prompt line.
constexpr std::chrono::milliseconds readingNoteDelay{250};

// What follows every load, whether or not a file was read.
void finishLoad(ModellerState& state, Screen& screen, const MeshLoad& load) {
  if (load.failure.empty()) {
    buildGrid(state.grid, state.meshCentre);
    state.selectedPatch = patchAfterGridRebuild;
  }
  redraw(state, screen);
  writeInfoLines(state, screen);
  showMessage(screen, load.failure.empty() ? load.note : load.failure);
  // A batch job's log has every failure, and the reasons in full.
  const std::string& logged = load.logged.empty() ? load.failure : load.logged;
  if (!logged.empty()) screen.logMessage(logged);
}

// The import in its child, while the window goes on: after a moment the
// prompt line says what is being read; the window is redrawn and answers its
// close button (which gives the import up), and Esc gives it up.
ModelImport importWhileWaiting(Screen& screen, const std::string& name,
                               const ImportLimits& limits) {
  const auto shownAfter = std::chrono::steady_clock::now() + readingNoteDelay;
  bool shown = false;
  // The cursor goes back where it was: what follows does not depend on how
  // long the import took (the redraw after it clears the prompt line).
  const int row = screen.cursorRow();
  const int column = screen.cursorColumn();
  ModelImport imported = importModel(name, limits, [&] {
    if (!shown && std::chrono::steady_clock::now() >= shownAfter) {
      shown = true;
      std::string note = "Reading " + lastPathPart(name);
      note = note.substr(0, maxMessageLength - 4) + " ...";
      note.resize(maxMessageLength, ' ');  // over what the prompt line held
      showMessage(screen, note);
    }
    return screen.workMayGoOn();
  });
  if (shown && column <= Screen::columns) screen.moveCursor(row, column);
  return imported;
}

MeshLoad loadModel(ModellerState& state, Screen& screen, const std::string& name,
                   const ImportLimits& limits) {
  ModelImport imported = importWhileWaiting(screen, name, limits);
  if (!imported.failure.empty()) return {imported.failure, "", imported.message};
  const Point3 centre = boundingBoxCentre(imported.mesh.positions);
  state.meshFileName = name;
  std::string note = adoptMesh(state, std::move(imported.mesh), std::move(imported.scene), centre,
                               MeshCounting::Once);
  writeTriangleCountLine(drawnTriangleCount(state.mesh), screen);
  // A file the model names that was not read matters more than what is drawn.
  return {"", imported.note.empty() ? std::move(note) : std::move(imported.note),
          std::move(imported.message)};
}

MeshLoad loadRaw(ModellerState& state, Screen& screen, const std::string& name, FileCalls& files,
                 std::size_t vertexLimit) {
  // The whole file is read into scratch records and committed only when it succeeded.
  TextFileReader file(files);
  if (std::string opened = file.openTextFile(name); !opened.empty()) return {opened, "", ""};
  RawVerticesRead read = readRawVertices(file, vertexLimit);
  file.closeTextFile();
  // A read error counts where the reading went as far as it (the reading in
  // pieces takes the file ahead of the items it needs).
  if (!file.failure().empty() && read.askedPastEnd) return {file.failure(), "", ""};
  if (read.failure == RawReadFailure::TooManyVertices) {
    return {promptRowMessage(lastPathPart(name) + " is too big: more than " +
                             std::to_string(vertexLimit) + " vertices"),
            "", ""};
  }
  if (read.failure != RawReadFailure::None) {
    return {std::string(rawReadFailureMessage(read.failure)), "", ""};
  }

  // The corners in file order; those after the last vertex up to the end of
  // the last triangle are zero. A mesh counted once keeps each distinct
  // position once (F and the object edits then compute it once, with the
  // same bits for every corner); one counted element by element stays the soup.
  const MeshCounting counting = read.vertexCount <= eachElementCountedVertices
                                    ? MeshCounting::EachElement
                                    : MeshCounting::Once;
  FullMesh mesh;
  if (counting == MeshCounting::Once) {
    mesh = joinEqualPositions(read.vertices);
  } else {
    mesh.positions = std::move(read.vertices);
    mesh.triangles.resize(mesh.positions.size());
    std::iota(mesh.triangles.begin(), mesh.triangles.end(), 0U);
  }
  state.meshFileName = name;
  std::string note =
      adoptMesh(state, std::move(mesh), ModelScene{}, read.centre, counting,
                counting == MeshCounting::Once ? ProxyPositions::Joined : ProxyPositions::Unknown);
  writeTriangleCountLine(drawnTriangleCount(state.mesh), screen);
  return {"", std::move(note), ""};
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
  if (failure.empty()) markSaved(state.undo);
  redraw(state, screen);
  showMessage(screen, failure);
  if (!failure.empty()) screen.logMessage(failure);
}

ImportLimits meshLoadLimits() {
  ImportLimits limits;
  limits.maxVertices = maxMeshVertices;
  // The whole model in the start view at the default zoom.
  limits.fitViews = {viewAxesOf(isometricAngleX, isometricAngleY, 0.0F)};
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
  screen.printItem(nameEnd(shownName(state.meshFileName), savePromptNameWidth), false);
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
  const MeshRecord& mesh = state.mesh;
  if (isModelSaveName(state.meshFileName)) {
    // A RAW file's mesh goes out as the soup it was read as (its normals are
    // those of its triangles), however its positions are kept.
    if (mesh.scene.meshes.empty()) {
      return saveModel(state.meshFileName, cornerSoup(mesh.geometry), mesh.scene, files);
    }
    return saveModel(state.meshFileName, mesh.geometry, mesh.scene, files);
  }

  // The file is replaced only when every byte is written.
  TextFileWriter file(files);
  if (std::string opened = file.openTextFile(state.meshFileName); !opened.empty()) return opened;
  writeRawMesh(mesh.geometry, [&file](std::string_view text) { file.writeItem(text, false); });
  const std::size_t triangles = mesh.geometry.triangles.size() / 3;
  if (mesh.counting == MeshCounting::EachElement) {
    for (std::size_t t = 1; t <= triangles; ++t) {
      showProgress(screen, static_cast<std::int16_t>(3 * t - 2));
    }
  } else {
    showCount(screen, 3 * triangles - 2);  // 3t - 2 of the last triangle
  }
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
