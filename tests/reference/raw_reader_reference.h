// The RAW reading the program's fast reader is held to, written on its own:
// the text taken one character at a time, each item copied out whole and
// read by numberValueStraightforward.
#pragma once

#include <cstddef>

#include "meshio/raw_format.h"

// readRawVertices the straightforward way: the same rules (blanks before an
// item, its ends, one separator after it, Ctrl-Z ending the text, the kept
// length of an item, the first vertex read with no end test, the limit),
// the same result field for field (askedPastEnd too).
[[nodiscard]] RawVerticesRead readRawVerticesStraightforward(CharSource& source,
                                                             std::size_t vertexLimit);
