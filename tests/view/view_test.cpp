// Tests of the view record: refusals of the world window and the viewport, the
// cached sine and cosine products, the projection and the four view presets.
#include "view/view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "geometry/point_transforms.h"
#include "support/point_checks.h"

namespace {

constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// A valid 2 by 2 window to start from. A refused call must leave exactly these four values in
// place, so the refusal cases compare against it.
View startWindow() {
  View view;
  view.Hmin = -1.0F;
  view.Vmin = -1.0F;
  view.Hmax = 1.0F;
  view.Vmax = 1.0F;
  return view;
}

// Where the drawing puts world point p: the projection of (x, y, -z).
Point3 drawnAt(const View& view, Point3 p) { return projectPoint(view, Point3{p.x, p.y, -p.z}); }

// The fields follow the argument order of setWorldLimits: both minimum values first, then both
// maximum values, not pairs per axis.
struct LimitsCase {
  float hmin, vmin, hmax, vmax;
  bool stored;
};

TEST(SetWorldLimits, StoresOrRefusesWholeWindow) {
  // Two rows guard how the width is tested. From -3e38 to 3e38 it is 6e38, above the float maximum
  // of about 3.4e38, so a float subtraction would give infinity and refuse a usable window. 1e-45F
  // rounds to the smallest positive float, so a test against an epsilon, or one that flushes
  // denormals to zero, would refuse that row.
  const LimitsCase cases[] = {
      {-0.5F, -0.5F, 0.5F, 0.5F, true},
      {0.5F, 0.5F, -0.5F, -0.5F, true},          // pairs in either order
      {1.0F, 1.0F, 1.0F, 2.0F, false},           // zero width
      {-1.0F, 2.0F, 1.0F, 2.0F, false},          // zero height
      {0.0F, 0.0F, -0.0F, 1.0F, false},          // signed zeros are one value
      {-3e38F, -1.0F, 3e38F, 1.0F, true},        // width beyond float range, finite in double
      {-1e-45F, -1e-45F, 1e-45F, 1e-45F, true},  // the smallest nonzero widths
      {-inf, -1.0F, 1.0F, 1.0F, false},
      {-1.0F, -1.0F, inf, 1.0F, false},
      {-1.0F, -inf, 1.0F, inf, false},
      {-1.0F, -1.0F, nan, 1.0F, false},
      {-1.0F, nan, 1.0F, 1.0F, false},
  };
  for (const LimitsCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.hmin << " " << c.vmin << " " << c.hmax << " " << c.vmax);
    View view = startWindow();
    const float result = setWorldLimits(view, c.hmin, c.vmin, c.hmax, c.vmax);
    EXPECT_EQ(result, c.stored ? 1.0F : 0.0F);
    // The braces fill View by position, so this depends on its first four members being Hmin,
    // Vmin, Hmax, Vmax in that order.
    const View expected = c.stored ? View{c.hmin, c.vmin, c.hmax, c.vmax} : startWindow();
    // The comparisons are exact, and all four fields are checked after a refusal too: for 1, 1, 1,
    // 2 the height is valid, yet Vmax must stay 1 and not become 2. NaN, which is unequal to
    // itself, stands only in refused rows and so never becomes an expected value.
    EXPECT_EQ(view.Hmin, expected.Hmin);
    EXPECT_EQ(view.Vmin, expected.Vmin);
    EXPECT_EQ(view.Hmax, expected.Hmax);
    EXPECT_EQ(view.Vmax, expected.Vmax);
  }
}

TEST(SetViewport, RefusesZeroWidthOrHeight) {
  struct Case {
    std::int16_t x1, y1, x2, y2;
    bool stored;
  };
  // The last two rows each fail on one axis only: x1 = x2 = 0 gives zero width, y1 = y2 = 7 gives
  // zero height.
  const Case cases[] = {
      {0, 0, 479, 479, true},   {479, 479, 0, 0, true},  // corner order is not tested
      {-5, 600, 700, -3, true},                          // nor the screen bounds
      {0, 0, 0, 479, false},    {3, 7, 100, 7, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x1 << " " << c.y1 << " " << c.x2 << " " << c.y2);
    View view;
    // In both refused rows every coordinate differs from the value preset in its field, so even a
    // partial write shows.
    view.viewX1 = 1;
    view.viewY1 = 2;
    view.viewX2 = 3;
    view.viewY2 = 4;
    EXPECT_EQ(setViewport(view, c.x1, c.y1, c.x2, c.y2), c.stored ? 1.0F : 0.0F);
    EXPECT_EQ(view.viewX1, c.stored ? c.x1 : 1);
    EXPECT_EQ(view.viewY1, c.stored ? c.y1 : 2);
    EXPECT_EQ(view.viewX2, c.stored ? c.x2 : 3);
    EXPECT_EQ(view.viewY2, c.stored ? c.y2 : 4);
  }
}

