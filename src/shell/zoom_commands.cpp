#include "shell/zoom_commands.h"

#include <string>
#include <string_view>

#include "screen/screen.h"
#include "shell/menu_panel.h"
#include "shell/modeller_state.h"
#include "shell/prompt_line.h"
#include "text/number_text.h"
#include "view/view.h"
#include "view/zoom.h"

namespace {

void zoom(ModellerState& state, Screen& screen, ZoomDirection direction) {
  // Both commands ask with the same text.
  const std::string answer = askText(screen, "Enter ZoomIn factor [2]");
  const std::string_view text = answer.empty() ? std::string_view("2") : std::string_view(answer);
  const double factor = numberValue(text).value;
  if (factor == 0.0) return;

  View& view = state.view;
  // A refused window keeps the old limits, which are applied and printed.
  zoomWorldWindow(view, direction, factor);
  applyView(view, screen);
  writeWorldLimits(view, screen);
}

}  // namespace

void zoomIn(ModellerState& state, Screen& screen) { zoom(state, screen, ZoomDirection::In); }

void zoomOut(ModellerState& state, Screen& screen) { zoom(state, screen, ZoomDirection::Out); }
