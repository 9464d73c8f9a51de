/*
 * Answers zero, NaN and infinity directly and passes other magnitudes on, with a minus or a space
 * in front.
 */
#include "reference/number_text_reference.h"

#include <cmath>

#include "text/number_text.h"

std::string formatFloatStraightforward(float value) {
  // Negative zero equals zero, so it prints without a minus.
  if (value == 0.0F) return " 0";
  if (std::isnan(value)) return " NaN";
  const std::string sign = std::signbit(value) ? "-" : " ";
  if (std::isinf(value)) return sign + "Inf";
  return sign + floatTextOfExpansion(std::fabs(static_cast<double>(value)));
}
