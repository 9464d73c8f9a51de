#include "shell/raw_commands.h"

#include <memory>

#include "deform/control_grid.h"
#include "meshio/raw_format.h"
#include "meshio/text_file.h"
#include "screen/screen.h"
#include "shell/menu_panel.h"
#include "shell/modeller_state.h"
#include "shell/prompt_line.h"
#include "shell/redraw.h"

void loadCommand(ModellerState& state, Screen& screen) {
  const std::string failure = loadRawFile(state, screen);
  if (failure.empty()) {
    buildGrid(state.grid, state.meshCentre);
    state.selectedPatch = patchAfterGridRebuild;
  }
  redraw(state, screen);
  writeInfoLines(state, screen);
  showMessage(screen, failure);
}

void saveCommand(ModellerState& state, Screen& screen) {
  const std::string failure = saveRawFile(state, screen);
  redraw(state, screen);
  showMessage(screen, failure);
}

std::string loadRawFile(ModellerState& state, Screen& screen, FileCalls& files) {
  const std::string name = askText(screen, "RAW Data FileName");
  if (name.empty()) return "";

  // The whole file is read into a scratch mesh and committed only when it succeeded.
  TextFileReader file(files);
  if (std::string opened = file.openTextFile(name); !opened.empty()) return opened;
  const auto read = std::make_unique<RawMeshRead>(readRawMesh(file));
  file.closeTextFile();
  if (!file.failure().empty()) return file.failure();
  if (read->failure != RawReadFailure::None) {
    return std::string(rawReadFailureMessage(read->failure));
  }

  // Elements after the last vertex up to the end of the last triangle are
  // zero in the scratch mesh.
  const int liveVertices = 3 * read->triangleCount;
  for (int k = 1; k <= liveVertices; ++k) {
    state.mesh[static_cast<std::size_t>(k)] = read->vertices[static_cast<std::size_t>(k)];
  }
  state.triangleCount = read->triangleCount;
  state.meshFileName = name;
  writeTriangleCountLine(state.triangleCount, screen);
  state.meshCentre = read->centre;
  state.grid.gridScale = {1.0F, 1.0F, 1.0F};
  state.grid.frozenGridScale = {1.0F, 1.0F, 1.0F};
  return "";
}

std::string saveRawFile(ModellerState& state, Screen& screen, FileCalls& files) {
  moveToPromptLine(screen);
  screen.printItem("Save As [", false);
  screen.printItem(state.meshFileName, false);
  screen.printItem("]", false);
  const std::string answer = screen.promptText("");
  if (!answer.empty()) state.meshFileName = answer;

  // The file is replaced only when every byte is written.
  TextFileWriter file(files);
  if (std::string opened = file.openTextFile(state.meshFileName); !opened.empty()) return opened;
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
