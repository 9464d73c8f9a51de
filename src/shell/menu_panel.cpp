// Drawing of the menu panel and rewriting of its mode and Info lines. Text is
// written from column 62 and never clears the rest of a row.
#include "shell/menu_panel.h"

#include <array>

#include "screen/screen.h"
#include "shell/modeller_state.h"
#include "view/view.h"

namespace {

void writeAt(Screen& screen, int row, std::string_view text) {
  screen.moveCursor(row, panelColumn);
  screen.printItem(text, true);
}

void writeLimit(Screen& screen, int row, std::string_view label, float value) {
  screen.moveCursor(row, panelColumn);
  screen.printItem(label, false);
  screen.printFloat(value, true);
}

}  // namespace

void drawMenuPanel(const ModellerState& state, Screen& screen) {
  static constexpr std::array<std::string_view, 14> top = {
      " VELM FFD Modeler", " free-form lattice", " deformation tool", "[C]lrScr [r]edraw",
      "[R]ot   [T]ran ",   "[S]cale [F]FD",      "[N]ode  [P]atch",   "[O]bject",
      "[W]hole Grid",      "Views:   [I]so",     "Y[X] [Y]Z X[Z]",    "Control [G]rid",
      "Zoom [i]n [o]ut",   "World Limits:"};
  for (std::size_t i = 0; i < top.size(); ++i) {
    writeAt(screen, static_cast<int>(i) + 1, top[i]);
  }
  writeWorldLimits(state.views[0], screen);
  writeAt(screen, 20, "[f]reez FFD Grid");
  writeAt(screen, 22, "RAW Files:");
  writeAt(screen, 23, "[l]oad [s]ave");
  writeAt(screen, 24, "[E]xit");
  writeAt(screen, 26, "Info:");
  screen.moveCursor(27, panelColumn);
  screen.moveCursor(28, panelColumn);
}

void writeWorldLimits(const View& view, Screen& screen) {
  writeLimit(screen, 15, "Hmin ", view.Hmin);
  writeLimit(screen, 16, "Vmin ", view.Vmin);
  writeLimit(screen, 17, "Hmax ", view.Hmax);
  writeLimit(screen, 18, "Vmax ", view.Vmax);
}

void writeModeLines(EditMode mode, Screen& screen) {
  std::string_view row7 = "[N]ode  [P]atch";
  std::string_view row8 = "[O]bject";
  if (mode == EditMode::Node) row7 = "<N>ode  [P]atch";
  if (mode == EditMode::Patch) row7 = "[N]ode  <P>atch";
  if (mode == EditMode::Object) row8 = "<O>bject";
  writeAt(screen, 7, row7);
  writeAt(screen, 8, row8);
}

void writeInfoLines(const ModellerState& state, Screen& screen) {
  screen.moveCursor(27, panelColumn);
  screen.printItem("<", false);
  screen.printItem(state.meshFileName, false);
  screen.printItem(">", true);
  screen.moveCursor(28, panelColumn);
  screen.printItem("<", false);
  screen.printInteger(state.triangleCount, false);
  screen.printItem("> poly's", true);
}
