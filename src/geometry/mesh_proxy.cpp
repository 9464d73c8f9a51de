#include "geometry/mesh_proxy.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <span>
#include <type_traits>

#ifdef FFD_HAVE_MESHOPTIMIZER
#include <meshoptimizer.h>

#include "geometry/big_array.h"
#include "geometry/bounding_box.h"
#include "geometry/equal_keys.h"
#include "geometry/vertex_pieces.h"
#endif

namespace {

// Triangles floor(i x T / count) for i = 0 .. count - 1 of the T triangles
// (all of them when T <= count).
std::vector<std::uint32_t> evenSample(std::span<const std::uint32_t> triangles, std::size_t count) {
  const std::size_t total = triangles.size() / 3;
  if (total <= count) return {triangles.begin(), triangles.end()};
  std::vector<std::uint32_t> sample;
  sample.reserve(3 * count);
  for (std::size_t i = 0; i < count; ++i) {
    // i x total fits in 64 bits for any mesh that fits in memory.
    const std::size_t t = i * total / count;
    sample.insert(sample.end(), &triangles[3 * t], &triangles[3 * t] + 3);
  }
  return sample;
}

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
  BigArray<Point3> positions;              // one a distinct position, first use first
  BigArray<unsigned int> triangles;        // indices into positions
  BigArray<std::uint32_t> fullMeshVertex;  // the first full-mesh vertex of each position
};

// How many of the items i have first[i] == i: the distinct ones.
std::size_t countFirsts(std::span<const std::uint32_t> first) {
  return forEachVertexPiece(first.size(), [&](std::size_t start, std::size_t count) {
    std::size_t firsts = 0;
    for (std::size_t i = start; i < start + count; ++i) firsts += first[i] == i;
    return firsts;
  });
}

// The mesh as its own welding: positions already distinct and numbered in
// the order of their first use.
WeldedMesh weldedAsItIs(const FullMesh& mesh) {
  WeldedMesh welded;
  welded.positions = filledBigArray(mesh.positions.size(), Point3{});
  welded.fullMeshVertex = filledBigArray<std::uint32_t>(mesh.positions.size(), 0);
  welded.triangles = filledBigArray(mesh.triangles.size(), 0U);
  forEachVertexPiece(mesh.positions.size(), [&](std::size_t first, std::size_t count) {
    for (std::size_t v = first; v < first + count; ++v) {
      welded.positions[v] = mesh.positions[v];
      welded.fullMeshVertex[v] = static_cast<std::uint32_t>(v);
    }
    return std::size_t{0};
  });
  forEachVertexPiece(mesh.triangles.size(), [&](std::size_t first, std::size_t count) {
    std::copy_n(mesh.triangles.data() + first, count, welded.triangles.data() + first);
    return std::size_t{0};
  });
  return welded;
}

// The welded vertices are numbered in the order the triangles first use
// them, as meshopt_generateVertexRemap numbers them.
WeldedMesh weld(const FullMesh& mesh, ProxyPositions positions) {
  static_assert(sizeof(Point3) == sizeof(ItemKey), "Point3 is three packed floats");
  static_assert(std::is_same_v<unsigned int, std::uint32_t>, "meshoptimizer indices are ours");
  if (positions == ProxyPositions::Joined) return weldedAsItIs(mesh);
  const std::size_t vertexCount = mesh.positions.size();
  BigArray<std::uint8_t> unused = filledBigArray<std::uint8_t>(vertexCount, 1);
  for (std::uint32_t index : mesh.triangles) unused[index] = 0;
  // The first used full-mesh vertex at each used vertex's position; below,
  // that first vertex's entry becomes its welded index, marked.
  BigArray<std::uint32_t> first = firstEqualKeys(std::as_bytes(std::span(mesh.positions)), unused);
  constexpr std::uint32_t welded = std::uint32_t{1} << 31;
  assert(vertexCount < welded && "vertex numbers leave the top bit free");
  const std::size_t distinct = countFirsts(first);
  WeldedMesh result;
  result.positions = filledBigArray(distinct, Point3{});
  result.fullMeshVertex = filledBigArray<std::uint32_t>(distinct, 0);
  result.triangles = filledBigArray(mesh.triangles.size(), 0U);
  std::uint32_t next = 0;
  for (std::size_t i = 0; i < mesh.triangles.size(); ++i) {
    std::uint32_t vertex = first[mesh.triangles[i]];
    if ((vertex & welded) == 0) {
      std::uint32_t& entry = first[vertex];
      if ((entry & welded) == 0) {
        result.positions[next] = mesh.positions[vertex];
        result.fullMeshVertex[next] = vertex;
        entry = welded | next++;
      }
      vertex = entry;
    }
    result.triangles[i] = vertex & ~welded;
  }
  return result;
}

