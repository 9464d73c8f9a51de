// Lines, circles, the viewport and world window mapping, and viewport clears,
// checked pixel by pixel on the in-memory screen.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>

#include "screen_test_support.h"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

PixelSet row(int y, int x1, int x2) {
  PixelSet s;
  for (int x = x1; x <= x2; ++x) s.insert({x, y});
  return s;
}

PixelSet column(int x, int y1, int y2) {
  PixelSet s;
  for (int y = y1; y <= y2; ++y) s.insert({x, y});
  return s;
}

TEST(ScreenLine, HorizontalVerticalAndDiagonalInPixels) {
  ScreenRig rig;
  rig.screen.drawLine(10, 20, 30, 20);
  EXPECT_EQ(litPixels(rig.screen), row(20, 10, 30));

  rig.screen.setGraphicsMode();
  rig.screen.drawLine(5, 40, 5, 7);
  EXPECT_EQ(litPixels(rig.screen), column(5, 7, 40));

  rig.screen.setGraphicsMode();
  rig.screen.drawLine(20, 20, 10, 10);
  PixelSet diagonal;
  for (int i = 10; i <= 20; ++i) diagonal.insert({i, i});
  EXPECT_EQ(litPixels(rig.screen), diagonal);
}

TEST(ScreenLine, UsesTheCurrentColour) {
  ScreenRig rig;
  rig.screen.setColour(14);
  rig.screen.drawLine(3, 3, 4, 3);
  EXPECT_EQ(rig.screen.pixel(3, 3), 14);
  EXPECT_EQ(rig.screen.pixel(4, 3), 14);
  EXPECT_EQ(rig.screen.pixel(5, 3), 0);
}

// Seeded random lines inside the screen: both ends drawn, one pixel per step
// of the major axis, each within half a pixel of the ideal line.
TEST(ScreenLine, RandomLinesAreBresenhamLines) {
  std::mt19937 random(12345);
  std::uniform_int_distribution<int> xs(0, Screen::width - 1);
  std::uniform_int_distribution<int> ys(0, Screen::height - 1);
  for (int trial = 0; trial < 200; ++trial) {
    ScreenRig rig;
    const int x1 = xs(random), y1 = ys(random), x2 = xs(random), y2 = ys(random);
    rig.screen.drawLine(x1, y1, x2, y2);
    const PixelSet lit = litPixels(rig.screen);
    ASSERT_TRUE(lit.count({x1, y1}) && lit.count({x2, y2})) << trial;
    const int dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
    ASSERT_EQ(static_cast<int>(lit.size()), std::max(dx, dy) + 1) << trial;
    for (const auto& [x, y] : lit) {
      if (dx >= dy && dx > 0) {
        const double ideal = y1 + (y2 - y1) * double(x - x1) / (x2 - x1);
        ASSERT_LE(std::abs(y - ideal), 0.5 + 1e-9) << trial;
      } else if (dy > 0) {
        const double ideal = x1 + (x2 - x1) * double(y - y1) / (y2 - y1);
        ASSERT_LE(std::abs(x - ideal), 0.5 + 1e-9) << trial;
      }
    }
  }
}

// Viewport (100, 100) to (199, 199): coordinates are relative to it and
// nothing is drawn outside it, whatever the ends.
struct ClipCase {
  const char* name;
  double x1, y1, x2, y2;
  PixelSet expected;
};

TEST(ScreenLine, ClipsToTheViewportWhateverTheEnds) {
  const ClipCase cases[] = {
      {"crossing the left edge", -50, 50, 150, 50, row(150, 100, 199)},
      {"ends at 1e30", -1e30, 50, 1e30, 50, row(150, 100, 199)},
      {"ends at 1e300 reversed", 1e300, 0, -1e300, 0, row(100, 100, 199)},
      {"infinite ends", 20, -inf, 20, inf, column(120, 100, 199)},
      {"one infinite end", 99, 99, -inf, 99, row(199, 100, 199)},
      {"wholly left of it", -10, 0, -1, 99, {}},
      {"wholly below it", 0, 100, 99, 150, {}},
      {"on the right half-pixel edge", 99.5, 0, 99.5, 99, {}},
      {"on the left half-pixel edge", -0.5, 0, -0.5, 99, column(100, 100, 199)},
      {"NaN end", 0, 0, nan, 50, {}},
      {"NaN start", nan, nan, 50, 50, {}},
  };
  for (const ClipCase& c : cases) {
    ScreenRig rig;
    rig.screen.setScreenViewport(199, 100, 100, 199);  // either order
    rig.screen.drawLine(c.x1, c.y1, c.x2, c.y2);
    EXPECT_EQ(litPixels(rig.screen), c.expected) << c.name;
  }
}