TEST(SetViewAngles, ZeroAnglesGiveIdentityProducts) {
  View view;
  // Nonzero angles first, so that a product the second call failed to recompute would keep a stale
  // value and be caught.
  setViewAngles(view, 0.3F, 0.2F, 0.1F);
  setViewAngles(view, 0.0F, 0.0F, 0.0F);
  EXPECT_EQ(view.angleX, 0.0F);
  EXPECT_EQ(view.angleY, 0.0F);
  EXPECT_EQ(view.angleZ, 0.0F);
  EXPECT_EQ(view.cosYcosZ, 1.0F);
  EXPECT_EQ(view.cosXcosZ, 1.0F);
  EXPECT_EQ(view.cosXcosY, 1.0F);
  // A product may come out as -0.0, which still compares equal to 0.0F.
  for (float product :
       {view.sinY, view.sinXcosY, view.cosYsinZ, view.cosXsinZ, view.sinXsinYcosZ,
        view.sinXsinYsinZ, view.sinXsinZ, view.sinXcosZ, view.cosXsinYcosZ, view.cosXsinYsinZ}) {
    EXPECT_EQ(product, 0.0F);
  }
}

// Each product is formed in double from the stored float angles and rounded once.
TEST(SetViewAngles, ProductsRoundedOnceFromDouble) {
  std::mt19937 random(20240611);
  // The range passes a full turn (about 6.283) on both sides, so the exact checks of the stored
  // angles below also fail if an angle is reduced to one turn.
  std::uniform_real_distribution<float> angle(-7.0F, 7.0F);
  for (int i = 0; i < 200; ++i) {
    const float ax = angle(random), ay = angle(random), az = angle(random);
    View view;
    setViewAngles(view, ax, ay, az);
    ASSERT_EQ(view.angleX, ax);
    ASSERT_EQ(view.angleY, ay);
    ASSERT_EQ(view.angleZ, az);
    // Widening the angle selects the double overload of std::sin; with a float argument the result
    // would already be rounded once before the products are formed.
    const double sa = std::sin(double{ax}), ca = std::cos(double{ax});
    const double sb = std::sin(double{ay}), cb = std::cos(double{ay});
    const double sc = std::sin(double{az}), cc = std::cos(double{az});
    EXPECT_EQ(view.sinY, static_cast<float>(sb));
    EXPECT_EQ(view.sinXcosY, static_cast<float>(sa * cb));
    EXPECT_EQ(view.cosYcosZ, static_cast<float>(cb * cc));
    EXPECT_EQ(view.cosYsinZ, static_cast<float>(cb * sc));
    EXPECT_EQ(view.cosXsinZ, static_cast<float>(ca * sc));
    // Triple products are compared exactly, so the order of the factors counts: they multiply left
    // to right, and another grouping can change the last bit of the double and, rarely, the
    // rounded float.
    EXPECT_EQ(view.sinXsinYcosZ, static_cast<float>(sa * sb * cc));
    EXPECT_EQ(view.cosXcosZ, static_cast<float>(ca * cc));
    EXPECT_EQ(view.sinXsinYsinZ, static_cast<float>(sa * sb * sc));
    EXPECT_EQ(view.sinXsinZ, static_cast<float>(sa * sc));
    EXPECT_EQ(view.sinXcosZ, static_cast<float>(sa * cc));
    EXPECT_EQ(view.cosXsinYcosZ, static_cast<float>(ca * sb * cc));
    EXPECT_EQ(view.cosXcosY, static_cast<float>(ca * cb));
    EXPECT_EQ(view.cosXsinYsinZ, static_cast<float>(ca * sb * sc));
  }
}

TEST(ProjectPoint, ZeroAnglesLeaveThePointAndDrawAtXY) {
  View view;
  setViewAngles(view, 0.0F, 0.0F, 0.0F);
  std::mt19937 random(7);
  std::uniform_real_distribution<float> coordinate(-1000.0F, 1000.0F);
  for (int i = 0; i < 100; ++i) {
    const Point3 p{coordinate(random), coordinate(random), coordinate(random)};
    // Equality can be exact because each coordinate is multiplied by 1 and the others by 0, which
    // adds no rounding error.
    EXPECT_EQ(projectPoint(view, p), p);
    const Point3 drawn = drawnAt(view, p);
    EXPECT_EQ(drawn.x, p.x);
    EXPECT_EQ(drawn.y, p.y);
  }
}

