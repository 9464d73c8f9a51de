// The straightforward float text the program's fast rounding is held to.
#pragma once

#include <string>

// formatFloat the straightforward way: the C library prints the exact binary
// value in full and the digits are rounded from that text. Slow; the fast
// rounding is held to it bit for bit.
std::string formatFloatStraightforward(float value);
