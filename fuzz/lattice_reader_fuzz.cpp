// Fuzz target: the lattice file reader on arbitrary bytes. A text it takes
// must give finite numbers and scales that are not negative, and the text
// the writer makes of what it read must read back to the same bits and be
// written again unchanged.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "deform/lattice_file.h"
#include "support/float_bits.h"

namespace {

void fail(const char* what) {
  std::fprintf(stderr, "lattice reader: %s\n", what);
  std::abort();
}

bool samePoint(const Point3& a, const Point3& b) { return sameBits(a, b); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const LatticeRead read = readLatticeText(text);
  if (!read.failure.empty()) return 0;
  const LatticeRecord& lattice = read.lattice;
  if (!isFinitePoint(lattice.centre) || !isFinitePoint(lattice.gridScale) ||
      !isFinitePoint(lattice.boxScale)) {
    fail("a box number is not finite");
  }
  for (const Point3* scale : {&lattice.gridScale, &lattice.boxScale}) {
    if (std::signbit(scale->x) || std::signbit(scale->y) || std::signbit(scale->z)) {
      fail("a negative scale");
    }
  }
  for (const Point3& p : lattice.nodes) {
    if (!isFinitePoint(p)) fail("a node is not finite");
  }
  if (lattice.frame == LatticeFrame::Model && !(lattice.fit.scale > 0.0)) fail("a fit scale");

  const std::string written = latticeFileText(lattice);
  const LatticeRead again = readLatticeText(written);
  if (!again.failure.empty()) fail("the written text is refused");
  const LatticeRecord& back = again.lattice;
  if (back.frame != lattice.frame || !samePoint(back.centre, lattice.centre) ||
      !samePoint(back.gridScale, lattice.gridScale) ||
      !samePoint(back.boxScale, lattice.boxScale)) {
    fail("the box read back differs");
  }
  if (lattice.frame == LatticeFrame::Model &&
      std::memcmp(&back.fit, &lattice.fit, sizeof lattice.fit) != 0) {
    fail("the fit read back differs");
  }
  for (std::size_t k = 0; k < 64; ++k) {
    if (!samePoint(back.nodes[k], lattice.nodes[k])) fail("a node read back differs");
  }
  if (latticeFileText(back) != written) fail("the text written again differs");
  return 0;
}
