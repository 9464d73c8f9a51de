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

// (p.x + dx, p.y + dy, p.z + dz), world units.
Point3 translatePoint(Point3 p, float dx, float dy, float dz);

// (v - lo) / (hi - lo): the parameter of v in [lo, hi]; hi == lo is outside the domain.
float inverseLerp(float lo, float hi, float v);
