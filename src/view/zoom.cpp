/*
 * Scales a view's four limits and leaves storing them to setWorldLimits.
 */
#include "view/zoom.h"

#include "view/view.h"

void zoomWorldWindow(View& view, ZoomDirection direction, double factor) {
  const auto scaled = [&](float limit) {
    const double value = static_cast<double>(limit);
    return static_cast<float>(direction == ZoomDirection::In ? value / factor : value * factor);
  };
  // A factor of 0 gives zero or non-finite limits, which are refused.
  setWorldLimits(view, scaled(view.Hmin), scaled(view.Vmin), scaled(view.Hmax), scaled(view.Vmax));
}
