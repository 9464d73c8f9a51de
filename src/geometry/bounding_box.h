// The axis-aligned box round a set of points and its centre, in the points'
// own frame (world or model coordinates). The box is a running std::min and
// std::max in point order, so that of two equal values (0 and -0) the first
// stays; the centre is each axis's midpoint, evaluated in double and rounded
// to float once.
#pragma once

#include <algorithm>
#include <span>

#include "geometry/point3.h"

struct BoundingBox {
  Point3 smallest;  // per axis
  Point3 largest;   // per axis
};

// Widens `box` to hold p, axis by axis with std::min and std::max: of equal
// values (0 and -0) the one held already stays, so boxes grown over
// consecutive runs of points and then joined in order are the box of all the
// points to the bit (for numbers: a NaN is not ordered).
inline void growBox(BoundingBox& box, const Point3& p) {
  box.smallest.x = std::min(box.smallest.x, p.x);
  box.smallest.y = std::min(box.smallest.y, p.y);
  box.smallest.z = std::min(box.smallest.z, p.z);
  box.largest.x = std::max(box.largest.x, p.x);
  box.largest.y = std::max(box.largest.y, p.y);
  box.largest.z = std::max(box.largest.z, p.z);
}

// The box of `points`, which holds at least one.
BoundingBox boundingBox(std::span<const Point3> points);

// (largest + smallest) / 2 per axis.
Point3 boxCentre(const BoundingBox& box);

// The centre of the box of `points`; (0, 0, 0) for none.
Point3 boundingBoxCentre(std::span<const Point3> points);
