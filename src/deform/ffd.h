// Free-form deformation: cubic Bernstein weights of the 64 live grid nodes,
// applied in place to the mesh vertices inside the deformation box, which is
// centred on the world origin with half-size frozenGridScale. The fast paths
// form 12 basis values a vertex instead of 192 and blend many vertices side by
// side (the kernels of blend_kernels.h on x86-64, chosen at run time), with
// exactly the float roundings of the straightforward evaluation kept beside it.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "deform/control_grid.h"
#include "geometry/mesh.h"
#include "geometry/point3.h"

// Cubic Bernstein basis value of index i (3 and any other: t^3) at t in 0..1,
// evaluated in double with the power operation and rounded to float.
float bernstein3(float t, std::int16_t i);

// The kernels a deformation can run on: the portable code (every processor)
// and, on x86-64, SSE2, AVX2 with FMA, and AVX-512 F + VL. All give the same
// bits; the choice only changes the speed.
enum class DeformPath { Portable, Sse2, Avx2, Avx512 };
// True when this build has `path` and this processor can run it.
bool deformPathAvailable(DeformPath path);
// The widest available path, from the processor's feature test.
DeformPath fastestDeformPath();
// "portable", "SSE2", "AVX2", "AVX-512": for test and benchmark names.
const char* deformPathName(DeformPath path);

// Blend of the 64 live nodes (world coordinates) for box parameters s (X, col),
// t (Y, patch), u (Z, row), each 0..1. The 12 basis values are formed once.
Point3 deformPoint(const ControlGrid& grid, float s, float t, float u);

// Deforms live vertices 1 .. 3 x triangleCount inside the box (bounds
// inclusive): vertex = deformPoint(params) - meshCentre. `progress` is called
// with the vertex index for each vertex inside the box, in increasing order,
// before that vertex is moved. A vertex whose box parameter cannot be formed
// (0 / 0 on a box side of half-size 0, or an infinite half-size) is counted as
// inside but left unchanged. Vertices are blended four at a time; the result is
// bit-identical to deformPointStraightforward for every vertex.
// `path` must be available; the default is the fastest.
void deformMesh(const ControlGrid& grid, Point3 meshCentre, Mesh& mesh, std::int16_t triangleCount,
                const std::function<void(std::int16_t)>& progress,
                DeformPath path = fastestDeformPath());

// Deforms each of `vertices` (world coordinates, any number of them) exactly
// as deformMesh deforms a live vertex (same arithmetic, same results bit for
// bit, no progress callback); returns how many were inside the box. Arrays
// from parallelVertexThreshold vertices up run on all cores, same results.
std::size_t deformVertices(const ControlGrid& grid, Point3 meshCentre, std::span<Point3> vertices,
                           DeformPath path = fastestDeformPath());

// deformPoint for each triple (s[n], t[n], u[n]) of box parameters (each
// 0..1) into out[n] (world coordinates), on an available `path`; all four
// spans have the same size.
void deformPoints(const ControlGrid& grid, std::span<const float> s, std::span<const float> t,
                  std::span<const float> u, std::span<Point3> out, DeformPath path);

// Reference evaluation of the blend, world coordinates: bernstein3 is called
// afresh for each of the 64 weights (192 calls). deformPoint gives the same bits.
Point3 deformPointStraightforward(const ControlGrid& grid, float s, float t, float u);
// The whole deformation through deformPointStraightforward, one vertex at a
// time; same arguments and results as deformMesh. For checks and benchmarks.
void deformMeshStraightforward(const ControlGrid& grid, Point3 meshCentre, Mesh& mesh,
                               std::int16_t triangleCount,
                               const std::function<void(std::int16_t)>& progress);
