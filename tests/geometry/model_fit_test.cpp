// The model fit: centre and largest half-extent of the bounding box in
// double, coordinates rounded once to float, the identity for no points or
// one point, and the inverse within float rounding of the model coordinates.
#include "geometry/model_fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "support/point_checks.h"

namespace {

TEST(FitToUnitBox, CentreAndLargestHalfExtent) {
  const std::vector<Point3> points = {
      {10.0F, -4.0F, 3.0F}, {14.0F, 2.0F, 4.0F}, {12.0F, 0.0F, 3.5F}};
  const ModelFit fit = fitToUnitBox(points);
  EXPECT_EQ(fit.centreX, 12.0);
  EXPECT_EQ(fit.centreY, -1.0);
  EXPECT_EQ(fit.centreZ, 3.5);
  EXPECT_EQ(fit.scale, 3.0);  // y spans 6, the widest axis

  std::vector<Point3> world = points;
  applyFit(fit, world);
  EXPECT_EQ(world[0], (Point3{-2.0F / 3.0F, -1.0F, -0.5F / 3.0F}));
  EXPECT_EQ(world[1], (Point3{2.0F / 3.0F, 1.0F, 0.5F / 3.0F}));
  EXPECT_EQ(world[2], (Point3{0.0F, 1.0F / 3.0F, 0.0F}));
}

// A view's axes widen the fit where a corner of the box reaches farther
// along them than the largest half-extent: |h0| e0 + |h1| e1 + |h2| e2.
TEST(FitToUnitBox, BoxCornersStayInsideEachViewsWindow) {
  const std::vector<Point3> points = {{-2.0F, -1.0F, 0.0F}, {2.0F, 1.0F, 4.0F}};  // e = 2, 1, 2
  const double c = std::sqrt(0.5);
  const struct {
    const char* label;
    std::vector<ViewAxes> views;
    double scale;
  } cases[] = {
      {"no view", {}, 2.0},
      {"front view", {{{1, 0, 0}, {0, 1, 0}}}, 2.0},
      {"turned 45 degrees about Y", {{{c, 0, -c}, {0, 1, 0}}}, 4.0 * c},
      {"widest of two views", {{{1, 0, 0}, {0, 1, 0}}, {{0, 0.5, 0}, {-1, 1, 1}}}, 5.0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.label);
    const ModelFit fit = fitToUnitBox(points, k.views);
    EXPECT_EQ(fit.centreZ, 2.0);
    EXPECT_DOUBLE_EQ(fit.scale, k.scale);
  }
}

TEST(FitToUnitBox, EachCoordinateRoundedOnceFromDouble) {
  // (0.1f - c) / s in double then to float differs from the float-only chain.
  const std::vector<Point3> points = {{0.1F, 0.0F, 0.0F}, {0.7F, 0.3F, 0.0F}, {0.2F, 0.0F, 0.0F}};
  const ModelFit fit = fitToUnitBox(points);
  std::vector<Point3> world = points;
  applyFit(fit, world);
  for (std::size_t k = 0; k < points.size(); ++k) {
    const double expected = (static_cast<double>(points[k].x) -
                             (static_cast<double>(0.1F) + static_cast<double>(0.7F)) / 2.0) /
                            ((static_cast<double>(0.7F) - static_cast<double>(0.1F)) / 2.0);
    EXPECT_EQ(world[k].x, static_cast<float>(expected)) << "point " << k;
  }
}

TEST(FitToUnitBox, NoPointsOrOnePointKeepScaleOne) {
  const ModelFit none = fitToUnitBox({});
  EXPECT_EQ(none.centreX, 0.0);
  EXPECT_EQ(none.scale, 1.0);
  const std::vector<Point3> one = {{5.0F, 6.0F, 7.0F}};
  const ModelFit single = fitToUnitBox(one);
  EXPECT_EQ(single.centreZ, 7.0);
  EXPECT_EQ(single.scale, 1.0);
  std::vector<Point3> world = one;
  applyFit(single, world);
  EXPECT_EQ(world[0], (Point3{0.0F, 0.0F, 0.0F}));
}

TEST(FitToUnitBox, FarAndHugeModelsLandInsideTheUnitBox) {
  const std::vector<Point3> points = {{3.0e38F, -3.0e38F, 1.0e30F}, {-3.0e38F, 3.0e38F, 3.0e30F}};
  const ModelFit fit = fitToUnitBox(points);
  std::vector<Point3> world = points;
  applyFit(fit, world);
  const double zHalf = (static_cast<double>(3.0e30F) - static_cast<double>(1.0e30F)) / 2.0;
  const auto zWorld = static_cast<float>(zHalf / static_cast<double>(3.0e38F));
  EXPECT_EQ(world[0], (Point3{1.0F, -1.0F, -zWorld}));
  EXPECT_EQ(world[1], (Point3{-1.0F, 1.0F, zWorld}));
}

TEST(UndoFit, GivesBackTheModelWithinFloatRounding) {
  std::mt19937 random(12);
  std::uniform_real_distribution<float> coordinate(-500.0F, 2500.0F);
  std::vector<Point3> points(1000);
  for (Point3& p : points) p = {coordinate(random), coordinate(random), coordinate(random)};
  const ModelFit fit = fitToUnitBox(points);
  std::vector<Point3> back = points;
  applyFit(fit, back);
  for (const Point3& p : back) {
    ASSERT_LE(std::fabs(p.x), 1.0F);
    ASSERT_LE(std::fabs(p.y), 1.0F);
    ASSERT_LE(std::fabs(p.z), 1.0F);
  }
  undoFit(fit, back);
  for (std::size_t k = 0; k < points.size(); ++k) {
    // One float rounding of a world coordinate is at most 2^-24 of the
    // half-extent; the model coordinate's own rounding adds half an ulp.
    const double bound = fit.scale * std::ldexp(1.0, -24) + std::ldexp(1.0, -24) * 2500.0;
    EXPECT_NEAR(back[k].x, points[k].x, bound) << "point " << k;
    EXPECT_NEAR(back[k].y, points[k].y, bound) << "point " << k;
    EXPECT_NEAR(back[k].z, points[k].z, bound) << "point " << k;
  }
}

TEST(UndoFit, BeyondTheFloatRangeIsInfinite) {
  ModelFit fit;
  fit.scale = 1.0e38;
  std::vector<Point3> points = {{10.0F, 0.0F, -10.0F}};
  undoFit(fit, points);
  EXPECT_TRUE(std::isinf(points[0].x));
  EXPECT_EQ(points[0].y, 0.0F);
  EXPECT_TRUE(std::isinf(points[0].z));
}

}  // namespace
