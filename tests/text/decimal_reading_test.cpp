// Decimal reading: the strtod reading, which the WebAssembly build uses, gives
// the same double, bit for bit, as the from_chars reading of the native build,
// at the ends of the double range, at halfway cases and on seeded random texts.
#include "text/decimal_reading.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>

namespace {

std::uint64_t bitsOf(double value) { return std::bit_cast<std::uint64_t>(value); }

struct DecimalCase {
  const char* text;
  double expected;
};

// Expected values written independently of both readings.
const DecimalCase decimalCases[] = {
    {"0.1e1", 1.0},
    {"-0.25e0", -0.25},
    {"0.5e-0", 0.5},
    {"0.17976931348623157e309", 1.7976931348623157e308},    // the largest double
    {"0.1797693134862315807e309", 1.7976931348623157e308},  // just below halfway to 2^1024
    {"0.17976931348623159e309", HUGE_VAL},                  // rounds beyond the range
    {"-0.17976931348623159e309", -HUGE_VAL},
    {"0.1e400", HUGE_VAL},
    {"-0.1e100000000", -HUGE_VAL},
    {"0.22250738585072014e-307", 2.2250738585072014e-308},  // the smallest normal
    {"0.1e-307", 1e-308},                                   // subnormal
    {"0.4940656458412465441765687928682213723651e-323", 4.9406564584124654e-324},
    {"0.2470328229206232721e-323", 4.9406564584124654e-324},  // above half the smallest: rounds up
    {"0.2470328229206232720882e-323", 0.0},                   // below half the smallest subnormal
    {"-0.247e-323", -0.0},
    {"0.1e-400", 0.0},
    {"-0.1e-100000000", -0.0},
    {"0.9007199254740993e16", 9007199254740992.0},      // halfway, ties to even (down)
    {"0.90071992547409930001e16", 9007199254740994.0},  // just above halfway
};

TEST(DecimalReading, StrtodReadingGivesTheExpectedDoubles) {
  for (const DecimalCase& c : decimalCases) {
    EXPECT_EQ(bitsOf(nearestDoubleByStrtod(c.text)), bitsOf(c.expected)) << c.text;
  }
}

TEST(DecimalReading, BuildsReadingGivesTheExpectedDoubles) {
  for (const DecimalCase& c : decimalCases) {
    EXPECT_EQ(bitsOf(nearestDouble(c.text)), bitsOf(c.expected)) << c.text;
  }
}

#if defined(__cpp_lib_to_chars)
TEST(DecimalReading, FromCharsReadingGivesTheExpectedDoubles) {
  for (const DecimalCase& c : decimalCases) {
    EXPECT_EQ(bitsOf(nearestDoubleByFromChars(c.text)), bitsOf(c.expected)) << c.text;
  }
}

// Random texts of 1 to 40 digits with exponents over the whole double range
// and past both its ends: the two readings agree on every one.
TEST(DecimalReading, StrtodAndFromCharsAgreeOnRandomTexts) {
  std::mt19937_64 random(20261224);
  std::uniform_int_distribution<int> length(1, 40);
  std::uniform_int_distribution<int> digit(0, 9);
  std::uniform_int_distribution<int> power(-345, 330);
  for (int i = 0; i < 20000; ++i) {
    std::string text = (i % 2 == 0) ? "0." : "-0.";
    text += static_cast<char>('1' + digit(random) % 9);
    const int count = length(random);
    for (int d = 1; d < count; ++d) text += static_cast<char>('0' + digit(random));
    text += 'e';
    text += std::to_string(power(random));
    ASSERT_EQ(bitsOf(nearestDoubleByStrtod(text)), bitsOf(nearestDoubleByFromChars(text))) << text;
  }
}
#endif

}  // namespace
