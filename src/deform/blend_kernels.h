// The kernels of the deformation: the 64-node Bernstein blend of many
// parameter triples, or the deformation of many vertices, at once; one kernel
// for each instruction set (SSE2, AVX2 with FMA, AVX-512 F + VL, and
// WebAssembly's 128-bit SIMD in the web build), each in its own source file
// compiled for that set alone. Besides their own body
// (blend_kernel_body.h, internal to each file) they share only this header
// and Point3: plain records and declarations, no shared code, so no wide
// instruction reaches code that runs on every processor (the kernel_symbols
// test checks that each kernel object shows the linker its entry alone).
// ffd.cpp picks the kernel the processor can run.
#pragma once

#include <cstddef>

#include "geometry/point3.h"

// The 64 live nodes (world coordinates) in blend order (col i outer, row j,
// patch k inner), widened to double, and the grid's part of the rounding
// certificate (see blend_kernel_body.h).
struct BlendNodes {
  double x[64];
  double y[64];
  double z[64];
  // True when every node coordinate is finite and of magnitude below 2^126.
  bool splitRoundingAllowed;
  // Least product of a vertex's three smallest non-zero basis values (one
  // each of s, u, t) for which its blend may round by splitting.
  double splitWeightFloor;
};

// One batch of parameter triples (box parameters, each 0..1) and the blended
// points (world coordinates), `count` of each.
struct BlendBatch {
  const float* s;
  const float* t;
  const float* u;
  float* x;
  float* y;
  float* z;
  std::size_t count;
};

// One piece of a deformation: `count` vertices (world coordinates) and the
// box (centred on the origin, half-size halfSize). For each vertex `state`
// receives 0 outside the box, 1 inside with a parameter that cannot be
// formed, 2 inside and deformed, and for state 2 `out` receives the deformed
// vertex less meshCentre (`out` may be `in`: every vertex is read before any
// is written). Kernel files only read and write Point3 fields
// (they construct none, so no Point3 code is compiled for a wide set).
struct DeformBatch {
  const Point3* in;
  Point3* out;
  unsigned char* state;
  std::size_t count;
  float halfSize[3];
  float meshCentre[3];
};

// What a kernel call does: blend parameter triples, or deform vertices.
// Exactly one of the two is set.
struct KernelJob {
  const BlendBatch* triples;
  const DeformBatch* vertices;
};

// The blend of one triple with the portable code, for the rare lanes whose
// basis values a wide kernel cannot settle (defined in ffd.cpp, compiled for
// every processor).
void blendOneTriple(const BlendNodes& nodes, const BlendBatch& batch, std::size_t n);

// The kernels, one entry each; every one gives the portable code's bits
// (blendOneTriple for triples; the box parameters, blend and centre of
// deformVertices for vertices). A kernel may only be called where the
// processor has its instruction set.
void runKernelSse2(const BlendNodes& nodes, const KernelJob& job);
void runKernelAvx2(const BlendNodes& nodes, const KernelJob& job);
void runKernelAvx512(const BlendNodes& nodes, const KernelJob& job);
void runKernelWasmSimd(const BlendNodes& nodes, const KernelJob& job);
