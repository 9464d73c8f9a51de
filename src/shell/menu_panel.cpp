/*
 * Writes the text of the menu panel, each piece by moving the cursor to its row at panelColumn and
 * printing from there. drawMenuPanel lays out the fixed text and the world limits; the other
 * writers renew single row groups when a value changes. In a row made of several items only the
 * last print passes true, which ends the line.
 */
#include "shell/menu_panel.h"

#include <array>
#include <string_view>

#include "meshio/model_names.h"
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
  // Entry i lands on row i + 1, so the order of `top` is the layout: entries 6 and 7 fall on the
  // mode rows 7 and 8, and entry 13 on row 14, just above the limits. An inserted entry would
  // shift them off the rows that writeModeLines and writeWorldLimits use.
  for (std::size_t i = 0; i < top.size(); ++i) {
    writeAt(screen, static_cast<int>(i) + 1, top[i]);
  }
  writeWorldLimits(state.view, screen);
  writeAt(screen, 20, "[f]reez FFD Grid");
  writeAt(screen, 22, "RAW Files:");
  writeAt(screen, 23, "[l]oad [s]ave");
  writeAt(screen, 24, "[E]xit");
  writeAt(screen, 26, "Info:");
  // No info text is printed here; writeInfoLines supplies it. The second move sets the final
  // cursor position.
  screen.moveCursor(infoNameRow, panelColumn);
  screen.moveCursor(infoTriangleRow, panelColumn);
}

void writeWorldLimits(const View& view, Screen& screen) {
  writeLimit(screen, worldLimitsRow, "Hmin ", view.Hmin);
  writeLimit(screen, worldLimitsRow + 1, "Vmin ", view.Vmin);
  writeLimit(screen, worldLimitsRow + 2, "Hmax ", view.Hmax);
  writeLimit(screen, worldLimitsRow + 3, "Vmax ", view.Vmax);
}

void writeModeLines(EditMode mode, Screen& screen) {
  // Modes other than the three below show square brackets throughout. Marked and unmarked texts
  // have equal length, so writing both lines overwrites the previous mark completely.
  std::string_view first = "[N]ode  [P]atch";
  std::string_view second = "[O]bject";
  if (mode == EditMode::Node) first = "<N>ode  [P]atch";
  if (mode == EditMode::Patch) first = "[N]ode  <P>atch";
  if (mode == EditMode::Object) second = "<O>bject";
  writeAt(screen, modeRow, first);
  writeAt(screen, modeRow + 1, second);
}

void writeTriangleCountLine(std::int16_t triangleCount, Screen& screen) {
  screen.moveCursor(infoTriangleRow, panelColumn);
  screen.printItem("<", false);
  screen.printInteger(triangleCount, false);
  screen.printItem("> poly's", true);
}

void writeInfoLines(const ModellerState& state, Screen& screen) {
  screen.moveCursor(infoNameRow, panelColumn);
  screen.printItem("<", false);
  // Two columns are kept for the brackets: 17 + 2 = 19, so the closing one falls on column 80 at
  // the latest.
  screen.printItem(nameEnd(shownName(state.meshFileName), panelWidth - 2), false);
  screen.printItem(">", true);
  writeTriangleCountLine(drawnTriangleCount(state.mesh), screen);
}
