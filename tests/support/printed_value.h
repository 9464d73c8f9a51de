// What a coordinate becomes when it is saved and loaded back: the float its
// print form (as a RAW file holds it) reads as.
#pragma once

#include "text/number_text.h"

inline float printedValue(float value) {
  return toFloat(numberValue(formatFloat(value)).value).value;
}
