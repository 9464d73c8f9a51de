// Fuzz target: the RAW reader on arbitrary bytes. The first byte picks the
// piece size the text is handed out in; the fast item reading of the pieces
// must give, bit for bit, what the straightforward reading of the whole text
// gives (so neither the piece size nor the fast path changes a result), and
// the reading in pieces on all cores what the item-by-item one gives.
// A read that succeeds must give finite vertices within its limit, padded
// with zero corners to whole triangles, the triangle count and box that
// belong to them, and a text that the writer makes of them must read back
// with the same count and near coordinates.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "meshio/raw_format.h"
#include "one_thread.h"
#include "reference/raw_reader_reference.h"
#include "support/float_bits.h"
#include "support/raw_read_checks.h"
#include "support/raw_text.h"
#include "support/string_source.h"

namespace {

// As many vertices as 1666 triangles hold.
constexpr std::size_t vertexLimit = 4998;

void fail(const char* what) {
  std::fprintf(stderr, "RAW reader: %s\n", what);
  std::abort();
}

bool near(float read, float written) {
  const double error = std::fabs(static_cast<double>(read) - written);
  return error <= 6e-7 * std::fabs(static_cast<double>(written)) + 1.5e-45;
}

void checkGoodRead(const RawVerticesRead& read) {
  const std::size_t count = read.vertexCount;
  if (count < 1 || count > vertexLimit) fail("vertex count outside 1..4998");
  if (read.triangleCount != (count + 2) / 3)
    fail("triangle count is not the vertices / 3 rounded up");
  if (read.vertices.size() != 3 * read.triangleCount) fail("the list is no whole triangles");
  for (std::size_t k = count; k < read.vertices.size(); ++k) {
    if (!sameBits(read.vertices[k], Point3{})) fail("a corner after the last vertex is not zero");
  }
  Point3 lo = read.vertices[0];
  Point3 hi = read.vertices[0];
  for (std::size_t k = 0; k < count; ++k) {
    const Point3& v = read.vertices[k];
    if (!isFinitePoint(v)) fail("a vertex is not finite");
    lo = {std::fmin(lo.x, v.x), std::fmin(lo.y, v.y), std::fmin(lo.z, v.z)};
    hi = {std::fmax(hi.x, v.x), std::fmax(hi.y, v.y), std::fmax(hi.z, v.z)};
  }
  const BoundingBox& box = read.box;
  if (lo.x != box.smallest.x || lo.y != box.smallest.y || lo.z != box.smallest.z ||
      hi.x != box.largest.x || hi.y != box.largest.y || hi.z != box.largest.z) {
    fail("the bounding box is not that of the vertices");
  }
  if (!isFinitePoint(read.centre)) fail("the centre is not finite");
  if (!(lo.x <= read.centre.x && read.centre.x <= hi.x && lo.y <= read.centre.y &&
        read.centre.y <= hi.y && lo.z <= read.centre.z && read.centre.z <= hi.z)) {
    fail("the centre lies outside the bounding box");
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  keepToOneThread();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t pieceSize = data[0] == 0 || data[0] >= 128 ? 65536 : data[0];
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);

  // One comparison for both rules: a difference is the piece size's or the fast path's.
  StringSource pieces(text, pieceSize);
  const RawVerticesRead read = readRawVertices(pieces, vertexLimit, RawTextReading::ItemByItem);
  StringSource whole(text);
  const RawVerticesRead straightforward = readRawVerticesStraightforward(whole, vertexLimit);
  if (!rawReadDifference(read, straightforward).empty()) {
    fail("the fast reading of the pieces differs from the straightforward reading of the whole");
  }
  // The reading in pieces on all cores, at the default layout and at a tiny
  // one the first byte picks, gives what the item-by-item reading gives.
  const RawPieceLayout tiny{1 + data[0] % 61U, 1 + data[0] % 7U};
  for (const RawPieceLayout& layout : {RawPieceLayout{}, tiny}) {
    StringSource source(text, pieceSize);
    if (!rawReadDifference(readRawVertices(source, vertexLimit, RawTextReading::Pieces, layout),
                           read)
             .empty()) {
      fail("the reading in pieces differs from the item-by-item one");
    }
  }
  if (read.failure != RawReadFailure::None) {
    if (read.failure != RawReadFailure::TooManyVertices &&
        rawReadFailureMessage(read.failure).empty()) {
      fail("a failure has no message");
    }
    return 0;
  }
  checkGoodRead(read);

  // What the writer makes of the mesh reads back: same count, near coordinates.
  StringSource written(rawTrianglesText(read.vertices));
  const RawVerticesRead back = readRawVertices(written, vertexLimit);
  if (back.failure != RawReadFailure::None) fail("a written mesh does not read back");
  if (back.triangleCount != read.triangleCount) fail("a written mesh reads back another count");
  if (back.vertexCount != 3 * read.triangleCount) fail("a written mesh reads back short");
  for (std::size_t k = 0; k < back.vertexCount; ++k) {
    const Point3& b = read.vertices[k];
    const Point3& a = back.vertices[k];
    if (!near(a.x, b.x) || !near(a.y, b.y) || !near(a.z, b.z)) {
      fail("a written coordinate reads back too far off");
    }
  }
  return 0;
}
