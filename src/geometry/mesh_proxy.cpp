#include "geometry/mesh_proxy.h"

#include <algorithm>
#include <cassert>

#ifdef FFD_HAVE_MESHOPTIMIZER
#include <meshoptimizer.h>
#endif

namespace {

[[maybe_unused]] bool allFinite(std::span<const Point3> positions) {
  return std::all_of(positions.begin(), positions.end(), isFinitePoint);
}

#ifdef FFD_HAVE_MESHOPTIMIZER
// Error bound handed to the simplifiers: relative to the mesh extent, so 1
// lets them go as far as the target asks.
constexpr float unboundedError = 1.0F;

// The mesh with every set of bit-identical positions made one vertex, so that
// the simplifier sees the surface a RAW soup or a model's seams describe.
struct WeldedMesh {
  std::vector<Point3> positions;              // one a distinct position, first use first
  std::vector<unsigned int> triangles;        // indices into positions
  std::vector<std::uint32_t> fullMeshVertex;  // the first full-mesh vertex of each position
};

WeldedMesh weld(const FullMesh& mesh) {
  static_assert(sizeof(Point3) == 3 * sizeof(float), "Point3 is three packed floats");
  const std::size_t indexCount = mesh.triangles.size();
  const std::size_t vertexCount = mesh.positions.size();
  std::vector<unsigned int> remap(vertexCount);
  const std::size_t unique =
      meshopt_generateVertexRemap(remap.data(), mesh.triangles.data(), indexCount,
                                  mesh.positions.data(), vertexCount, sizeof(Point3));
  WeldedMesh welded;
  welded.positions.resize(unique);
  meshopt_remapVertexBuffer(welded.positions.data(), mesh.positions.data(), vertexCount,
                            sizeof(Point3), remap.data());
  welded.triangles.resize(indexCount);
  meshopt_remapIndexBuffer(welded.triangles.data(), mesh.triangles.data(), indexCount,
                           remap.data());
  // Unreferenced vertices map to ~0 and are passed over.
  constexpr std::uint32_t unset = ~std::uint32_t{0};
  welded.fullMeshVertex.assign(unique, unset);
  for (std::size_t old = 0; old < vertexCount; ++old) {
    if (remap[old] == unset) continue;
    std::uint32_t& first = welded.fullMeshVertex[remap[old]];
    if (first == unset) first = static_cast<std::uint32_t>(old);
  }
  return welded;
}

// Above this many corners the welded mesh first goes through the sloppy
// simplifier down to it: meshopt_simplify then works on some 50 thousand
// triangles instead of millions (about 60 ms instead of 450 ms for a million).
constexpr std::size_t prepassIndices = 3 * 50000;

// Triangles of the welded mesh simplified to at most targetIndices corners;
// empty when neither simplifier reaches the target with at least one triangle.
MeshProxy simplifiedProxy(const FullMesh& mesh, std::size_t targetIndices) {
  const WeldedMesh welded = weld(mesh);
  const float* positions = &welded.positions.front().x;
  const std::size_t vertexCount = welded.positions.size();
  std::vector<unsigned int> source = welded.triangles;
  std::vector<unsigned int> kept(source.size());
  if (source.size() > prepassIndices) {
    const std::size_t count =
        meshopt_simplifySloppy(kept.data(), source.data(), source.size(), positions, vertexCount,
                               sizeof(Point3), prepassIndices, unboundedError, nullptr);
    if (count > 0 && count <= prepassIndices) source.assign(kept.begin(), kept.begin() + count);
  }
  std::size_t keptCount =
      meshopt_simplify(kept.data(), source.data(), source.size(), positions, vertexCount,
                       sizeof(Point3), targetIndices, unboundedError, 0, nullptr);
  ProxyMethod method = ProxyMethod::Simplified;
  if (keptCount > targetIndices || keptCount == 0) {
    keptCount =
        meshopt_simplifySloppy(kept.data(), source.data(), source.size(), positions, vertexCount,
                               sizeof(Point3), targetIndices, unboundedError, nullptr);
    method = ProxyMethod::Sloppy;
  }
  if (keptCount > targetIndices || keptCount == 0) return {};
  MeshProxy proxy;
  proxy.method = method;
  proxy.corners.resize(keptCount);
  for (std::size_t i = 0; i < keptCount; ++i) proxy.corners[i] = welded.fullMeshVertex[kept[i]];
  return proxy;
}
#endif

}  // namespace

bool proxySimplifierAvailable() {
#ifdef FFD_HAVE_MESHOPTIMIZER
  return true;
#else
  return false;
#endif
}

MeshProxy sampleMeshProxy(const FullMesh& mesh, std::size_t maxTriangles) {
  assert(maxTriangles > 0 && "a proxy has room for at least one triangle");
  const std::size_t total = mesh.triangles.size() / 3;
  MeshProxy proxy;
  if (total <= maxTriangles) {
    proxy.corners = mesh.triangles;
    proxy.method = ProxyMethod::Whole;
    return proxy;
  }
  proxy.method = ProxyMethod::Sampled;
  proxy.corners.reserve(3 * maxTriangles);
  for (std::size_t i = 0; i < maxTriangles; ++i) {
    // i x total fits in 64 bits for any mesh that fits in memory.
    const std::size_t t = i * total / maxTriangles;
    for (std::size_t c = 0; c < 3; ++c) proxy.corners.push_back(mesh.triangles[3 * t + c]);
  }
  return proxy;
}

MeshProxy buildMeshProxy(const FullMesh& mesh, std::size_t maxTriangles) {
  assert(maxTriangles > 0 && "a proxy has room for at least one triangle");
  assert(mesh.triangles.size() % 3 == 0 && "three indices a triangle");
  assert(std::all_of(mesh.triangles.begin(), mesh.triangles.end(),
                     [&](std::uint32_t i) { return i < mesh.positions.size(); }) &&
         "every triangle index names a position");
  if (mesh.triangles.size() / 3 <= maxTriangles) return sampleMeshProxy(mesh, maxTriangles);
#ifdef FFD_HAVE_MESHOPTIMIZER
  // The simplifiers measure distances; an infinity or NaN would make them meaningless.
  if (allFinite(mesh.positions)) {
    MeshProxy proxy = simplifiedProxy(mesh, 3 * maxTriangles);
    if (!proxy.corners.empty()) return proxy;
  }
#endif
  return sampleMeshProxy(mesh, maxTriangles);
}

void proxyPositions(const MeshProxy& proxy, std::span<const Point3> positions,
                    std::span<Point3> out) {
  assert(out.size() == proxy.corners.size() && "one output point a proxy corner");
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = positions[proxy.corners[i]];
}
