// Pure transforms of single points: rotation about the world axes (through the
// origin, right-handed, angles in radians), translation, the degree-to-radian
// conversion and the parameter of a coordinate within an interval. Every
// component is evaluated in double from the float inputs and rounded once.
#pragma once

#include "geometry/point3.h"

// Degrees to radians: degrees x 3.1415927f (as a float constant), then / 180.
float degreesToRadians(float degrees);

// Right-handed rotations about the world X, Y and Z axes by `radians`.
// The component along the axis is copied bit for bit.
Point3 rotateX(Point3 p, float radians);
Point3 rotateY(Point3 p, float radians);
Point3 rotateZ(Point3 p, float radians);

// The cosine and sine (in double) of an angle in radians, as the rotations
// above form them: rotating many points by one angle forms them once.
struct Turn {
  double cosine = 1.0;
  double sine = 0.0;
};
Turn turnOf(float radians);
// The same rotations with the angle's Turn; rotateX(p, r) is rotateX(p, turnOf(r)).
// Inline, so that a loop over many points keeps them in registers.
inline Point3 rotateX(Point3 p, Turn turn) {
  const double c = turn.cosine;
  const double s = turn.sine;
  const double y = p.y;
  const double z = p.z;
  return {p.x, static_cast<float>(y * c - z * s), static_cast<float>(y * s + z * c)};
}

inline Point3 rotateY(Point3 p, Turn turn) {
  const double c = turn.cosine;
  const double s = turn.sine;
  const double x = p.x;
  const double z = p.z;
  return {static_cast<float>(x * c + z * s), p.y, static_cast<float>(-x * s + z * c)};
}

inline Point3 rotateZ(Point3 p, Turn turn) {
  const double c = turn.cosine;
  const double s = turn.sine;
  const double x = p.x;
  const double y = p.y;
  return {static_cast<float>(x * c - y * s), static_cast<float>(x * s + y * c), p.z};
}

// (p.x + dx, p.y + dy, p.z + dz), world units.
Point3 translatePoint(Point3 p, float dx, float dy, float dz);

// (v - lo) / (hi - lo): the parameter of v in [lo, hi]; hi == lo is outside the domain.
float inverseLerp(float lo, float hi, float v);
