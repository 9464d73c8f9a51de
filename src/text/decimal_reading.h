// The nearest double to a decimal text, the last step of reading a number.
// Two readings that give the same double for every text: the C++ library's
// floating-point from_chars, where the library has one (libstdc++ does,
// libc++ 13 of the WebAssembly build does not), and the C library's strtod.
// Both round to nearest; beyond the double range the result is infinity with
// the text's sign, below half the smallest subnormal it is zero with the text's sign.
#pragma once

#include <string_view>
#include <version>

// `text`: "0." or "-0.", one or more digits of which the first is not 0, "e",
// and a decimal exponent with an optional "-" (the form the number reader
// builds: the magnitude lies in [10^(exponent-1), 10^exponent)). The reading
// the build uses: from_chars where the library has it, otherwise strtod.
double nearestDouble(std::string_view text);

// The same through strtod (in the "C" locale the program keeps).
double nearestDoubleByStrtod(std::string_view text);

#if defined(__cpp_lib_to_chars)
// The same through std::from_chars.
double nearestDoubleByFromChars(std::string_view text);
#endif
