#include "text/number_text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "text/decimal_reading.h"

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

}  // namespace

std::string floatTextOfExpansion(double magnitude) {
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

namespace {

// The fast rounding to 7 significant digits. For a positive float v and the
// power of ten k of its first digit, D = v x 10^(6 - k) lies in [10^6, 10^7)
// and the digits are D rounded half up. D is computed in double as
// fl(v x fl(10^(6 - k))): v is exact in double, and two roundings leave a
// relative error below 2.3e-16, so an absolute error below 2.3e-9 since
// D < 10^7. Only a D within that error of a half (n + 0.5) can round either
// way; such values (ties on the exact value among them) take the
// straightforward path, with a wide margin.
constexpr double tieMargin = 1e-7;

// 10^n for n = -33 .. 52, each the nearest double (decimal literals round so).
constexpr double powersOfTen[] = {
    1e-33, 1e-32, 1e-31, 1e-30, 1e-29, 1e-28, 1e-27, 1e-26, 1e-25, 1e-24, 1e-23, 1e-22, 1e-21,
    1e-20, 1e-19, 1e-18, 1e-17, 1e-16, 1e-15, 1e-14, 1e-13, 1e-12, 1e-11, 1e-10, 1e-9,  1e-8,
    1e-7,  1e-6,  1e-5,  1e-4,  1e-3,  1e-2,  1e-1,  1e0,   1e1,   1e2,   1e3,   1e4,   1e5,
    1e6,   1e7,   1e8,   1e9,   1e10,  1e11,  1e12,  1e13,  1e14,  1e15,  1e16,  1e17,  1e18,
    1e19,  1e20,  1e21,  1e22,  1e23,  1e24,  1e25,  1e26,  1e27,  1e28,  1e29,  1e30,  1e31,
    1e32,  1e33,  1e34,  1e35,  1e36,  1e37,  1e38,  1e39,  1e40,  1e41,  1e42,  1e43,  1e44,
    1e45,  1e46,  1e47,  1e48,  1e49,  1e50,  1e51,  1e52};
constexpr int lowestPower = -33;

double powerOfTen(int n) {
  assert(n >= lowestPower && n < lowestPower + static_cast<int>(std::size(powersOfTen)) &&
         "the powers of ten of float magnitudes are in the table");
  return powersOfTen[n - lowestPower];
}

// 7 significant digits of a positive, finite float, rounded half up on its
// exact value: digits in [10^6, 10^7) and the power of ten of the first one.
// False when the value lies too near a half for the double estimate.
bool roundedDigits(float magnitude, std::int32_t& digits, int& leadExponent) {
  // e = floor(log2 magnitude), from the bits (subnormals by their top bit).
  // (memcpy, not std::bit_cast: libc++ 13 of the WebAssembly build lacks it)
  std::uint32_t bits = 0;
  std::memcpy(&bits, &magnitude, sizeof bits);
  const auto biased = static_cast<int>(bits >> 23);
  const int e = biased != 0 ? biased - 127 : std::bit_width(bits) - 150;
  // A first guess at or one below the true power: floor(e log10 2), as
  // e x 78913 / 2^18 rounded down (exact for |e| far beyond the float range).
  int k = (e * 78913) >> 18;
  const double value = magnitude;
  for (;;) {
    const double d = value * powerOfTen(6 - k);
    if (d < 999999.96) {
      --k;  // the true D is surely below 10^6
      continue;
    }
    if (d >= 10000004.0) {
      ++k;  // the true D is surely 10^7 or more
      continue;
    }
    if (d < 1000000.0) {
      // The true D is at least 999999.96 - 2.3e-9: when it is below 10^6 the
      // first digit stands one place lower and ten times D rounds up to 10^7.
      // Either way the digits are 1000000 at k.
      digits = 1000000;
      leadExponent = k;
      return true;
    }
    if (d >= 9999999.75) {
      // The true D rounds up to 10^7 at k, or lies in [10^7, 10000004] and
      // rounds to 10^6 at k + 1: the same digits.
      digits = 1000000;
      leadExponent = k + 1;
      return true;
    }
    const auto whole = static_cast<std::int32_t>(d);  // d is positive: truncation is floor
    const double fraction = d - whole;                // exact
    if (std::fabs(fraction - 0.5) < tieMargin) return false;
    digits = whole + (fraction > 0.5 ? 1 : 0);
    leadExponent = k;
    if (digits == 10000000) {
      digits = 1000000;
      ++leadExponent;
    }
    return true;
  }
}

// "00" to "99".
constexpr char digitPairs[] =
    "0001020304050607080910111213141516171819202122232425262728293031323334353637383940414243444546"
    "474849"
    "5051525354555657585960616263646566676869707172737475767778798081828384858687888990919293949596"
    "979899";

// Writes the decimal digits of 1 <= value < 10^7 and returns their end.
char* writeDigits(char* out, std::int32_t value) {
  char reversed[8];
  int count = 0;
  do {
    reversed[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (count > 0) *out++ = reversed[--count];
  return out;
}

// The body of a magnitude from its 7 rounded digits, as floatTextOfExpansion lays it out.
char* writeBody(char* out, std::int32_t digits, int leadExponent) {
  // The 7 digits, then the trailing zeros dropped.
  char d[8];
  const auto high = static_cast<std::uint32_t>(digits) / 1000;  // 1000 .. 9999
  const auto low = static_cast<std::uint32_t>(digits) % 1000;
  d[0] = digitPairs[2 * (high / 100)];
  d[1] = digitPairs[2 * (high / 100) + 1];
  d[2] = digitPairs[2 * (high % 100)];
  d[3] = digitPairs[2 * (high % 100) + 1];
  d[4] = static_cast<char>('0' + low / 100);
  d[5] = digitPairs[2 * (low % 100)];
  d[6] = digitPairs[2 * (low % 100) + 1];
  int count = 7;
  while (d[count - 1] == '0') --count;
  const int e = leadExponent + 1 - count;  // power of ten of the last digit kept
  if (e <= 7 && e >= -7 && e + count <= 7) {
    if (e + count <= 0) {
      *out++ = '.';
      for (int z = 0; z < -(e + count); ++z) *out++ = '0';
      return std::copy(d, d + count, out);
    }
    if (e >= 0) {
      out = std::copy(d, d + count, out);
      for (int z = 0; z < e; ++z) *out++ = '0';
      return out;
    }
    const int whole = e + count;
    out = std::copy(d, d + whole, out);
    *out++ = '.';
    return std::copy(d + whole, d + count, out);
  }
  *out++ = d[0];
  if (count > 1) {
    *out++ = '.';
    out = std::copy(d + 1, d + count, out);
  }
  const int exponent = leadExponent;
  const int absExponent = std::abs(exponent);
  *out++ = 'E';
  *out++ = exponent < 0 ? '-' : '+';
  *out++ = digitPairs[2 * absExponent];
  *out++ = digitPairs[2 * absExponent + 1];
  return out;
}

template <std::size_t size>
char* copyText(char* out, const char (&text)[size]) {
  return std::copy(text, text + size - 1, out);
}

}  // namespace

char* writeIntegerText(char* out, std::int16_t value) {
  const int wide = value;
  *out++ = wide < 0 ? '-' : ' ';
  return writeDigits(out, std::abs(wide));
}

std::string formatInteger(std::int16_t value) {
  char text[maxNumberTextLength];
  return std::string(text, writeIntegerText(text, value));
}

char* writeFloatText(char* out, float value) {
  // Negative zero is written like zero; a non-finite value (never read from a
  // text, but reachable by repeated scaling) is written as Inf or NaN.
  if (value == 0.0F) return copyText(out, " 0");
  if (std::isnan(value)) return copyText(out, " NaN");
  *out++ = std::signbit(value) ? '-' : ' ';
  if (std::isinf(value)) return copyText(out, "Inf");
  const float magnitude = std::fabs(value);
  std::int32_t digits = 0;
  int leadExponent = 0;
  if (roundedDigits(magnitude, digits, leadExponent)) return writeBody(out, digits, leadExponent);
  const std::string body = floatTextOfExpansion(magnitude);
  return std::copy(body.begin(), body.end(), out);
}

std::string formatFloat(float value) {
  char text[maxNumberTextLength];
  return std::string(text, writeFloatText(text, value));
}

namespace {

// Exact powers of ten as doubles: 10^0 .. 10^22.
constexpr double exactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                       1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int quickPowerLimit = 22;

constexpr std::uint64_t quickDigitLimit = 100000000000000;  // 10^14: digits below 10^15 < 2^53
constexpr int quickExponentLimit = 10000;

// The value of a decimal digit character, or more than 9.
unsigned digitValue(char c) { return static_cast<unsigned>(static_cast<unsigned char>(c) - '0'); }

// numberValue for the common text: no skipped character anywhere up to the
// end of the number or right after it, digits that make an integer w below
// 10^15 (leading zeros aside) and a power of ten p within 22 of zero, where
// the number is w x 10^p. Then w is an exact double and so is 10^|p|, and
// w x 10^p or w / 10^-p is one correctly rounded operation: the nearest double
// to the text, as the full reading gives. False for any other text (nothing
// is set).
bool quickNumberValue(std::string_view text, NumberRead& result) {
  const char* p = text.data();
  const char* const end = p + text.size();
  bool negative = false;
  if (p != end && (*p == '+' || *p == '-')) {
    negative = *p == '-';
    ++p;
  }
  std::uint64_t digits = 0;
  int power = 0;
  bool anyDigit = false;
  for (; p != end && digitValue(*p) <= 9; ++p) {
    if (digits >= quickDigitLimit) return false;
    digits = digits * 10 + digitValue(*p);
    anyDigit = true;
  }
  if (p != end && *p == '.') {
    for (++p; p != end && digitValue(*p) <= 9; ++p) {
      if (digits >= quickDigitLimit) return false;
      digits = digits * 10 + digitValue(*p);
      --power;
      anyDigit = true;
    }
  }
  if (anyDigit && p != end && isExponentLetter(*p)) {
    ++p;
    bool exponentNegative = false;
    if (p != end && (*p == '+' || *p == '-')) {
      exponentNegative = *p == '-';
      ++p;
    }
    int exponent = 0;
    for (; p != end && digitValue(*p) <= 9; ++p) {
      exponent = exponent * 10 + static_cast<int>(digitValue(*p));
      if (exponent >= quickExponentLimit) return false;
    }
    power += exponentNegative ? -exponent : exponent;
  }
  if (p != end && isSkipped(*p)) return false;
  const auto stop = static_cast<std::size_t>(p - text.data());
  if (digits == 0) {
    result = {0.0, stop};  // zero, with either sign, reads as +0
    return true;
  }
  if (power > quickPowerLimit || power < -quickPowerLimit) return false;
  const auto whole = static_cast<double>(digits);
  double value = power >= 0 ? whole * exactPowersOfTen[power] : whole / exactPowersOfTen[-power];
  if (negative) value = -value;
  result = {value, stop};
  return true;
}

}  // namespace

namespace {

std::uint64_t load8(const char* text) {
  std::uint64_t word = 0;
  std::memcpy(&word, text, sizeof word);
  return word;
}

// The number of decimal digits at the start of a little-endian word of 8
// characters (8 when all are digits). A byte is a digit when its high nibble
// is 3 and adding 6 leaves it so; a carry out of a non-digit byte can only
// spoil the test of the bytes after it.
int digitRun(std::uint64_t word) {
  constexpr std::uint64_t highNibbles = 0xF0F0F0F0F0F0F0F0;
  const std::uint64_t marks =
      ((word & highNibbles) | (((word + 0x0606060606060606) & highNibbles) >> 4)) ^
      0x3333333333333333;
  return marks == 0 ? 8 : std::countr_zero(marks) / 8;
}

// The value of the first `count` (0 .. 7) digit characters of a word: they are
// moved to the high end (two shifts, so that count 0 moves them all out), the
// bytes below become zero digits, and the eight digits are combined in pairs,
// fours and the whole.
std::uint64_t digitRunValue(std::uint64_t word, int count) {
  std::uint64_t v = (word << 8) << (8 * (7 - count));
  v = (v & 0x0F0F0F0F0F0F0F0F) * 2561 >> 8;
  v = (v & 0x00FF00FF00FF00FF) * 6553601 >> 16;
  return (v & 0x0000FFFF0000FFFF) * 42949672960001 >> 32;
}

bool isDigitCode(char c) { return digitValue(c) <= 9; }

}  // namespace

// Written to run without branches on the forms of a number (sign or none,
// point or none, exponent or none), which vary from item to item: the whole
// and fraction digits come from one word of 8 characters (the point taken out),
// and an exponent in the writer's form (a letter, a sign and two digits) from
// the 4 characters after them; any other exponent is left to numberValue.
bool quickPlainNumber(const char* text, double& value, const char*& stop) {
  if constexpr (std::endian::native != std::endian::little) return false;
  const char* p = text;
  const bool negative = *p == '-';
  p += static_cast<int>(negative || *p == '+');
  const std::uint64_t word = load8(p);
  const int wholeDigits = digitRun(word);
  if (wholeDigits == 8) return false;
  const bool point = ((word >> (8 * wholeDigits)) & 0xFF) == '.';
  const int fractionDigits = point ? digitRun((word >> 8) >> (8 * wholeDigits)) : 0;
  // A fraction that fills the word may go on past it.
  if (point && wholeDigits + 1 + fractionDigits == 8 && isDigitCode(p[8])) return false;
  const std::uint64_t below = (std::uint64_t{1} << (8 * wholeDigits)) - 1;
  const std::uint64_t joined = point ? (word & below) | ((word >> 8) & ~below) : word;
  const int count = wholeDigits + fractionDigits;  // at most 7
  const std::uint64_t digits = digitRunValue(joined, count);
  p += count + static_cast<int>(point);

  const char letter = static_cast<char>(p[0] | 0x20);  // E and D in either case
  const bool exponentMark = count > 0 && (letter == 'e' || letter == 'd');
  const bool writtenForm = exponentMark && (p[1] == '+' || p[1] == '-') && isDigitCode(p[2]) &&
                           isDigitCode(p[3]) && !isDigitCode(p[4]);
  if (exponentMark && !writtenForm) return false;
  const int twoDigits = static_cast<int>(digitValue(p[2]) * 10 + digitValue(p[3]));
  const int exponent = writtenForm ? (p[1] == '-' ? -twoDigits : twoDigits) : 0;
  p += writtenForm ? 4 : 0;

  const int power = exponent - fractionDigits;
  if (digits != 0 && (power > quickPowerLimit || power < -quickPowerLimit)) return false;
  const int clamped = std::clamp(power, -quickPowerLimit, quickPowerLimit);
  const auto whole = static_cast<double>(digits);  // below 10^7: exact
  const double scaled = whole * exactPowersOfTen[std::max(clamped, 0)];
  const double divided = whole / exactPowersOfTen[std::max(-clamped, 0)];
  const double magnitude = clamped >= 0 ? scaled : divided;
  // Zero, with either sign, reads as +0.
  value = negative && digits != 0 ? -magnitude : magnitude;
  stop = p;
  return true;
}

NumberRead numberValue(std::string_view text) {
  NumberRead quick;
  if (quickNumberValue(text, quick)) return quick;
  return numberValueStraightforward(text);
}

NumberRead numberValueStraightforward(std::string_view text) {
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
