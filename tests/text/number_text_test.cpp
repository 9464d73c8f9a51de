// Number text: the written form of integers and floats (sign character, 7
// significant digits rounded on the exact binary value, positional or exponent
// form), the reading of texts as numbers, and the float and integer
// conversions with their overflow cases.
#include "text/number_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>

#include "reference/number_text_reference.h"

namespace {

TEST(FormatInteger, SignCharacterThenDigits) {
  const struct {
    std::int16_t value;
    const char* text;
  } cases[] = {
      {12, " 12"}, {-7, "-7"},        {0, " 0"},          {-1, "-1"},
      {1, " 1"},   {32767, " 32767"}, {-32768, "-32768"},
  };
  for (const auto& c : cases) EXPECT_EQ(formatInteger(c.value), c.text) << c.value;
}

struct FloatCase {
  float value;
  const char* text;
};

TEST(FormatFloat, WrittenForms) {
  const FloatCase cases[] = {
      {0.0F, " 0"},
      {-0.0F, " 0"},  // negative zero is written like zero
      {0.5F, " .5"},
      {-1.5F, "-1.5"},
      {-0.25F, "-.25"},
      {100.0F, " 100"},
      {1234567.0F, " 1234567"},
      {12345678.0F, " 1.234568E+07"},
      {10000000.0F, " 1E+07"},
      {9999999.0F, " 9999999"},
      {7999999.5F, " 8000000"},
      {1.0F / 3.0F, " .3333333"},
      {2.0F / 3.0F, " .6666667"},
      {0.1234567F, " .1234567"},
      {0.01234567F, " 1.234567E-02"},  // exact value 0.0123456697..., 8th digit 9
      {0.0000001F, " .0000001"},
      {0.00000015F, " 1.5E-07"},
      {999999.9375F, " 999999.9"},
      {-1.0F, "-1"},
      {1.0F, " 1"},
      {0.1F, " .1"},
      {123.456F, " 123.456"},
      {-0.001F, "-.001"},
      {1.0e-8F, " 1E-08"},
      {1.0e7F * 0.1F, " 1000000"},
      {99999992.0F, " 9.999999E+07"},
      {FLT_MAX, " 3.402823E+38"},
      {-FLT_MAX, "-3.402823E+38"},
      {FLT_MIN, " 1.175494E-38"},
      {std::numeric_limits<float>::denorm_min(), " 1.401298E-45"},
      {std::numeric_limits<float>::infinity(), " Inf"},
      {-std::numeric_limits<float>::infinity(), "-Inf"},
  };
  for (const auto& c : cases) EXPECT_EQ(formatFloat(c.value), c.text) << c.value;
}

// The boundaries of the positional form: |e| <= 7 and at most 7 digits before
// the point; everything else goes to exponent form.
TEST(FormatFloat, PositionalAndExponentBoundaries) {
  const FloatCase cases[] = {
      {9999999.0F, " 9999999"},                  // 7 integer digits: positional
      {9999999.5F, " 1E+07"},                    // the float is 10000000
      {8388607.5F, " 8388608"},                  // last place 0.5: carries at the 8th digit
      {8388606.5F, " 8388607"},                  // a true tie on the exact value carries up
      {1234567.5F, " 1234568"},                  // tie carries away from zero
      {-1234567.5F, "-1234568"},                 // also for negative values
      {1234566.5F, " 1234567"},                  // not to even
      {0.00000012F, " 1.2E-07"},                 // D = 12, e = -8: exponent form
      {0.0000009F, " .0000009"},                 // e = -7: positional
      {0.00000001F, " 1E-08"},                   // e = -8
      {20000000.0F, " 2E+07"},                   // e = 7 but 8 integer digits
      {1.0e20F, " 1E+20"},                       // positive exponent, two digits
      {1.0e-20F, " 1E-20"},                      // negative exponent, two digits
      {std::ldexp(1.0F, -130), " 7.34684E-40"},  // a denormal, trailing zero dropped
      {100.5F, " 100.5"},                        // zeros inside the digits stay
  };
  for (const auto& c : cases) EXPECT_EQ(formatFloat(c.value), c.text) << c.value;
}

TEST(NumberValue, ReadsTheNumberAtTheStart) {
  const struct {
    const char* text;
    double value;
    std::size_t end;
  } cases[] = {
      {"", 0.0, 0},
      {"12abc", 12.0, 2},
      {"abc", 0.0, 0},
      {"1e3", 1000.0, 3},
      {"-.5", -0.5, 3},
      {"1 2", 12.0, 3},
      {"  \t\r\n-1 . 5 e 1 x", -15.0, 16},
      {"+7", 7.0, 2},
      {"2.5D2", 250.0, 5},
      {"2.5d-1", 0.25, 6},
      {"4E+2", 400.0, 4},
      {"1e", 1.0, 2},  // a letter without digits means exponent 0
      {"1e+", 1.0, 3},
      {"1ex", 1.0, 2},
      {"e5", 0.0, 0},  // an exponent needs a digit before it
      {".", 0.0, 1},
      {"-", 0.0, 1},
      {"-x", 0.0, 1},
      {"1.2.3", 1.2, 3},
      {"12  ", 12.0, 4},
      {"3,4", 3.0, 1},
      {"0.1", 0.1, 3},
      {"000123.4500", 123.45, 11},
      {"0.000001e6", 1.0, 10},
      {"1e400", HUGE_VAL, 5},
      {"-1e400", -HUGE_VAL, 6},
      {"1e-400", 0.0, 6},
      {"1e99999999999999999999", HUGE_VAL, 22},
      {"4.9406564584124654e-324", 4.9406564584124654e-324, 23},
      {"1.7976931348623157e308", DBL_MAX, 22},
  };
  for (const auto& c : cases) {
    const NumberRead read = numberValue(c.text);
    EXPECT_EQ(read.value, c.value) << '"' << c.text << '"';
    EXPECT_EQ(read.end, c.end) << '"' << c.text << '"';
  }
}

TEST(NumberValue, ZeroReadsAsPositiveZero) {
  for (const char* text : {"-0", "-", "-0.000e5", "0"}) {
    const NumberRead read = numberValue(text);
    EXPECT_EQ(read.value, 0.0) << text;
    EXPECT_FALSE(std::signbit(read.value)) << text;
  }
}

// Long digit strings round correctly: the decimal halfway point between 1 and
// its successor (1 + 2^-53, 54 significant digits) goes to even (1), and any
// non-zero digit after it, however far away, pushes it up.
TEST(NumberValue, LongDigitStringsRoundToNearest) {
  const std::string half = "1.00000000000000011102230246251565404236316680908203125";
  EXPECT_EQ(numberValue(half).value, 1.0);
  const double up = std::nextafter(1.0, 2.0);
  EXPECT_EQ(numberValue(half + std::string(1000, '0') + "1").value, up);
  EXPECT_EQ(numberValue(half + std::string(1000, '0')).value, 1.0);

  // 400 integer digits: 10^399 overflows; 10^300 with 400 fraction digits does not.
  EXPECT_EQ(numberValue(std::string("1").append(399, '0')).value, HUGE_VAL);
  EXPECT_EQ(numberValue(std::string("1").append(300, '0').append(".").append(400, '7')).value,
            1e300);
  // Leading zeros after the point count into the scale, not the digits.
  EXPECT_EQ(numberValue(std::string(".").append(320, '0').append("5")).value, 5e-321);

  // Ten million digits read in one pass.
  const std::string huge = "0." + std::string(10'000'000, '3') + "x";
  const NumberRead read = numberValue(huge);
  EXPECT_EQ(read.value, 1.0 / 3.0);
  EXPECT_EQ(read.end, huge.size() - 1);
}

TEST(ToFloat, NearestFloatAndOverflow) {
  EXPECT_EQ(toFloat(0.1).value, 0.1F);
  EXPECT_FALSE(toFloat(0.1).overflow);
  EXPECT_EQ(toFloat(-2.5).value, -2.5F);
  EXPECT_EQ(toFloat(1e-50).value, 0.0F);
  EXPECT_FALSE(toFloat(1e-50).overflow);
  EXPECT_EQ(toFloat(FLT_MAX).value, FLT_MAX);
  // Just below FLT_MAX plus half its last place still rounds to FLT_MAX.
  const double limit = std::ldexp(1.0, 128) - std::ldexp(1.0, 103);
  EXPECT_EQ(toFloat(std::nextafter(limit, 0.0)).value, FLT_MAX);
  EXPECT_FALSE(toFloat(std::nextafter(limit, 0.0)).overflow);
  EXPECT_EQ(toFloat(-std::nextafter(limit, 0.0)).value, -FLT_MAX);
  for (double bad : {limit, -limit, 1e39, HUGE_VAL, -HUGE_VAL, std::nan("")}) {
    const FloatConversion converted = toFloat(bad);
    EXPECT_TRUE(converted.overflow) << bad;
    EXPECT_EQ(converted.value, 0.0F) << bad;
  }
}

TEST(ToInteger, NearestHalfwayToEvenAndOverflow) {
  const struct {
    double value;
    std::int16_t result;
  } good[] = {
      {2.5, 2},         {3.5, 4},           {-2.5, -2},         {-3.5, -4}, {2.4999, 2},
      {2.5001, 3},      {0.5, 0},           {-0.5, 0},          {1.5, 2},   {32767.4, 32767},
      {32766.5, 32766}, {-32768.5, -32768}, {-32768.0, -32768}, {-7.0, -7}, {0.0, 0},
  };
  for (const auto& c : good) {
    const IntegerConversion converted = toInteger(c.value);
    EXPECT_FALSE(converted.overflow) << c.value;
    EXPECT_EQ(converted.value, c.result) << c.value;
  }
  for (double bad : {40000.0, 32767.5, -32769.0, -32768.51, 1e300, HUGE_VAL, std::nan("")}) {
    const IntegerConversion converted = toInteger(bad);
    EXPECT_TRUE(converted.overflow) << bad;
    EXPECT_EQ(converted.value, 0) << bad;
  }
}

// Any finite float, written, read back and taken as a float, writes the same
// text again; and the text read back is the float rounded to 7 digits.
TEST(NumberText, RandomFloatsRoundTripThroughTheirText) {
  std::mt19937 random(20240611);
  std::uniform_int_distribution<std::uint32_t> bits;
  int checked = 0;
  while (checked < 200000) {
    const float f = std::bit_cast<float>(bits(random));
    if (!std::isfinite(f)) continue;
    ++checked;
    const std::string text = formatFloat(f);
    const NumberRead read = numberValue(text);
    ASSERT_EQ(read.end, text.size()) << text;
    const FloatConversion back = toFloat(read.value);
    ASSERT_FALSE(back.overflow) << text;
    ASSERT_EQ(formatFloat(back.value), text) << f;
    if (f != 0.0F) {
      // Within half a unit of the 7th digit (plus the float's own rounding).
      const double relative = std::fabs(read.value - f) / std::fabs(static_cast<double>(f));
      ASSERT_LE(relative, 5.000001e-7) << text << " for " << f;
    }
  }
}

// The fast float text against the straightforward one (the C library's exact
// expansion, rounded as text), both signs of each value.
void expectSameFloatText(float value, long& compared) {
  for (const float v : {value, -value}) {
    ++compared;
    ASSERT_EQ(formatFloat(v), formatFloatStraightforward(v))
        << "bits 0x" << std::hex << std::bit_cast<std::uint32_t>(v);
  }
}

// Each value and `spread` floats on either side of it.
void expectSameAround(float value, int spread, long& compared) {
  float below = value;
  float above = value;
  expectSameFloatText(value, compared);
  for (int k = 0; k < spread; ++k) {
    below = std::nextafter(below, 0.0F);
    above = std::nextafter(above, std::numeric_limits<float>::infinity());
    expectSameFloatText(below, compared);
    if (std::isfinite(above)) expectSameFloatText(above, compared);
  }
}

TEST(FastFloatText, EdgeCasesAgreeWithTheStraightforwardForm) {
  long compared = 0;
  // Zeros, the ends of the range, subnormals, infinity and NaN.
  const float specials[] = {0.0F,
                            FLT_MAX,
                            FLT_MIN,
                            std::numeric_limits<float>::denorm_min(),
                            std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN(),
                            std::ldexp(1.0F, -127),
                            std::ldexp(1.0F, -140)};
  for (const float value : specials) expectSameAround(value, 300, compared);
  for (std::uint32_t bits = 1; bits < 100000; ++bits) {
    expectSameFloatText(std::bit_cast<float>(bits), compared);  // the smallest subnormals
  }
  // Around every power of ten, and the values whose 7 digits round up to the
  // next power (9.9999995 x 10^k) or just reach one (1.0000005 x 10^k).
  for (int k = -46; k <= 39; ++k) {
    for (const double lead : {1.0, 9.9999995, 9.999999, 1.0000005, 9.9999996, 5.0}) {
      const auto value = static_cast<float>(lead * std::pow(10.0, k));
      if (value > 0.0F && std::isfinite(value)) expectSameAround(value, 200, compared);
    }
  }
  // Exact halves: o / 2^j with o odd and o x 5^(j - 1) in [2 x 10^6, 2 x 10^7)
  // lies exactly halfway between two 7-digit values; and their neighbours.
  std::mt19937 random(1234567);
  for (int j = 1; j <= 11; ++j) {
    double scale = 1.0;
    for (int p = 1; p < j; ++p) scale *= 5.0;
    const auto lowest = static_cast<std::uint32_t>(std::ceil(2e6 / scale));
    const auto highest =
        std::min<std::uint32_t>(static_cast<std::uint32_t>(2e7 / scale), (1U << 24) - 1);
    std::uniform_int_distribution<std::uint32_t> odd(lowest / 2, (highest - 1) / 2);
    for (int n = 0; n < 4000; ++n) {
      const std::uint32_t o = 2 * odd(random) + 1;
      expectSameAround(std::ldexp(static_cast<float>(o), -j), 2, compared);
    }
  }
  // Ties above 10^6: n + 0.5 and integers ending in 5 above 10^7.
  for (std::uint32_t n = 1000000; n < 8388608; n += 997) {
    expectSameAround(static_cast<float>(n) + 0.5F, 1, compared);
  }
  for (std::uint32_t n = 10000005; n < 16777216; n += 9970) {
    expectSameAround(static_cast<float>(n), 1, compared);
  }
  EXPECT_GT(compared, 700000);
}

// The size of the seeded sample: FFD_FLOAT_TEXT_SAMPLES when set (a long run
// by hand), else one million.
long floatTextSamples() {
  const char* text = std::getenv("FFD_FLOAT_TEXT_SAMPLES");
  return text != nullptr ? std::atol(text) : 1000000;
}

TEST(FastFloatText, SeededSampleOfAllBitPatternsAgreesWithTheStraightforwardForm) {
  std::mt19937 random(20261224);
  long compared = 0;
  const long samples = floatTextSamples();
  for (long n = 0; n < samples; ++n) {
    const auto value = std::bit_cast<float>(static_cast<std::uint32_t>(random()) & 0x7FFFFFFFU);
    if (!std::isfinite(value)) continue;
    expectSameFloatText(value, compared);
    if (testing::Test::HasFatalFailure()) return;
  }
  EXPECT_GT(compared, samples);
}

TEST(FastFloatText, IntegerTextIsTheSignThenTheDigits) {
  for (int value = -32768; value <= 32767; ++value) {
    const std::string expected =
        std::string(value < 0 ? "-" : " ").append(std::to_string(std::abs(value)));
    ASSERT_EQ(formatInteger(static_cast<std::int16_t>(value)), expected);
  }
}

// Texts for the quick number reading: plain numbers as the writer makes them,
// short and long digit runs, exponents near the quick limits, and random
// strings over number characters, blanks and other bytes.
std::string numberLikeText(std::mt19937& random) {
  static constexpr char alphabet[] = "0123456789000..++--eEdD \t\r\nx,\0";
  const int form = static_cast<int>(random() % 6);
  if (form == 0) {
    return formatFloat(std::bit_cast<float>(static_cast<std::uint32_t>(random())));
  }
  std::string text;
  if (form == 1) {
    // Digits around the 15-digit limit, a point somewhere, an exponent near 22.
    const int length = 1 + static_cast<int>(random() % 20);
    for (int k = 0; k < length; ++k) text += static_cast<char>('0' + random() % 10);
    text.insert(text.begin() + static_cast<std::ptrdiff_t>(random() % (text.size() + 1)), '.');
    if (random() % 2 == 0) {
      text += random() % 2 == 0 ? 'E' : 'd';
      if (random() % 2 == 0) text += random() % 2 == 0 ? '-' : '+';
      text += std::to_string(random() % 40);
    }
    if (random() % 3 == 0) text.insert(text.begin(), random() % 2 == 0 ? '-' : '+');
    return text;
  }
  if (form == 2) {
    text.append(random() % 30, '0').append(std::to_string(random()));
    text.append(".").append(random() % 30, '0').append(std::to_string(random() % 1000));
    return text;
  }
  const int length = static_cast<int>(random() % 24);
  for (int k = 0; k < length; ++k) text += alphabet[random() % (sizeof alphabet - 1)];
  return text;
}

TEST(NumberValue, QuickReadingAgreesWithTheStraightforwardOne) {
  std::mt19937 random(600);
  for (int n = 0; n < 400000; ++n) {
    const std::string text = numberLikeText(random);
    const NumberRead quick = numberValue(text);
    const NumberRead straightforward = numberValueStraightforward(text);
    ASSERT_EQ(std::bit_cast<std::uint64_t>(quick.value),
              std::bit_cast<std::uint64_t>(straightforward.value))
        << '"' << text << '"';
    ASSERT_EQ(quick.end, straightforward.end) << '"' << text << '"';
  }
}

TEST(NumberValue, QuickPlainNumberAgreesWithTheStraightforwardReading) {
  std::mt19937 random(601);
  long quick = 0;
  for (int n = 0; n < 400000; ++n) {
    // The text up to its first blank, tab, CR or LF is an item as the RAW
    // reader hands it over; the buffer goes on well past the reach.
    std::string text = numberLikeText(random);
    text.erase(std::min(text.find_first_of(" \t\r\n"), text.size()));
    std::string buffer = text + (random() % 2 == 0 ? " " : ",");
    buffer.append(quickNumberReach, static_cast<char>('0' + random() % 10));
    double value = 0.0;
    const char* stop = nullptr;
    if (!quickPlainNumber(buffer.data(), value, stop)) continue;
    ++quick;
    ASSERT_LE(stop - buffer.data(), static_cast<std::ptrdiff_t>(text.size())) << '"' << text << '"';
    ASSERT_EQ(std::bit_cast<std::uint64_t>(value),
              std::bit_cast<std::uint64_t>(numberValueStraightforward(text).value))
        << '"' << text << '"';
  }
  EXPECT_GT(quick, 100000);  // the quick way is taken for most plain numbers
}

}  // namespace
