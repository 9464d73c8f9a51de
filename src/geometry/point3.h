// Point3: the one record for vertices, grid nodes, axis ends and transform triples.
// Three 32-bit IEEE floats; every computation on them is done in double and
// rounded to float once, when the result is stored.
#pragma once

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

// True when no component is an infinity or a NaN.
inline bool isFinitePoint(const Point3& p) {
  return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}
