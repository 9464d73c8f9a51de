// Exact comparison of two RAW reads, for the checks that the fast item
// reading gives what the straightforward one gives and the reading in pieces
// what the item-by-item one gives: the failure, where the reading looked up
// to, and on success the count, every element's bits, the box and the centre. No test
// framework here: the fuzz targets use it too.
#pragma once

#include <cstddef>
#include <string>

#include "meshio/raw_format.h"
#include "support/float_bits.h"

// "" when the reads agree (the source's end included), else what differs first.
inline std::string rawReadDifference(const RawVerticesRead& a, const RawVerticesRead& b) {
  if (a.failure != b.failure) return "the failure differs";
  if (a.askedPastEnd != b.askedPastEnd) return "the look past the end differs";
  if (a.failure != RawReadFailure::None) return "";
  if (a.vertexCount != b.vertexCount) return "the vertex count differs";
  if (a.triangleCount != b.triangleCount) return "the triangle count differs";
  if (a.vertices.size() != b.vertices.size()) return "the list's length differs";
  for (std::size_t k = 0; k < a.vertices.size(); ++k) {
    if (!sameBits(a.vertices[k], b.vertices[k])) return "element " + std::to_string(k) + " differs";
  }
  if (!sameBits(a.smallest, b.smallest) || !sameBits(a.largest, b.largest)) {
    return "the box differs";
  }
  if (!sameBits(a.centre, b.centre)) return "the centre differs";
  return "";
}
