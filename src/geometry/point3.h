// Point3: the one record for vertices, grid nodes, axis ends and transform triples.
// Three 32-bit IEEE floats; every computation on them is done in double and
// rounded to float once, when the result is stored.
#pragma once

#include <algorithm>
#include <cassert>
#include <cmath>

struct Point3 {
  float x = 0.0F;
  float y = 0.0F;
  float z = 0.0F;
};

inline bool operator==(const Point3& a, const Point3& b) {
  return a.x == b.x && a.y == b.y && a.z == b.z;
}

// The component of `p` along axis 'X', 'Y' or 'Z'.
inline float& axisComponent(Point3& p, char axis) {
  assert((axis == 'X' || axis == 'Y' || axis == 'Z') && "axis letter is X, Y or Z");
  if (axis == 'X') return p.x;
  if (axis == 'Y') return p.y;
  return p.z;
}

// Widens the box [low, high] (any one frame) to hold `p`, axis by axis with
// std::min and std::max: of equal values (0 and -0) the one held already
// stays, so boxes grown over consecutive runs of points and then joined in
// order are the box of all the points to the bit (for numbers: a NaN is not
// ordered).
inline void growBox(Point3& low, Point3& high, const Point3& p) {
  low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
  high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
}

// True when no component is an infinity or a NaN.
inline bool isFinitePoint(const Point3& p) {
  return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}
