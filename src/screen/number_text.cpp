// Number text: writing 16-bit integers and 32-bit floats in the one text form
// used on screen and in RAW files, and reading a text as a number. Floats are
// rounded to 7 significant digits from their exact binary value; reading keeps
// a bounded number of significant digits so any length of input is read in
// linear time with a small, fixed amount of extra memory.
#include "screen/number_text.h"

#include <array>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "screen/decimal_reading.h"

namespace {

// The exact decimal expansion of a float has at most 112 significant digits,
// so 130 digits after the point print it without any rounding.
constexpr int exactDigits = 130;

// Significant digits kept when reading. Any decimal number that lies exactly
// halfway between two doubles has fewer than 800 significant digits, so the
// kept digits plus one sticky digit for the dropped ones round the same way.
constexpr std::size_t keptDigits = 800;

// Exponents beyond this are clamped: far outside the double range either way.
constexpr std::int64_t exponentClamp = 100000000;

bool isSkipped(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isExponentLetter(char c) { return c == 'E' || c == 'e' || c == 'D' || c == 'd'; }

// The body of a finite, non-zero magnitude: 7 significant digits, the first
// dropped digit 5 or more carrying away from zero, trailing zeros dropped.
std::string floatBody(double magnitude) {
  std::array<char, exactDigits + 16> expansion{};
  [[maybe_unused]] const int length =
      std::snprintf(expansion.data(), expansion.size(), "%.*e", exactDigits, magnitude);
  assert(length > 0 && static_cast<std::size_t>(length) < expansion.size() &&
         "the exact expansion of a float fits its buffer");
  // expansion: "d.ddd...de[+-]xx"
  std::int32_t digits = expansion[0] - '0';
  for (int i = 2; i <= 7; ++i) digits = digits * 10 + (expansion[i] - '0');
  const char firstDropped = expansion[8];
  const char* exponentText = expansion.data() + 2 + exactDigits + 1;  // after the 'e'
  int leadExponent = std::atoi(exponentText);  // power of ten of the first digit
  if (firstDropped >= '5') {
    ++digits;
    if (digits == 10000000) {
      digits = 1000000;
      ++leadExponent;
    }
  }
  int e = leadExponent - 6;  // power of ten of the last of the 7 digits
  while (digits % 10 == 0) {
    digits /= 10;
    ++e;
  }
  const std::string d = std::to_string(digits);
  const int count = static_cast<int>(d.size());

  if (std::abs(e) <= 7 && e + count <= 7) {
    if (e + count <= 0) {
      return std::string(".").append(static_cast<std::size_t>(-(e + count)), '0').append(d);
    }
    if (e >= 0) return d + std::string(static_cast<std::size_t>(e), '0');
    const auto whole = static_cast<std::size_t>(e + count);
    return d.substr(0, whole) + "." + d.substr(whole);
  }
  std::string body(1, d[0]);
  if (count > 1) body.append(".").append(d, 1);
  const int exponent = e + count - 1;
  const int absExponent = std::abs(exponent);
  body += exponent < 0 ? "E-" : "E+";
  if (absExponent < 10) body += '0';
  body += std::to_string(absExponent);
  return body;
}

}  // namespace

std::string formatInteger(std::int16_t value) {
  const int wide = value;
  return std::string(wide < 0 ? "-" : " ").append(std::to_string(std::abs(wide)));
}

std::string formatFloat(float value) {
  // Negative zero is written like zero; a non-finite value (never read from a
  // text, but reachable by repeated scaling) is written as Inf or NaN.
  if (value == 0.0F) return " 0";
  if (std::isnan(value)) return " NaN";
  const std::string sign = std::signbit(value) ? "-" : " ";
  if (std::isinf(value)) return sign + "Inf";
  return sign + floatBody(std::fabs(static_cast<double>(value)));
}

NumberRead numberValue(std::string_view text) {
  const std::size_t size = text.size();
  std::size_t pos = 0;
  auto skip = [&] {
    while (pos < size && isSkipped(text[pos])) ++pos;
  };

  // "-0.<digits>e<exponent>": the number's significant digits, bounded.
  std::string cleaned;
  bool negative = false;
  std::size_t significant = 0;  // significant digits seen (leading zeros excluded)
  bool droppedNonZero = false;
  std::int64_t scale = 0;  // value = 0.<significant digits> x 10^(scale + exponent)
  bool anyDigit = false;
  bool point = false;

  skip();
  if (pos < size && (text[pos] == '+' || text[pos] == '-')) {
    negative = text[pos] == '-';
    ++pos;
    skip();
  }
  cleaned = negative ? "-0." : "0.";
  for (; pos < size; ++pos) {
    const char c = text[pos];
    if (isSkipped(c)) continue;
    if (c == '.' && !point) {
      point = true;
      continue;
    }
    if (!isDigit(c)) break;
    anyDigit = true;
    if (significant == 0 && c == '0') {
      if (point) --scale;
      continue;
    }
    if (significant < keptDigits) {
      cleaned += c;
    } else if (c != '0') {
      droppedNonZero = true;
    }
    ++significant;
    if (!point) ++scale;
  }

  // The exponent counts only after a digit; a letter with no digits after it
  // (as in "1e" or "1e+") still belongs to the number and means exponent 0.
  std::int64_t exponent = 0;
  if (anyDigit && pos < size && isExponentLetter(text[pos])) {
    ++pos;
    skip();
    bool exponentNegative = false;
    if (pos < size && (text[pos] == '+' || text[pos] == '-')) {
      exponentNegative = text[pos] == '-';
      ++pos;
    }
    for (; pos < size; ++pos) {
      const char c = text[pos];
      if (isSkipped(c)) continue;
      if (!isDigit(c)) break;
      if (exponent < exponentClamp) exponent = exponent * 10 + (c - '0');
    }
    if (exponentNegative) exponent = -exponent;
  }
  skip();

  NumberRead result;
  result.end = pos;
  if (significant == 0) return result;  // zero, with either sign, reads as +0
  if (droppedNonZero) cleaned += '1';
  std::int64_t power = scale + exponent;
  if (power > exponentClamp) power = exponentClamp;
  if (power < -exponentClamp) power = -exponentClamp;
  cleaned += 'e';
  cleaned += std::to_string(power);

  // Too large gives infinity, too small gives zero, each with its sign.
  result.value = nearestDouble(cleaned);
  return result;
}

FloatConversion toFloat(double value) {
  // Doubles from here on round to infinity: FLT_MAX plus half its last place.
  constexpr double infinityThreshold = 340282356779733661637539395458142568448.0;
  FloatConversion result;
  if (!std::isfinite(value) || std::fabs(value) >= infinityThreshold) {
    result.overflow = true;
    return result;
  }
  result.value = static_cast<float>(value);
  return result;
}

IntegerConversion toInteger(double value) {
  IntegerConversion result;
  if (!std::isfinite(value)) {
    result.overflow = true;
    return result;
  }
  // Round to nearest with ties to even, independent of the rounding mode.
  double rounded = std::floor(value);
  const double fraction = value - rounded;  // exact for |value| in range
  if (fraction > 0.5 || (fraction == 0.5 && std::fmod(rounded, 2.0) != 0.0)) rounded += 1.0;
  if (rounded < -32768.0 || rounded > 32767.0) {
    result.overflow = true;
    return result;
  }
  result.value = static_cast<std::int16_t>(rounded);
  return result;
}
