// Shared helpers of the deformation tests: readable printing of points in
// failure messages and the exact bit pattern of a float.
#pragma once

#include <bit>
#include <cstdint>
#include <ostream>

#include "geometry/point3.h"

inline void PrintTo(const Point3& p, std::ostream* out) {
  *out << "(" << p.x << ", " << p.y << ", " << p.z << ")";
}

inline std::uint32_t floatBits(float value) { return std::bit_cast<std::uint32_t>(value); }
