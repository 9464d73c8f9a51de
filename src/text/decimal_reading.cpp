#include "text/decimal_reading.h"

#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <system_error>

double nearestDoubleByStrtod(std::string_view text) {
  // strtod needs a terminated string; on overflow it returns HUGE_VAL with the
  // sign and on underflow the nearest subnormal or a signed zero, which is
  // what the from_chars reading gives.
  const std::string terminated(text);
  char* end = nullptr;
  const double value = std::strtod(terminated.c_str(), &end);
  assert(end == terminated.c_str() + terminated.size() && "a decimal text is read whole");
  return value;
}

#if defined(__cpp_lib_to_chars)
double nearestDoubleByFromChars(std::string_view text) {
  double value = 0.0;
  const char* first = text.data();
  const char* last = first + text.size();
  const std::from_chars_result parsed = std::from_chars(first, last, value);
  assert(parsed.ptr == last && "a decimal text is read whole");
  if (parsed.ec == std::errc::result_out_of_range) {
    // The value is left unset: beyond the range is infinity, below it zero.
    // The magnitude is at least 1 exactly when the exponent is above 0.
    const std::size_t e = text.find('e');
    assert(e != std::string_view::npos && e + 1 < text.size() && "a decimal text has an exponent");
    const bool large = text[e + 1] != '-' && text.substr(e + 1) != "0";
    value = large ? HUGE_VAL : 0.0;
    if (!text.empty() && text.front() == '-') value = -value;
  }
  return value;
}
#endif

double nearestDouble(std::string_view text) {
#if defined(__cpp_lib_to_chars)
  return nearestDoubleByFromChars(text);
#else
  return nearestDoubleByStrtod(text);
#endif
}
