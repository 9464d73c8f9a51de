// The load and save commands: the prompt, the Info line and the progress
// counter around the RAW format (raw_format.h) and the file layer
// (text_file.h). A load is read whole into a scratch mesh and committed only
// when it succeeded; a save replaces the file only when every byte is written.
#include "shell/raw_commands.h"

#include <memory>

#include "meshio/raw_format.h"
#include "meshio/text_file.h"
#include "screen/screen.h"
#include "shell/modeller_state.h"

std::string loadRawFile(ModellerState& state, Screen& screen, FileCalls& files) {
  screen.moveCursor(28, 1);
  const std::string name = screen.promptText("RAW Data FileName");
  if (name.empty()) return "";

  TextFileReader file(files);
  const std::string opened = file.openTextFile(name);
  if (!opened.empty()) return opened;
  const auto read = std::make_unique<RawMeshRead>(readRawMesh(file));
  file.closeTextFile();
  if (!file.failure().empty()) return file.failure();
  if (read->failure != RawReadFailure::None) {
    return std::string(rawReadFailureMessage(read->failure));
  }

  // The whole file was read: commit. Elements after the last vertex up to
  // the end of the last triangle are zero in the scratch mesh.
  const int liveVertices = 3 * read->triangleCount;
  for (int k = 1; k <= liveVertices; ++k) {
    state.mesh[static_cast<std::size_t>(k)] = read->vertices[static_cast<std::size_t>(k)];
  }
  state.triangleCount = read->triangleCount;
  state.meshFileName = name;

  screen.moveCursor(28, 62);
  screen.printItem("<", false);
  screen.printInteger(state.triangleCount, false);
  screen.printItem("> poly's", true);

  state.meshCentre = read->centre;
  state.grid.gridScale = {1.0F, 1.0F, 1.0F};
  state.grid.frozenGridScale = {1.0F, 1.0F, 1.0F};
  return "";
}

std::string saveRawFile(ModellerState& state, Screen& screen, FileCalls& files) {
  screen.moveCursor(28, 1);
  screen.printItem("Save As [", false);
  screen.printItem(state.meshFileName, false);
  screen.printItem("]", false);
  const std::string answer = screen.promptText("");
  if (!answer.empty()) state.meshFileName = answer;

  TextFileWriter file(files);
  const std::string opened = file.openTextFile(state.meshFileName);
  if (!opened.empty()) return opened;
  for (int t = 1; t <= state.triangleCount; ++t) {
    screen.moveCursor(1, 1);
    screen.printInteger(static_cast<std::int16_t>(3 * t - 2), true);
    const auto first = static_cast<std::size_t>(3 * t - 2);
    file.writeItem(rawTriangleLine(state.mesh[first], state.mesh[first + 1], state.mesh[first + 2]),
                   false);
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
