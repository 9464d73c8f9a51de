// Points in GoogleTest checks: the one printer of Point3 for every suite (so a
// failed comparison of points, meshes or grids shows coordinates, not bytes),
// and a bit-for-bit comparison whose failure shows the differing bits.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <ios>
#include <limits>
#include <ostream>
#include <sstream>

#include "geometry/point3.h"
#include "support/float_bits.h"

// "(x, y, z)" with enough digits to tell any two floats apart.
inline void PrintTo(const Point3& p, std::ostream* out) {
  const std::streamsize precision = out->precision(std::numeric_limits<float>::max_digits10);
  *out << "(" << p.x << ", " << p.y << ", " << p.z << ")";
  out->precision(precision);
}

// Success when `actual` has the bits of `expected` in every component; the
// failure names both points and the bits of each component that differs.
inline testing::AssertionResult bitsEqual(const Point3& actual, const Point3& expected) {
  if (sameBits(actual, expected)) return testing::AssertionSuccess();
  testing::AssertionResult failure = testing::AssertionFailure();
  failure << testing::PrintToString(actual) << " is not bit for bit "
          << testing::PrintToString(expected) << ":";
  const struct {
    char name;
    float actual, expected;
  } components[] = {
      {'x', actual.x, expected.x}, {'y', actual.y, expected.y}, {'z', actual.z, expected.z}};
  std::ostringstream differences;
  differences << std::hex;
  for (const auto& c : components) {
    if (floatBits(c.actual) == floatBits(c.expected)) continue;
    differences << " " << c.name << " 0x" << floatBits(c.actual) << " vs 0x"
                << floatBits(c.expected);
  }
  return failure << differences.str();
}
