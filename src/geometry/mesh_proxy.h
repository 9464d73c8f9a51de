// The proxy of a big mesh: at most a given number of triangles whose corners
// are vertices of the full mesh, so that drawing the proxy shows exactly the
// positions the full mesh holds. Made by meshoptimizer's simplifier when the
// build has it, by an even sample of the triangles otherwise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "geometry/full_mesh.h"
#include "geometry/point3.h"

enum class ProxyMethod {
  Whole,       // the mesh has no more triangles than asked for: all of them, in order
  Distinct,    // the welded mesh's triangles less the degenerate and repeated ones, when no more
               // than asked for are left: the first of each, in order
  Simplified,  // meshopt_simplify on the welded mesh (above 50 000 triangles after a sloppy pass to
               // 50 000)
  Sloppy,      // meshopt_simplifySloppy: where the sloppy pass to 50 000 already went below the
               // target, where meshopt_simplify stopped above it, or where so many triangles share
               // vertices that meshopt_simplify would take more than linear time
  Sampled,     // every k-th triangle (no meshoptimizer, or it gave nothing usable)
};

struct MeshProxy {
  // Index into FullMesh::positions of each proxy corner, three a triangle.
  std::vector<std::uint32_t> corners;
  ProxyMethod method = ProxyMethod::Whole;

  std::size_t triangleCount() const { return corners.size() / 3; }
};

// A proxy of at most maxTriangles (> 0) triangles. Every index of
// mesh.triangles must be below mesh.positions.size(). A mesh whose positions
// are all finite and has more triangles than maxTriangles is welded (corners
// at bit-identical positions become one vertex, the first of them), rid of
// repeated triangles, then simplified; every corner of the result is a
// full-mesh vertex index. The time taken is linear in the mesh's size
// whatever its shape (the welding and the search for repeats run on all
// cores). The result depends on the positions at the time of the call only,
// not on the number of threads.
//
// `positions` says what the caller knows of mesh.positions: nothing, or that
// they are distinct to the bit, each used, and numbered in the order the
// triangles first use them (as joinEqualPositions makes them); the welding,
// which would then change nothing, is skipped. The result is the same.
enum class ProxyPositions { Unknown, Joined };
MeshProxy buildMeshProxy(const FullMesh& mesh, std::size_t maxTriangles,
                         ProxyPositions positions = ProxyPositions::Unknown);

// The sampled proxy: triangles floor(i x T / maxTriangles) for i = 0 ..
// maxTriangles - 1 of the T triangles (all of them when T <= maxTriangles).
MeshProxy sampleMeshProxy(const FullMesh& mesh, std::size_t maxTriangles);
