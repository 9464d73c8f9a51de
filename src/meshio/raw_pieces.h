// Reading a whole RAW text on all cores. Items are not bound to lines, but
// the item reader's state is known without reading what came before at two
// kinds of places: at the end of an item (the next character ends it: the
// item's separator comes next) and after a comma or a line end (an item comes
// next). A window of the text is cut at such places into pieces, the pieces
// are read into number items side by side, and the items are put together by
// counting them: item k is coordinate k mod 3 of vertex k / 3. The result, its
// failure and the point where the reading stops are exactly those of
// RawItemReader going through the text item by item.
#pragma once

#include <cstddef>
#include <vector>

#include "geometry/point3.h"
#include "meshio/raw_format.h"

// readRawVertices the pieces way (RawTextReading::Pieces).
[[nodiscard]] RawVerticesRead readRawVerticesInPieces(CharSource& source, std::size_t vertexLimit,
                                                      const RawPieceLayout& layout);

// What the two readings of raw_format.cpp share: the room reserved for the
// vertices of a text of about sizeHint characters (at most vertexLimit + 2 of
// them).
void reserveRawVertices(std::vector<Point3>& vertices, std::size_t sizeHint,
                        std::size_t vertexLimit);
