/*
 * Evaluates single-point transforms in double and rounds to float on return. The rotations taking
 * radians go through turnOf to the inline Turn versions, so one point or many turn by the same
 * arithmetic.
 */
#include "geometry/point_transforms.h"

#include <cmath>

namespace {

// The float constant 3.1415927 (3.14159274101...), not a double-precision pi.
constexpr float piFloat = 3.1415927F;

}  // namespace

float degreesToRadians(float degrees) {
  // The product of two floats is exact in double, so 180 degrees gives piFloat itself.
  const double product = static_cast<double>(degrees) * static_cast<double>(piFloat);
  return static_cast<float>(product / 180.0);
}

Turn turnOf(float radians) {
  return Turn{std::cos(static_cast<double>(radians)), std::sin(static_cast<double>(radians))};
}

Point3 rotateX(Point3 p, float radians) { return rotateX(p, turnOf(radians)); }
Point3 rotateY(Point3 p, float radians) { return rotateY(p, turnOf(radians)); }
Point3 rotateZ(Point3 p, float radians) { return rotateZ(p, turnOf(radians)); }

Point3 translatePoint(Point3 p, float dx, float dy, float dz) {
  return {static_cast<float>(static_cast<double>(p.x) + dx),
          static_cast<float>(static_cast<double>(p.y) + dy),
          static_cast<float>(static_cast<double>(p.z) + dz)};
}

float inverseLerp(float lo, float hi, float v) {
  // Nothing is clamped: in the interval 2 to 6, v = 3 gives 0.25 and v = 8 gives 1.5.
  const double span = static_cast<double>(hi) - lo;
  return static_cast<float>((static_cast<double>(v) - lo) / span);
}
