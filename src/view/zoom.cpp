// Zoom: the "i" and "o" commands divide or multiply the four world limits of
// view record 0 by a typed factor (an empty answer means 2, an answer that
// reads as 0 does nothing), apply the record to the screen and rewrite the
// world-limit lines of the menu panel. The caller redraws afterwards.
#include "view/zoom.h"

#include <string>
#include <string_view>

#include "screen/number_text.h"
#include "screen/screen.h"
#include "shell/modeller_state.h"
#include "view/view.h"

namespace {

constexpr int panelColumn = 62;

enum class ZoomDirection { In, Out };

void zoom(ModellerState& state, Screen& screen, ZoomDirection direction) {
  screen.moveCursor(28, 1);
  // Both commands ask with the same text.
  const std::string answer = screen.promptText("Enter ZoomIn factor [2]");
  const std::string_view text = answer.empty() ? std::string_view("2") : std::string_view(answer);
  const double factor = numberValue(text).value;
  if (factor == 0.0) return;

  View& view = state.views[0];
  const auto scaled = [&](float limit) {
    const double value = static_cast<double>(limit);
    return static_cast<float>(direction == ZoomDirection::In ? value / factor : value * factor);
  };
  // A refusal (zero or non-finite width) keeps the old limits, which are applied and printed.
  setWorldLimits(view, scaled(view.Hmin), scaled(view.Vmin), scaled(view.Hmax), scaled(view.Vmax));
  applyView(view, screen);
  writeWorldLimits(state, screen);
}

void writeLimit(Screen& screen, int row, const char* label, float value) {
  screen.moveCursor(row, panelColumn);
  screen.printItem(label, false);
  screen.printFloat(value, true);
}

}  // namespace

void zoomIn(ModellerState& state, Screen& screen) { zoom(state, screen, ZoomDirection::In); }

void zoomOut(ModellerState& state, Screen& screen) { zoom(state, screen, ZoomDirection::Out); }

void writeWorldLimits(const ModellerState& state, Screen& screen) {
  const View& view = state.views[0];
  writeLimit(screen, 15, "Hmin ", view.Hmin);
  writeLimit(screen, 16, "Vmin ", view.Vmin);
  writeLimit(screen, 17, "Hmax ", view.Hmax);
  writeLimit(screen, 18, "Vmax ", view.Vmax);
}