// A triangle named by its turn that starts at its smallest vertex index, so
// that (a, b, c), (b, c, a) and (c, a, b) are one triangle and (a, c, b) is
// another (the same three vertices facing the other way).
ItemKey turnFromSmallest(const unsigned int* corners) {
  const unsigned int a = corners[0], b = corners[1], c = corners[2];
  if (b < a && b < c) return {b, c, a};
  if (c < a && c < b) return {c, a, b};
  return {a, b, c};
}

// For each triangle that is not degenerate (two corners at one vertex), the
// first triangle that repeats it (the same triangle as named above; itself
// when none comes before); noItem for a degenerate one.
BigArray<std::uint32_t> firstRepeats(std::span<const unsigned int> triangles) {
  const std::size_t count = triangles.size() / 3;
  BigArray<ItemKey> names(count);
  BigArray<std::uint8_t> degenerate(count);
  forEachVertexPiece(count, [&](std::size_t start, std::size_t size) {
    for (std::size_t t = start; t < start + size; ++t) {
      const unsigned int* corners = &triangles[3 * t];
      degenerate[t] =
          corners[0] == corners[1] || corners[1] == corners[2] || corners[2] == corners[0];
      names[t] = turnFromSmallest(corners);
    }
    return std::size_t{0};
  });
  return firstEqualKeys(std::as_bytes(std::span(names)), degenerate);
}

// The triangles t that keep(t), in order.
template <class Keep>
BigArray<unsigned int> keptTriangles(std::span<const unsigned int> triangles, std::size_t kept,
                                     const Keep& keep) {
  BigArray<unsigned int> result = filledBigArray(3 * kept, 0U);
  std::size_t next = 0;
  for (std::size_t t = 0; t < triangles.size() / 3; ++t) {
    if (!keep(t)) continue;
    std::copy_n(&triangles[3 * t], 3, &result[next]);
    next += 3;
  }
  assert(next == result.size() && "as many triangles kept as counted");
  return result;
}

// Above this many corners the welded mesh first goes through the sloppy
// simplifier down to it: meshopt_simplify then works on some 50 thousand
// triangles instead of millions (about 60 ms instead of 450 ms for a million).
constexpr std::size_t prepassIndices = 3 * 50000;

// The vertices that triangles use, renumbered in their order, for
// meshopt_simplify: its every pass costs time in the number of vertices it is
// given, used or not. The first vertex with the smallest and the first with
// the largest coordinate along each axis stay too, used or not, so that the
// simplifier scales the positions exactly as it would with all of them (the
// result is then the same).
struct CompactMesh {
  std::vector<Point3> positions;
  std::vector<unsigned int> triangles;       // indices into positions
  std::vector<unsigned int> originalVertex;  // index each position had
};

CompactMesh compacted(std::span<const unsigned int> triangles, std::span<const Point3> positions) {
  BigArray<unsigned int> newIndex = filledBigArray(positions.size(), noItem);
  for (unsigned int index : triangles) newIndex[index] = 0;
  std::array<std::size_t, 6> extremes{};  // lowest x, y, z, then highest
  for (std::size_t v = 1; v < positions.size(); ++v) {
    const Point3& p = positions[v];
    if (p.x < positions[extremes[0]].x) extremes[0] = v;
    if (p.y < positions[extremes[1]].y) extremes[1] = v;
    if (p.z < positions[extremes[2]].z) extremes[2] = v;
    if (p.x > positions[extremes[3]].x) extremes[3] = v;
    if (p.y > positions[extremes[4]].y) extremes[4] = v;
    if (p.z > positions[extremes[5]].z) extremes[5] = v;
  }
  for (std::size_t v : extremes) newIndex[v] = 0;
  CompactMesh compact;
  for (std::size_t v = 0; v < positions.size(); ++v) {
    if (newIndex[v] == noItem) continue;
    newIndex[v] = static_cast<unsigned int>(compact.positions.size());
    compact.positions.push_back(positions[v]);
    compact.originalVertex.push_back(static_cast<unsigned int>(v));
  }
  compact.triangles.resize(triangles.size());
  for (std::size_t i = 0; i < triangles.size(); ++i) compact.triangles[i] = newIndex[triangles[i]];
  return compact;
}