TEST(ScreenLine, FarEndKeepsTheSlope) {
  ScreenRig rig;
  rig.screen.setScreenViewport(0, 0, 99, 99);
  rig.screen.drawLine(0, 0, 1e30, 1e29);  // slope 1/10
  // Clipped at (99.5, 9.95): the Bresenham line from (0, 0) to (99, 10).
  const PixelSet lit = litPixels(rig.screen);
  EXPECT_EQ(lit.size(), 100U);
  for (const auto& [x, y] : lit) EXPECT_LE(std::abs(y - 10.0 * x / 99.0), 0.5) << x;
  EXPECT_TRUE(lit.count({0, 0}));
  EXPECT_TRUE(lit.count({99, 10}));
}

TEST(ScreenWindow, MapsTheWindowOntoTheViewportWithVUpwards) {
  ScreenRig rig;
  rig.screen.setScreenViewport(0, 0, 479, 479);
  rig.screen.setScreenWindow(-1, -1, 1, 1);
  rig.screen.drawLine(-1, 1, 1, 1);  // top edge
  EXPECT_EQ(litPixels(rig.screen), row(0, 0, 479));

  rig.screen.clearViewport();
  rig.screen.drawLine(-1, -1, -1, 1);  // left edge
  EXPECT_EQ(litPixels(rig.screen), column(0, 0, 479));

  rig.screen.clearViewport();
  rig.screen.drawLine(0, 0, 0, 0);  // 239.5 rounds to 240
  EXPECT_EQ(litPixels(rig.screen), PixelSet({{240, 240}}));

  rig.screen.clearViewport();
  rig.screen.drawLine(0.5, -0.5, 0.5, -0.5);  // 359.25, 359.25
  EXPECT_EQ(litPixels(rig.screen), PixelSet({{359, 359}}));
}

TEST(ScreenWindow, EachPairMayComeInEitherOrder) {
  ScreenRig a;
  a.screen.setScreenViewport(10, 20, 300, 200);
  a.screen.setScreenWindow(-2, -1, 3, 4);
  a.screen.drawLine(-1.3, 0.2, 2.2, 3.1);
  ScreenRig b;
  b.screen.setScreenViewport(300, 200, 10, 20);
  b.screen.setScreenWindow(3, 4, -2, -1);
  b.screen.drawLine(-1.3, 0.2, 2.2, 3.1);
  EXPECT_EQ(litPixels(a.screen), litPixels(b.screen));
  EXPECT_FALSE(litPixels(a.screen).empty());
  // (-1.3, 0.2) maps to (50.6, 156.8), (2.2, 3.1) to (253.6, 52.4).
  EXPECT_TRUE(litPixels(a.screen).count({51, 157}));
  EXPECT_TRUE(litPixels(a.screen).count({254, 52}));
}

TEST(ScreenWindow, ViewportIsClampedToTheScreen) {
  ScreenRig rig;
  rig.screen.setScreenViewport(-100, -5, 1000, 600);
  rig.screen.drawLine(-1e9, 479, 1e9, 479);
  EXPECT_EQ(litPixels(rig.screen), row(479, 0, 639));
}

TEST(ScreenCircle, RadiusInHorizontalWorldUnits) {
  // 0.01 x 480 / 2 = 2.4 pixels, drawn as the midpoint circle of radius 2.
  ScreenRig rig;
  rig.screen.setScreenViewport(0, 0, 479, 479);
  rig.screen.setScreenWindow(-1, -1, 1, 1);
  rig.screen.drawCircle(0, 0, 0.01);
  PixelSet expected;
  for (auto [dx, dy] : {std::pair{2, 0}, {2, 1}, {1, 2}, {0, 2}}) {
    for (int sx : {-1, 1}) {
      for (int sy : {-1, 1}) expected.insert({240 + sx * dx, 240 + sy * dy});
    }
  }
  EXPECT_EQ(expected.size(), 12U);
  EXPECT_EQ(litPixels(rig.screen), expected);
}

