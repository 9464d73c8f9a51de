/*
 * Grows a box from the first point through the rest, then halves the sum of its corners for the
 * centre.
 */
#include "geometry/bounding_box.h"

#include <cassert>

namespace {

// In float, 3e38 + 3e38 would overflow to infinity; in double it halves back to 3e38.
float midpoint(float a, float b) {
  return static_cast<float>((static_cast<double>(a) + static_cast<double>(b)) / 2.0);
}

}  // namespace

BoundingBox boundingBox(std::span<const Point3> points) {
  assert(!points.empty() && "a box holds at least one point");
  BoundingBox box{points.front(), points.front()};
  for (const Point3& p : points.subspan(1)) growBox(box, p);
  return box;
}

Point3 boxCentre(const BoundingBox& box) {
  return {midpoint(box.largest.x, box.smallest.x), midpoint(box.largest.y, box.smallest.y),
          midpoint(box.largest.z, box.smallest.z)};
}

Point3 boundingBoxCentre(std::span<const Point3> points) {
  // Empty spans must stop here, since boundingBox reads points.front().
  return points.empty() ? Point3{} : boxCentre(boundingBox(points));
}
