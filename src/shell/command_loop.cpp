#include "shell/command_loop.h"

#include <array>
#include <string>
#include <string_view>

#include "geometry/point_transforms.h"
#include "screen/key_codes.h"
#include "screen/screen.h"
#include "shell/editing_commands.h"
#include "shell/file_commands.h"
#include "shell/menu_panel.h"
#include "shell/modeller_state.h"
#include "shell/prompt_line.h"
#include "shell/redraw.h"
#include "shell/undo_history.h"
#include "shell/zoom_commands.h"
#include "view/view.h"

namespace {

void setView(ModellerState& state, Screen& screen, float ax, float ay, float az) {
  setViewAngles(state.view, ax, ay, az);
  redraw(state, screen);
}

bool inSelectionRange(std::int16_t value) { return value >= 0 && value <= 3; }

void patchSelection(ModellerState& state, Screen& screen) {
  const std::int16_t patch = askInteger(screen, "Select Patch #(0 to 3)");
  if (inSelectionRange(patch)) {
    state.editMode = EditMode::Patch;
    state.selectedPatch = patch;
    writeModeLines(state.editMode, screen);
  }
  redraw(state, screen);
}

void nodeSelection(ModellerState& state, Screen& screen) {
  const std::int16_t patch = askInteger(screen, "Select Patch    #(0 to 3)");
  const std::int16_t row = askInteger(screen, "Select Node row #(0 to 3)");
  const std::int16_t col = askInteger(screen, "Select Node col #(0 to 3)");
  if (inSelectionRange(patch)) {
    state.selectedPatch = patch;
    if (inSelectionRange(row) && inSelectionRange(col)) {
      state.editMode = EditMode::Node;
      state.selectedCol = col;
      state.selectedRow = row;
      writeModeLines(state.editMode, screen);
    }
  }
  redraw(state, screen);
}

void objectMode(ModellerState& state, Screen& screen) {
  writeModeLines(EditMode::Object, screen);
  state.editMode = EditMode::Object;
}

void cycleGridStyle(ModellerState& state, Screen& screen) {
  state.gridStyle = state.gridStyle == 3 ? 0 : static_cast<std::int16_t>(state.gridStyle + 1);
  redraw(state, screen);
}

void quitConfirmation(ModellerState& state, Screen& screen) {
  state.lastKey = askText(screen, "Quit now Y/[N]");
  if (state.lastKey.empty() || state.lastKey[0] == 'N' || state.lastKey[0] == 'n') {
    redraw(state, screen);
    return;
  }
  screen.endProgram();
}

// Ctrl+Z and Ctrl+Y (or Ctrl+Shift+Z): the state of the step before or
// after is drawn as its command left it, with the mode and Info rows, and the
// prompt line says what was taken back or brought again.
void showStepChange(ModellerState& state, Screen& screen, const std::string& message) {
  redraw(state, screen);
  writeModeLines(state.editMode, screen);
  writeInfoLines(state, screen);
  showMessage(screen, message);
}

void undoCommand(ModellerState& state, Screen& screen) {
  const std::string name = undoStep(state);
  showStepChange(state, screen, name.empty() ? "Nothing to undo" : "Undone: " + name);
}

void redoCommand(ModellerState& state, Screen& screen) {
  const std::string name = redoStep(state);
  showStepChange(state, screen, name.empty() ? "Nothing to redo" : "Redone: " + name);
}

using Command = void (*)(ModellerState&, Screen&);

// What the undo history keeps of a command.
enum class Step {
  None,      // views, selections, redraws, the save, undo and redo themselves
  Lattice,   // may change the lattice and the selection: W, f, and the node
             // and patch edits
  Load,      // may replace the mesh, or move it with a lattice load
  Vertices,  // moves the vertices in place: F
  Edit,      // R, T, S: an object edit moves the vertices, any other the lattice
};

struct KeyBinding {
  std::string_view key;
  Command command;
  Step step = Step::None;
  std::string_view stepName = {};
};

// The key table, in the order in which the keys are tested. There is
// deliberately no row for "E": E beeps like every key without a row, and then
// the loop asks the quit question because lastKey is "E".
constexpr std::array<KeyBinding, 23> keyTable = {{
    {"l", loadCommand, Step::Load, "load"},
    {"s", saveCommand},
    {"r", [](ModellerState& state, Screen& screen) { redraw(state, screen); }},
    {"F", deformMeshCommand, Step::Vertices, "F"},
    {"C", [](ModellerState&, Screen& screen) { screen.clearViewport(); }},
    {"i",
     [](ModellerState& state, Screen& screen) {
       zoomIn(state, screen);
       redraw(state, screen);
     }},
    {"o",
     [](ModellerState& state, Screen& screen) {
       zoomOut(state, screen);
       redraw(state, screen);
     }},
    {"I", [](ModellerState& state, Screen& screen) { setView(state, screen, isometricAngleX, isometricAngleY, 0.0F); }},
    {"X", [](ModellerState& state, Screen& screen) { setView(state, screen, 0.0F, 0.0F, 0.0F); }},
    {"Y", [](ModellerState& state,
             Screen& screen) { setView(state, screen, 0.0F, degreesToRadians(90.0F), 0.0F); }},
    {"Z", [](ModellerState& state,
             Screen& screen) { setView(state, screen, -degreesToRadians(90.0F), 0.0F, 0.0F); }},
    {"P", patchSelection},
    {"N", nodeSelection},
    {"O", objectMode},
    {"G", cycleGridStyle},
    {"R",
     [](ModellerState& state, Screen& screen) { editSelection(state, screen, EditKind::Rotate); },
     Step::Edit},
    {"T",
     [](ModellerState& state, Screen& screen) {
       editSelection(state, screen, EditKind::Translate);
     },
     Step::Edit},
    {"S",
     [](ModellerState& state, Screen& screen) { editSelection(state, screen, EditKind::Scale); },
     Step::Edit},
    {"W", scaleWholeGridCommand, Step::Lattice, "W"},
    {"f", [](ModellerState& state, Screen&) { freezeGridCommand(state); }, Step::Lattice, "freeze"},
    {undoKeys[0].code, undoCommand},  // Ctrl+Z
    {undoKeys[1].code, redoCommand},  // Ctrl+Y
    {undoKeys[2].code, redoCommand},  // Ctrl+Shift+Z
}};

std::string_view editStepName(EditMode mode) {
  switch (mode) {
    case EditMode::Object:
      return "object edit";
    case EditMode::Node:
      return "node edit";
    case EditMode::Patch:
      return "patch edit";
    case EditMode::None:
      break;
  }
  return "";
}

// Runs `command`, keeping in the undo history what it changed.
template <class Run>
void runAsStep(ModellerState& state, Step step, std::string_view name, Run command) {
  if (step == Step::None) return command();
  if (step == Step::Edit) name = editStepName(state.editMode);
  const bool movesVertices =
      step == Step::Vertices || (step == Step::Edit && state.editMode == EditMode::Object);
  StepStart start = beginStep(state, movesVertices);
  command();
  endStep(state, std::move(start), name);
}

void runKey(ModellerState& state, Screen& screen) {
  for (const KeyBinding& binding : keyTable) {
    if (binding.key == state.lastKey) {
      runAsStep(state, binding.step, binding.stepName, [&] { binding.command(state, screen); });
      return;
    }
  }
  screen.beep();
}

}  // namespace

void runCommandLoop(ModellerState& state, Screen& screen) {
  state.lastKey.clear();
  while (!screen.programEnded()) {
    // lastKey is "E" after the E key, and also after an axis answer "e" or
    // "E" to R, T, S or W, which keep their answer there. A request to close
    // the window is answered the same way, once the command that was running
    // when it came has finished.
    if (state.lastKey == "E" || screen.takeCloseRequest()) {
      quitConfirmation(state, screen);
      continue;
    }
    // A file dropped on the window between commands is loaded like an answer
    // to the load prompt.
    if (const std::string dropped = screen.takeDroppedFile(); !dropped.empty()) {
      runAsStep(state, Step::Load, "load", [&] { openMeshFile(state, screen, dropped); });
      screen.reportUnsavedWork(hasUnsavedEdits(state.undo));
      continue;
    }
    std::string key = screen.pollKey();
    if (key.empty()) {
      screen.waitForKey();
      continue;
    }
    state.lastKey = std::move(key);
    runKey(state, screen);
    screen.reportUnsavedWork(hasUnsavedEdits(state.undo));
  }
}
