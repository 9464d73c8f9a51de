/*
 * Runs the modeller from an unprepared screen to the end of its command loop, and reads the
 * command line that may name a start file. runModeller draws the separator and the panel, sets up
 * the view and applies it, and only then opens the file and takes keys.
 */
#include "shell/modeller_program.h"

#include "screen/screen.h"
#include "shell/command_loop.h"
#include "shell/file_commands.h"
#include "shell/menu_panel.h"
#include "shell/modeller_state.h"
#include "shell/program_options.h"
#include "view/view.h"

RunEnd runModeller(ModellerState& state, Screen& screen, const std::string& startFile) {
  View& view = state.view;
  screen.setGraphicsMode();
  screen.setColour(15);
  screen.drawLine(480, 0, 480, 480);  // screen pixels: no world window is set yet
  setWorldLimits(view, -1.0F, -1.0F, 1.0F, 1.0F);
  drawMenuPanel(state, screen);
  screen.moveCursor(1, 1);
  setViewAngles(view, isometricAngleX, isometricAngleY, 0.0F);
  setWorldLimits(view, -1.0F, -1.0F, 1.0F, 1.0F);
  // Pixels 0 to 479 stop short of the separator at x = 480, so clearing the viewport leaves the
  // line and the panel standing.
  setViewport(view, 0, 0, 479, 479);
  applyView(state.view, screen);
  screen.clearViewport();
  // The start file is opened inside the try as well, so input that ends during the load also
  // returns InputEnded.
  try {
    if (!startFile.empty()) openMeshFile(state, screen, startFile);
    runCommandLoop(state, screen);
  } catch (const InputEnded&) {
    return RunEnd::InputEnded;
  }
  return RunEnd::Quit;
}

std::optional<int> readModelerCommandLine(const std::vector<std::string>& args, std::ostream& out,
                                          std::ostream& err, std::string& startFile) {
  constexpr ProgramSyntax syntax = {
      .program = "ffd-modeler",
      .summary = "The FFD modeller in a window; keys as the menu at the right lists them.",
      .operands = "[FILE]",
      .operandHelp = "mesh to open at start, as if typed at the load prompt",
      .maxOperands = 1,
      .options = {},
  };
  const CommandLine line = parseCommandLine(syntax, args);
  // A status means help, version or a usage error was answered; startFile is then left as it was.
  if (const std::optional<int> status = answerCommandLine(syntax, line, out, err)) return status;
  startFile = line.operands.empty() ? "" : line.operands.front();
  return std::nullopt;
}