// The projection is Rx(angleX) Ry(-angleY) Rz(angleZ) applied to the column (x, y, z):
// first about z by angleZ, then about y by -angleY, then about x by angleX.
TEST(ProjectPoint, IsTheViewRotation) {
  std::mt19937 random(99);
  std::uniform_real_distribution<float> angle(-3.2F, 3.2F);
  std::uniform_real_distribution<float> coordinate(-10.0F, 10.0F);
  for (int i = 0; i < 200; ++i) {
    const float ax = angle(random), ay = angle(random), az = angle(random);
    const Point3 p{coordinate(random), coordinate(random), coordinate(random)};
    View view;
    setViewAngles(view, ax, ay, az);
    // The angle about y enters negated; the steps below are then ordinary rotations in double,
    // each using the results of the one before.
    const double c = az, b = -double{ay}, a = ax;
    const double x1 = p.x * std::cos(c) - p.y * std::sin(c);
    const double y1 = p.x * std::sin(c) + p.y * std::cos(c);
    const double z1 = p.z;
    const double x2 = x1 * std::cos(b) + z1 * std::sin(b);
    const double z2 = -x1 * std::sin(b) + z1 * std::cos(b);
    const double y3 = y1 * std::cos(a) - z2 * std::sin(a);
    const double z3 = y1 * std::sin(a) + z2 * std::cos(a);
    const Point3 q = projectPoint(view, p);
    // Points reach a length of about 17.3, where neighbouring floats lie about 2e-6 apart, so 1e-4
    // leaves room for accumulated rounding but not for a wrong sign or order.
    EXPECT_NEAR(q.x, x2, 1e-4);
    EXPECT_NEAR(q.y, y3, 1e-4);
    EXPECT_NEAR(q.z, z3, 1e-4);
  }
}

struct PresetCase {
  const char* name;
  float ax, ay, az;
  Point3 world;
  float h, v;
  double tolerance;  // 0 for exact
};

TEST(ViewPresets, WorldAxesAreDrawnWhereTheTableSays) {
  const float right = degreesToRadians(90.0F);
  // For "I +x", turning (1, 0, 0) about y by -0.4 gives x = cos 0.4 = 0.921 and z = sin 0.4 =
  // 0.389; turning about x by 0.4 then gives y = -0.389 * 0.389 = -0.152. The +z rows start from
  // (0, 0, -1), since drawnAt negates z.
  const PresetCase cases[] = {
      {"I +x", 0.4F, 0.4F, 0.0F, {1, 0, 0}, 0.921F, -0.152F, 0.0005},
      {"I +y", 0.4F, 0.4F, 0.0F, {0, 1, 0}, 0.0F, 0.921F, 0.0005},
      {"I +z", 0.4F, 0.4F, 0.0F, {0, 0, 1}, 0.389F, 0.359F, 0.0005},
      {"X +x", 0.0F, 0.0F, 0.0F, {1, 0, 0}, 1.0F, 0.0F, 0.0},
      {"X +y", 0.0F, 0.0F, 0.0F, {0, 1, 0}, 0.0F, 1.0F, 0.0},
      {"X +z", 0.0F, 0.0F, 0.0F, {0, 0, 1}, 0.0F, 0.0F, 0.0},
      {"Y +x", 0.0F, right, 0.0F, {1, 0, 0}, 0.0F, 0.0F, 1e-7},
      {"Y +y", 0.0F, right, 0.0F, {0, 1, 0}, 0.0F, 1.0F, 0.0},
      {"Y +z", 0.0F, right, 0.0F, {0, 0, 1}, 1.0F, 0.0F, 0.0},
      {"Z +x", -right, 0.0F, 0.0F, {1, 0, 0}, 1.0F, 0.0F, 0.0},
      {"Z +y", -right, 0.0F, 0.0F, {0, 1, 0}, 0.0F, 0.0F, 1e-7},
      {"Z +z", -right, 0.0F, 0.0F, {0, 0, 1}, 0.0F, -1.0F, 0.0},
  };
  for (const PresetCase& c : cases) {
    SCOPED_TRACE(c.name);
    View view;
    setViewAngles(view, c.ax, c.ay, c.az);
    const Point3 drawn = drawnAt(view, c.world);
    if (c.tolerance == 0.0) {
      EXPECT_EQ(drawn.x, c.h);
      EXPECT_EQ(drawn.y, c.v);
    } else {
      EXPECT_NEAR(drawn.x, c.h, c.tolerance);
      EXPECT_NEAR(drawn.y, c.v, c.tolerance);
    }
  }
}

}  // namespace
