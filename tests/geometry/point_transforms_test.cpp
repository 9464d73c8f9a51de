// Point transforms: the degree conversion with the float constant 3.1415927,
// the right-handed rotations about the world axes (exact float results for
// quarter and half turns), translation, the interval parameter, and seeded
// random checks of the axis copy, length, inverse turn and in-place use.
#include "geometry/point_transforms.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>

#include "support/point_checks.h"

namespace {

// cos(degreesToRadians(90)) and sin(degreesToRadians(180)) as floats; they
// print as -4.371139E-08 and -8.742278E-08.
constexpr float cosQuarter = -4.371139e-8F;
constexpr float sinHalf = -8.74227766e-8F;

TEST(DegreesToRadians, UsesTheFloatConstant) {
  EXPECT_EQ(degreesToRadians(90.0F), 1.57079637F);
  EXPECT_EQ(degreesToRadians(-90.0F), -1.57079637F);
  EXPECT_EQ(degreesToRadians(180.0F), 3.1415927F);
  EXPECT_EQ(degreesToRadians(0.0F), 0.0F);
  EXPECT_EQ(degreesToRadians(45.0F), 0.785398185F);
  EXPECT_EQ(static_cast<float>(std::cos(static_cast<double>(degreesToRadians(90.0F)))), cosQuarter);
  EXPECT_EQ(static_cast<float>(std::sin(static_cast<double>(degreesToRadians(180.0F)))), sinHalf);
}

enum class Axis { X, Y, Z };

Point3 rotate(Axis axis, Point3 p, float radians) {
  switch (axis) {
    case Axis::X:
      return rotateX(p, radians);
    case Axis::Y:
      return rotateY(p, radians);
    case Axis::Z:
      return rotateZ(p, radians);
  }
  return p;
}

TEST(Rotation, QuarterAndHalfTurnsGiveExactFloats) {
  const struct {
    const char* what;
    Axis axis;
    Point3 p;
    float degrees;
    Point3 expected;
  } cases[] = {
      {"Z 90 of +X", Axis::Z, {1, 0, 0}, 90, {cosQuarter, 1, 0}},
      {"Y 90 of +X", Axis::Y, {1, 0, 0}, 90, {cosQuarter, 0, -1}},
      {"X 90 of +Y", Axis::X, {0, 1, 0}, 90, {0, cosQuarter, 1}},
      {"X 90 of +Z", Axis::X, {0, 0, 1}, 90, {0, -1, cosQuarter}},
      {"Y 90 of +Z", Axis::Y, {0, 0, 1}, 90, {1, 0, cosQuarter}},
      {"Z 90 of +Y", Axis::Z, {0, 1, 0}, 90, {-1, cosQuarter, 0}},
      {"Z -90 of +X", Axis::Z, {1, 0, 0}, -90, {cosQuarter, -1, 0}},
      {"Z 180 of +X", Axis::Z, {1, 0, 0}, 180, {-1, sinHalf, 0}},
      {"Y 180 of (5,0,0)", Axis::Y, {5, 0, 0}, 180, {-5, 0, 5 * -sinHalf}},
      {"X 0", Axis::X, {1.5F, -2.25F, 3}, 0, {1.5F, -2.25F, 3}},
      {"Y 0", Axis::Y, {1.5F, -2.25F, 3}, 0, {1.5F, -2.25F, 3}},
      {"Z 0", Axis::Z, {1.5F, -2.25F, 3}, 0, {1.5F, -2.25F, 3}},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(bitsEqual(rotate(c.axis, c.p, degreesToRadians(c.degrees)), c.expected)) << c.what;
  }
}

// Each component is rounded once from its double value: rotating (0.1, 1.2)
// by 30 degrees about Z gives x = -0.513397515, where float products and a
// float difference would give -0.513397455.
TEST(Rotation, ComponentsAreRoundedOnce) {
  const Point3 r = rotateZ({0.1F, 1.2F, 7.0F}, degreesToRadians(30.0F));
  EXPECT_EQ(r.x, -0.513397515F);
  EXPECT_NEAR(r.y, 0.1 * 0.5 + 1.2 * std::sqrt(0.75), 1e-6);
  EXPECT_EQ(r.z, 7.0F);
}

TEST(TranslatePoint, AddsTheOffsets) {
  EXPECT_TRUE(bitsEqual(translatePoint({1, 2, 3}, 0.5F, -2, 1e-8F), {1.5F, 0, 3})) << "translate";
  EXPECT_TRUE(bitsEqual(translatePoint({-1, 0, 7}, 0, 0, 0), {-1, 0, 7})) << "zero offsets";
  Point3 p{0.25F, 0.5F, 0.75F};
  p = translatePoint(p, p.z, p.x, p.y);  // offsets read from the point itself
  EXPECT_TRUE(bitsEqual(p, {1.0F, 0.75F, 1.25F})) << "in place";
}

TEST(InverseLerp, ParameterWithinTheInterval) {
  EXPECT_EQ(inverseLerp(-2, 2, 1), 0.75F);
  EXPECT_EQ(inverseLerp(-2, 2, -2), 0.0F);
  EXPECT_EQ(inverseLerp(-2, 2, 2), 1.0F);
  EXPECT_EQ(inverseLerp(-2, 2, 0), 0.5F);
  EXPECT_EQ(inverseLerp(-2, 2, 4), 1.5F);  // outside the interval: beyond 1
  std::mt19937 random(7);
  std::uniform_real_distribution<float> end(-100.0F, 100.0F);
  for (int i = 0; i < 1000; ++i) {
    const float lo = end(random);
    const float hi = end(random);
    if (lo == hi) continue;
    EXPECT_EQ(inverseLerp(lo, hi, lo), 0.0F);
    EXPECT_EQ(inverseLerp(lo, hi, hi), 1.0F);
  }
}

// Random points and angles: the axis component is copied bit for bit, the
// length is kept, turning back by the negated angle returns near the start,
// and rotating a point into itself equals rotating into a fresh point.
TEST(Rotation, RandomInvariants) {
  std::mt19937 random(12345);
  std::uniform_real_distribution<float> coordinate(-1000.0F, 1000.0F);
  std::uniform_real_distribution<float> degrees(-720.0F, 720.0F);
  for (int i = 0; i < 3000; ++i) {
    const Point3 p{coordinate(random), coordinate(random), coordinate(random)};
    const float a = degreesToRadians(degrees(random));
    for (Axis axis : {Axis::X, Axis::Y, Axis::Z}) {
      const Point3 r = rotate(axis, p, a);
      const float kept = axis == Axis::X ? r.x : axis == Axis::Y ? r.y : r.z;
      const float original = axis == Axis::X ? p.x : axis == Axis::Y ? p.y : p.z;
      ASSERT_EQ(floatBits(kept), floatBits(original));
      const double before = std::hypot(p.x, p.y, p.z);
      const double after = std::hypot(r.x, r.y, r.z);
      ASSERT_NEAR(after, before, 1e-6 * before + 1e-4);
      const Point3 back = rotate(axis, r, -a);
      ASSERT_NEAR(back.x, p.x, 1e-3);
      ASSERT_NEAR(back.y, p.y, 1e-3);
      ASSERT_NEAR(back.z, p.z, 1e-3);
      Point3 inPlace = p;
      inPlace = rotate(axis, inPlace, a);
      EXPECT_TRUE(bitsEqual(inPlace, r)) << "in place";
    }
  }
}

}  // namespace
