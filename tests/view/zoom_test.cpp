// Tests of the zoom of a world window: division or multiplication of each
// limit in double rounded to float, about the world origin, and the refusal
// of a window that would be unusable.
#include "view/zoom.h"

#include <gtest/gtest.h>

#include <cmath>

#include "view/view.h"

namespace {

struct WindowCase {
  const char* name;
  ZoomDirection direction;
  double factor;
  float hmin, vmin, hmax, vmax;  // expected limits after the zoom of the window below
};

TEST(ZoomWorldWindow, ScalesEachLimitOrKeepsThemAll) {
  const WindowCase cases[] = {
      {"in by 2 halves", ZoomDirection::In, 2.0, -0.5F, -1.0F, 1.5F, 2.0F},
      {"out by 2 doubles", ZoomDirection::Out, 2.0, -2.0F, -4.0F, 6.0F, 8.0F},
      {"in by 3 rounds each quotient once", ZoomDirection::In, 3.0, static_cast<float>(-1.0 / 3.0),
       static_cast<float>(-2.0 / 3.0), 1.0F, static_cast<float>(4.0 / 3.0)},
      {"a negative factor mirrors", ZoomDirection::Out, -1.0, 1.0F, 2.0F, -3.0F, -4.0F},
      {"an underflow to width 0 is refused", ZoomDirection::In, 1e300, -1.0F, -2.0F, 3.0F, 4.0F},
      {"an infinite width is refused", ZoomDirection::Out, 1e39, -1.0F, -2.0F, 3.0F, 4.0F},
      {"a NaN factor is refused", ZoomDirection::Out, std::nan(""), -1.0F, -2.0F, 3.0F, 4.0F},
  };
  for (const WindowCase& c : cases) {
    SCOPED_TRACE(c.name);
    View view;
    ASSERT_EQ(setWorldLimits(view, -1.0F, -2.0F, 3.0F, 4.0F), 1.0F);
    zoomWorldWindow(view, c.direction, c.factor);
    EXPECT_EQ(view.Hmin, c.hmin);
    EXPECT_EQ(view.Vmin, c.vmin);
    EXPECT_EQ(view.Hmax, c.hmax);
    EXPECT_EQ(view.Vmax, c.vmax);
  }
}

}  // namespace