// meshopt_simplify looks through the edges of a vertex for each edge it
// handles there, so its time grows with the square of how many triangles
// share a vertex: a fan of 50 thousand triangles round one vertex takes some
// 0.4 s, a spine shared by 150 thousand pages 15 s. It is given a mesh only
// when the sum over its vertices of (triangles at the vertex) squared stays
// within this many times its triangle count (some 18 on an even surface),
// plus an allowance that costs a few milliseconds; otherwise the sloppy
// simplifier, whose time is linear, does the work.
constexpr std::uint64_t sharingPerTriangle = 256;
constexpr std::uint64_t sharingAllowance = std::uint64_t{1} << 22;

bool simplifierTimeIsBounded(std::span<const unsigned int> triangles, std::size_t vertexCount) {
  BigArray<std::uint32_t> sharing = filledBigArray<std::uint32_t>(vertexCount, 0);
  for (unsigned int index : triangles) ++sharing[index];
  std::uint64_t sum = 0;
  for (std::uint64_t s : sharing) sum += s * s;
  return sum <= sharingPerTriangle * (triangles.size() / 3) + sharingAllowance;
}

// How many triangles have their corners in three different cells of the
// sloppy simplifier's coarsest grid: the box round the positions cut in two
// along each axis at half its longest side from its low corner. Where more
// than it is asked to keep do (a soup of random triangles), its search finds
// nothing, after passes over the whole mesh.
std::size_t trianglesAcrossTheGrid(std::span<const unsigned int> triangles,
                                   std::span<const Point3> positions) {
  const BoundingBox box = boundingBox(positions);
  const Point3 low = box.smallest;
  const Point3 high = box.largest;
  const double extent =
      std::max({double{high.x} - low.x, double{high.y} - low.y, double{high.z} - low.z});
  const double scale = extent == 0.0 ? 0.0 : 1.0 / extent;
  auto cell = [&](unsigned int vertex) {
    const Point3& p = positions[vertex];
    const auto half = [&](float value, float lowest) {
      return (double{value} - lowest) * scale >= 0.5 ? 1U : 0U;
    };
    return half(p.x, low.x) | half(p.y, low.y) << 1U | half(p.z, low.z) << 2U;
  };
  return forEachVertexPiece(triangles.size() / 3, [&](std::size_t start, std::size_t count) {
    std::size_t across = 0;
    for (std::size_t t = start; t < start + count; ++t) {
      const unsigned int a = cell(triangles[3 * t]);
      const unsigned int b = cell(triangles[3 * t + 1]);
      const unsigned int c = cell(triangles[3 * t + 2]);
      across += a != b && b != c && c != a;
    }
    return across;
  });
}

