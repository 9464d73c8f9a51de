// Number text: the one text form of numbers on screen and in RAW files, and
// the reading of a text as a number. The number text is a sign character ("-"
// or a blank) and a body; the print form adds one trailing blank. Reading
// keeps a bounded number of significant digits, so a text of any length is
// read in linear time with a small, fixed amount of extra memory.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Number text of a 16-bit integer: " 12", "-7", " 0".
std::string formatInteger(std::int16_t value);

// Number text of a 32-bit float, 7 significant digits, rounded half away from
// zero on the exact binary value: " .5", "-1.5", " 1.234568E+07".
std::string formatFloat(float value);

// The longest number text: a sign, 7 digits, a point and a 4-character exponent.
inline constexpr std::size_t maxNumberTextLength = 13;

// Write the number text of formatFloat and formatInteger at `out`, which has
// room for maxNumberTextLength characters, and return the end of it.
char* writeFloatText(char* out, float value);
char* writeIntegerText(char* out, std::int16_t value);

// The text of a positive finite magnitude rounded to 7 significant digits
// (the first dropped digit 5 or more carrying away from zero, trailing zeros
// dropped) from the C library's exact expansion of it, with no sign: the slow
// way the fast rounding of writeFloatText falls back on where it cannot
// settle the digits.
std::string floatTextOfExpansion(double magnitude);

// The number at the start of `text`: blanks, tabs, CR and LF are skipped
// before and inside it; optional sign, digits with at most one point, optional
// exponent (E or D, either case, optional sign, digits). `end` is the position
// of the first character after the number (0 chars read gives value 0).
struct NumberRead {
  double value = 0.0;
  std::size_t end = 0;
};
NumberRead numberValue(std::string_view text);

// The quick reading of a short plain number standing at `text` in a buffer
// that may be read up to text + quickNumberReach (it reads 8 characters at a
// time): an optional sign, at most 7 digits in all with or without a point,
// optionally an exponent letter, a sign and two digits. Sets
// `value` and `stop` (where the number ends) when the number is that short;
// `value` is then numberValue's value of any text that begins with the
// characters up to `stop` and continues with none of blank, tab, CR and LF.
// False otherwise (nothing set). Byte order little-endian only; false on others.
inline constexpr std::size_t quickNumberReach = 40;
bool quickPlainNumber(const char* text, double& value, const char*& stop);

// numberValue the straightforward way for every text: the significant digits
// gathered into a decimal text read by nearestDouble. numberValue takes a
// quicker way for short plain numbers and is held to this one bit for bit.
NumberRead numberValueStraightforward(std::string_view text);

// The nearest 32-bit float; `overflow` when the value lies beyond the float
// range (it would round to infinity) or is not finite; value is then 0.
struct FloatConversion {
  float value = 0.0F;
  bool overflow = false;
};
inline FloatConversion toFloat(double value) {
  // Doubles from here on round to infinity: FLT_MAX plus half its last place.
  constexpr double infinityThreshold = 340282356779733661637539395458142568448.0;
  // Not finite or too large: the comparison is false for NaN, so it is negated.
  if (!(std::fabs(value) < infinityThreshold)) return {0.0F, true};
  return {static_cast<float>(value), false};
}

// The nearest integer, halfway cases to even; `overflow` outside -32768..32767
// (value is then 0).
struct IntegerConversion {
  std::int16_t value = 0;
  bool overflow = false;
};
IntegerConversion toInteger(double value);