TEST(ScreenCircle, RadiusUsesTheWindowWidthNotItsHeight) {
  ScreenRig rig;
  rig.screen.setScreenViewport(0, 0, 479, 479);
  rig.screen.setScreenWindow(-4, -1, 4, 1);  // 60 pixels a unit across, 240 up
  rig.screen.drawCircle(0, 0, 1);
  const PixelSet lit = litPixels(rig.screen);
  EXPECT_TRUE(lit.count({300, 240}));
  EXPECT_TRUE(lit.count({180, 240}));
  EXPECT_TRUE(lit.count({240, 180}));
  EXPECT_TRUE(lit.count({240, 300}));
  for (const auto& [x, y] : lit) {
    EXPECT_LE(std::abs(std::hypot(x - 240, y - 240) - 60), 1.0);
  }
}

TEST(ScreenCircle, TinyRadiusDrawsTheCentre) {
  ScreenRig rig;
  rig.screen.drawCircle(17, 9, 0.49);
  EXPECT_EQ(litPixels(rig.screen), PixelSet({{17, 9}}));
  rig.screen.setGraphicsMode();
  rig.screen.drawCircle(17, 9, -1);  // the radius's size counts
  EXPECT_EQ(litPixels(rig.screen).size(), 4U);
}

TEST(ScreenCircle, ClippedToTheViewport) {
  ScreenRig rig;
  rig.screen.setScreenViewport(100, 100, 199, 199);
  rig.screen.drawCircle(0, 0, 10);  // centre on the viewport's corner
  const PixelSet lit = litPixels(rig.screen);
  EXPECT_FALSE(lit.empty());
  for (const auto& [x, y] : lit) {
    EXPECT_TRUE(x >= 100 && x <= 199 && y >= 100 && y <= 199);
    EXPECT_LE(std::abs(std::hypot(x - 100, y - 100) - 10), 0.5);
  }
  EXPECT_TRUE(lit.count({110, 100}) && lit.count({100, 110}));
}

TEST(ScreenCircle, FarOrEnclosingOrNonFiniteCirclesDrawNothing) {
  struct Case {
    const char* name;
    double cx, cy, r;
  };
  const Case cases[] = {
      {"centre far away", 1e30, 1e30, 5}, {"viewport inside the circle", 240, 240, 1e20},
      {"infinite radius", 240, 240, inf}, {"NaN radius", 240, 240, nan},
      {"NaN centre", nan, 240, 5},        {"infinite centre", -inf, 240, 1e300},
  };
  for (const Case& c : cases) {
    ScreenRig rig;
    rig.screen.drawCircle(c.cx, c.cy, c.r);
    EXPECT_TRUE(litPixels(rig.screen).empty()) << c.name;
  }
}

TEST(ScreenCircle, HugeCircleThroughTheViewportIsItsOutline) {
  // Radius one million pixels, touching x = 240 where it crosses the screen.
  ScreenRig rig;
  rig.screen.setScreenViewport(0, 0, 479, 479);
  rig.screen.drawCircle(240 + 1e6, 240, 1e6);
  EXPECT_EQ(litPixels(rig.screen), column(240, 0, 479));
}

TEST(ScreenClear, ClearsOnlyTheViewportAndKeepsTheCursor) {
  ScreenRig rig;
  for (int y = 0; y < Screen::height; ++y) rig.screen.drawLine(0, y, 639, y);
  rig.screen.moveCursor(3, 58);
  rig.screen.printItem("abcdefgh", false);  // columns 58 to 65
  rig.screen.moveCursor(12, 7);
  rig.screen.setScreenViewport(0, 0, 479, 479);
  rig.screen.clearViewport();
  for (int y = 0; y < Screen::height; y += 7) {
    if (y >= 32 && y < 48) continue;  // row 3 holds text cells
    for (int x = 0; x < Screen::width; x += 3) {
      ASSERT_EQ(rig.screen.pixel(x, y) == 0, x < 480) << x << "," << y;
    }
  }
  EXPECT_EQ(rowText(rig.screen, 3, 58, 8), "   defgh");
  EXPECT_EQ(rig.screen.cursorRow(), 12);
  EXPECT_EQ(rig.screen.cursorColumn(), 7);
}

TEST(ScreenClear, CellsPartlyOutsideTheViewportKeepTheirText) {
  ScreenRig rig;
  rig.screen.printItem("xyz", false);  // row 1, pixels 0..23
  rig.screen.setScreenViewport(4, 0, 639, 15);
  rig.screen.clearViewport();
  EXPECT_EQ(rowText(rig.screen, 1, 1, 3), "x  ");
  for (int y = 0; y < 16; ++y) {
    for (int x = 4; x < 24; ++x) ASSERT_EQ(rig.screen.pixel(x, y), 0);
  }
}

}  // namespace