// Triangles of the welded mesh simplified to at most maxTriangles; empty when
// it has no triangle that is not degenerate, or when neither simplifier
// reaches the target with at least one triangle.
MeshProxy simplifiedProxy(const FullMesh& mesh, std::size_t maxTriangles,
                          ProxyPositions positions) {
  const std::size_t targetIndices = 3 * maxTriangles;
  WeldedMesh welded = weld(mesh, positions);
  auto proxyOf = [&](std::span<const unsigned int> kept, ProxyMethod method) {
    MeshProxy proxy;
    proxy.method = method;
    proxy.corners.resize(kept.size());
    for (std::size_t i = 0; i < kept.size(); ++i) proxy.corners[i] = welded.fullMeshVertex[kept[i]];
    return proxy;
  };
  // Repeats add nothing to the picture, and one triangle repeated thousands
  // of times makes meshopt_simplify take time that grows with the square of
  // the repeats: they go. Degenerate triangles stay (models have them and
  // meshoptimizer handles them), unless the mesh's other triangles fit in the
  // proxy: they are then the proxy.
  const BigArray<std::uint32_t> firstRepeat = firstRepeats(welded.triangles);
  const std::size_t distinct = countFirsts(firstRepeat);
  if (distinct == 0) return {};
  if (distinct <= maxTriangles) {
    return proxyOf(keptTriangles(welded.triangles, distinct,
                                 [&](std::size_t t) { return firstRepeat[t] == t; }),
                   ProxyMethod::Distinct);
  }
  const std::size_t degenerate = std::count(firstRepeat.begin(), firstRepeat.end(), noItem);
  BigArray<unsigned int> source =
      distinct + degenerate == welded.triangles.size() / 3
          ? std::move(welded.triangles)
          : keptTriangles(welded.triangles, distinct + degenerate, [&](std::size_t t) {
              return firstRepeat[t] == t || firstRepeat[t] == noItem;
            });
  BigArray<unsigned int> kept = filledBigArray(source.size(), 0U);
  // The sloppy simplifier to the target on `triangles` of `points`, whose
  // vertices are welded vertices originalVertex[i] (empty: the same).
  auto sloppyProxy = [&](std::span<const unsigned int> triangles, std::span<const Point3> points,
                         std::span<const unsigned int> originalVertex) {
    const std::size_t count = meshopt_simplifySloppy(
        kept.data(), triangles.data(), triangles.size(), &points.front().x, points.size(),
        sizeof(Point3), targetIndices, unboundedError, nullptr);
    if (count == 0 || count > targetIndices) return MeshProxy{};
    if (!originalVertex.empty()) {
      for (std::size_t i = 0; i < count; ++i) kept[i] = originalVertex[kept[i]];
    }
    return proxyOf(std::span(kept).first(count), ProxyMethod::Sloppy);
  };
  // Many triangles at a vertex (a fan, a spine of pages): straight to the
  // sloppy simplifier, as meshopt_simplify would be passed over after the
  // sloppy pass below anyway.
  if (!simplifierTimeIsBounded(source, welded.positions.size())) {
    return sloppyProxy(source, welded.positions, {});
  }
  if (source.size() > prepassIndices) {
    // Most triangles span the whole mesh (a soup of random triangles): the
    // sloppy pass would find nothing, and neither simplifier can then do
    // better than a sample (meshopt_simplify would take over a microsecond a
    // triangle).
    if (trianglesAcrossTheGrid(source, welded.positions) > prepassIndices / 3) {
      return proxyOf(evenSample(source, maxTriangles), ProxyMethod::Sampled);
    }
    const std::size_t count = meshopt_simplifySloppy(
        kept.data(), source.data(), source.size(), &welded.positions.front().x,
        welded.positions.size(), sizeof(Point3), prepassIndices, unboundedError, nullptr);
    if (count == 0 || count > prepassIndices) {
      return proxyOf(evenSample(source, maxTriangles), ProxyMethod::Sampled);
    }
    source.assign(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(count));
    // It may go below the target.
    if (source.size() <= targetIndices) return proxyOf(source, ProxyMethod::Sloppy);
  }
  const CompactMesh compact = compacted(source, welded.positions);
  if (!simplifierTimeIsBounded(compact.triangles, compact.positions.size())) {
    return sloppyProxy(compact.triangles, compact.positions, compact.originalVertex);
  }
  const std::size_t count = meshopt_simplify(
      kept.data(), compact.triangles.data(), compact.triangles.size(), &compact.positions.front().x,
      compact.positions.size(), sizeof(Point3), targetIndices, unboundedError, 0, nullptr);
  if (count > 0 && count <= targetIndices) {
    for (std::size_t i = 0; i < count; ++i) kept[i] = compact.originalVertex[kept[i]];
    return proxyOf(std::span(kept).first(count), ProxyMethod::Simplified);
  }
  // Where meshopt_simplify stops above the target, the sloppy simplifier works
  // on all the welded vertices, as it always has: it may pick a vertex that no
  // triangle uses to stand for its cell.
  return sloppyProxy(source, welded.positions, {});
}
#endif

}  // namespace

MeshProxy sampleMeshProxy(const FullMesh& mesh, std::size_t maxTriangles) {
  assert(maxTriangles > 0 && "a proxy has room for at least one triangle");
  MeshProxy proxy;
  proxy.method =
      mesh.triangles.size() / 3 <= maxTriangles ? ProxyMethod::Whole : ProxyMethod::Sampled;
  proxy.corners = evenSample(mesh.triangles, maxTriangles);
  return proxy;
}

MeshProxy buildMeshProxy(const FullMesh& mesh, std::size_t maxTriangles,
                         [[maybe_unused]] ProxyPositions positions) {
  assert(maxTriangles > 0 && "a proxy has room for at least one triangle");
  assert(mesh.triangles.size() % 3 == 0 && "three indices a triangle");
  assert(std::all_of(mesh.triangles.begin(), mesh.triangles.end(),
                     [&](std::uint32_t i) { return i < mesh.positions.size(); }) &&
         "every triangle index names a position");
  if (mesh.triangles.size() / 3 <= maxTriangles) return sampleMeshProxy(mesh, maxTriangles);
#ifdef FFD_HAVE_MESHOPTIMIZER
  // The simplifiers measure distances; an infinity or NaN would make them meaningless.
  if (allFinite(mesh.positions)) {
    MeshProxy proxy = simplifiedProxy(mesh, maxTriangles, positions);
    if (!proxy.corners.empty()) return proxy;
  }
#endif
  return sampleMeshProxy(mesh, maxTriangles);
}
