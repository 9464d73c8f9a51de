// Exact comparison of two RAW reads, for the checks that the fast item
// reading gives what the straightforward one gives and the reading in pieces
// what the item-by-item one gives: the failure, whether the reading asked the
// source past its end, and on success the counts, every element's bits, the
// box and the centre. No test
// framework here: the fuzz targets use it too.
#pragma once

#include <cstring>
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
  if (a.vertices.size() != b.vertices.size()) return "the vertex list's size differs";
  // Point3 is three floats and no padding: equal bytes are equal bits.
  static_assert(sizeof(Point3) == 3 * sizeof(float));
  if (std::memcmp(a.vertices.data(), b.vertices.data(), a.vertices.size() * sizeof(Point3)) != 0) {
    return "an element differs";
  }
  if (!sameBits(a.box.smallest, b.box.smallest) || !sameBits(a.box.largest, b.box.largest)) {
    return "the box differs";
  }
  if (!sameBits(a.centre, b.centre)) return "the centre differs";
  return "";
}
