// Start-up: the screen in graphics mode, the separator line, the menu panel,
// view 0 set up and applied, the drawing area cleared; then the command loop.
#include "shell/modeller_program.h"

#include "screen/screen.h"
#include "shell/command_loop.h"
#include "shell/menu_panel.h"
#include "shell/modeller_state.h"
#include "view/view.h"

void runModeller(ModellerState& state, Screen& screen) {
  View& view = state.views[static_cast<std::size_t>(state.currentView)];
  screen.setGraphicsMode();
  screen.setColour(15);
  screen.drawLine(480, 0, 480, 480);  // screen pixels: no world window is set yet
  setWorldLimits(view, -1.0F, -1.0F, 1.0F, 1.0F);
  drawMenuPanel(state, screen);
  screen.moveCursor(1, 1);
  setViewAngles(view, 0.4F, 0.4F, 0.0F);
  setWorldLimits(view, -1.0F, -1.0F, 1.0F, 1.0F);
  setViewport(view, 0, 0, 479, 479);
  applyView(state.views[0], screen);
  screen.clearViewport();
  runCommandLoop(state, screen);
}
