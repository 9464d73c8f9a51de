// Free-form deformation: cubic Bernstein weights of the 64 live grid nodes,
// applied in place to the mesh vertices inside the deformation box, which is
// centred on the world origin with half-size frozenGridScale. The fast paths
// form 12 basis values a vertex instead of 192 and blend many vertices side by
// side (the kernels of blend_kernels.h: on x86-64 chosen at run time, in the
// web build WebAssembly SIMD), with
// exactly the float roundings of the straightforward evaluation (which the
// tests keep as their reference).
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "deform/control_grid.h"
#include "geometry/point3.h"

// Cubic Bernstein basis value of index i (3 and any other: t^3) at t in 0..1,
// evaluated in double with the power operation and rounded to float.
float bernstein3(float t, std::int16_t i);

// The kernels a deformation can run on: the portable code (every processor)
// and, on x86-64, SSE2, AVX2 with FMA, and AVX-512 F + VL; in the web build
// WebAssembly's 128-bit SIMD. All give the same bits; the choice only changes
// the speed.
enum class DeformPath { Portable, Sse2, Avx2, Avx512, WasmSimd };
// True when this build has `path` and this processor can run it.
bool deformPathAvailable(DeformPath path);
// The widest available path, from the processor's feature test.
DeformPath fastestDeformPath();
// "portable", "SSE2", "AVX2", "AVX-512", "WebAssembly SIMD": for test and
// benchmark names.
const char* deformPathName(DeformPath path);

// Blend of the 64 live nodes (world coordinates) for box parameters s (X, col),
// t (Y, patch), u (Z, row), each 0..1. The 12 basis values are formed once.
Point3 deformPoint(const ControlGrid& grid, float s, float t, float u);

// Deforms each of `vertices` (world coordinates, any number of them) inside
// the box (bounds inclusive) in place: vertex = deformPoint(params) -
// meshCentre. A vertex whose box parameter cannot be formed (0 / 0 on a box
// side of half-size 0, or an infinite half-size) is counted as inside but left
// unchanged. Returns how many were inside. Vertices are blended many at a
// time; every result is bit-identical to the straightforward evaluation (192
// basis calls a vertex, which the tests keep). Arrays from parallelVertexThreshold vertices up run
// on all cores, same results. `path` must be available; the default is the fastest.
std::size_t deformVertices(const ControlGrid& grid, Point3 meshCentre, std::span<Point3> vertices,
                           DeformPath path = fastestDeformPath());

struct DeformOutcome {
  std::size_t inside = 0;  // vertices inside the box
  bool finite = true;      // false: some result was an infinity or NaN, nothing was moved
};

// deformVertices when every deformed vertex is finite; when one would be an
// infinity or a NaN (nodes near the float limit) no vertex is changed and
// `finite` is false. No second copy of the vertices is made: a grid whose
// nodes and centre lie well inside the float range cannot overflow and is
// applied at once, any other is first evaluated without writing. `progress`,
// when given, is called with the index of each vertex inside the box (0, 1,
// ... in increasing order), on this thread, whether or not the result is kept.
DeformOutcome deformVerticesWithinRange(const ControlGrid& grid, Point3 meshCentre,
                                        std::span<Point3> vertices,
                                        const std::function<void(std::size_t)>& progress = {},
                                        DeformPath path = fastestDeformPath());

// deformPoint for each triple (s[n], t[n], u[n]) of box parameters (each
// 0..1) into out[n] (world coordinates), on an available `path`; all four
// spans have the same size.
void deformPoints(const ControlGrid& grid, std::span<const float> s, std::span<const float> t,
                  std::span<const float> u, std::span<Point3> out, DeformPath path);
