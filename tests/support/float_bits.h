// Exact comparison of floats and points by their IEEE bit patterns, for the
// checks that a fast path, a transform or a reader gives the very same float
// (a -0 is not a 0, a NaN equals the same NaN). No test framework here: the
// fuzz targets use it too.
#pragma once

#include <bit>
#include <cstdint>

#include "geometry/point3.h"

// The 32 bits of `value`.
inline std::uint32_t floatBits(float value) { return std::bit_cast<std::uint32_t>(value); }

// True when each component of `a` has the bits of the same component of `b`.
inline bool sameBits(const Point3& a, const Point3& b) {
  return floatBits(a.x) == floatBits(b.x) && floatBits(a.y) == floatBits(b.y) &&
         floatBits(a.z) == floatBits(b.z);
}
