// The box round a set of points (a running min and max, the first of equal
// values kept) and its centre (evaluated in double, rounded once).
#include "geometry/bounding_box.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "support/float_bits.h"

namespace {

TEST(BoundingBox, CentreIsTheMidpointOfEachAxis) {
  const float floatMax = std::numeric_limits<float>::max();
  const struct {
    const char* name;
    std::vector<Point3> points;
    Point3 centre;
  } cases[] = {
      {"no points", {}, {0, 0, 0}},
      {"one point", {{1, -2, 3}}, {1, -2, 3}},
      {"each axis on its own", {{1, 8, 3}, {-3, 2, 3.5F}, {0, 5, -1}}, {-1, 5, 1.25F}},
      // In float the sum would be an infinity; in double it is not.
      {"near the float limit",
       {{floatMax, floatMax, -floatMax}, {floatMax, 0, -floatMax}},
       {floatMax, floatMax / 2, -floatMax}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(sameBits(boundingBoxCentre(c.points), c.centre));
  }
}

TEST(BoundingBox, OfEqualValuesTheFirstStays) {
  // 0 and -0 compare equal; the box keeps the one met first, on each side.
  const std::vector<Point3> zeroFirst = {{0, 0, 0}, {-0.0F, -0.0F, -0.0F}};
  const std::vector<Point3> minusZeroFirst = {{-0.0F, -0.0F, -0.0F}, {0, 0, 0}};
  const BoundingBox a = boundingBox(zeroFirst);
  const BoundingBox b = boundingBox(minusZeroFirst);
  EXPECT_TRUE(sameBits(a.smallest, Point3{0, 0, 0}));
  EXPECT_TRUE(sameBits(a.largest, Point3{0, 0, 0}));
  EXPECT_TRUE(sameBits(b.smallest, (Point3{-0.0F, -0.0F, -0.0F})));
  EXPECT_TRUE(sameBits(b.largest, (Point3{-0.0F, -0.0F, -0.0F})));
  BoundingBox grown = boundingBox(zeroFirst);
  growBox(grown, {-1, 2, -0.0F});
  EXPECT_TRUE(sameBits(grown.smallest, (Point3{-1, 0, 0})));
  EXPECT_TRUE(sameBits(grown.largest, (Point3{0, 2, 0})));
}

}  // namespace
