// Benchmarks of the proxy of a big mesh: simplification down to 1666
// triangles of a generated torus, as an imported model holds it (shared
// vertices) and as a RAW file holds it (a soup), and of the shapes that are
// hard on a simplifier (one triangle repeated, every corner at one point,
// zero-area triangles, a fan, a soup of random triangles, long slivers, one
// edge shared by every triangle), at 250 thousand and 1 million triangles so
// that the growth shows. Items are triangles of the full mesh.
#include <benchmark/benchmark.h>

#include "geometry/mesh_proxy.h"
#include "support/generated_mesh.h"

namespace {

// Torus sizes of about 100 thousand and 1 million triangles.
FullMesh torusOfAbout(std::int64_t triangles) {
  return triangles >= 1000000 ? generatedTorus(1000, 500) : generatedTorus(320, 160);
}

void measureProxy(benchmark::State& state, const FullMesh& mesh) {
  for (auto _ : state) benchmark::DoNotOptimize(buildMeshProxy(mesh, 1666));
  state.SetItemsProcessed(state.iterations() *
                          static_cast<std::int64_t>(mesh.triangles.size() / 3));
}

void proxyOfModel(benchmark::State& state) { measureProxy(state, torusOfAbout(state.range(0))); }
BENCHMARK(proxyOfModel)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void proxyOfRawSoup(benchmark::State& state) {
  measureProxy(state, soupOf(torusOfAbout(state.range(0))));
}
BENCHMARK(proxyOfRawSoup)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

template <FullMesh (*shape)(std::uint32_t)>
void proxyOfShape(benchmark::State& state) {
  measureProxy(state, shape(static_cast<std::uint32_t>(state.range(0))));
}
FullMesh flatShape(std::uint32_t count) { return flatTriangles(count); }
FullMesh randomShape(std::uint32_t count) { return randomSoup(count); }
FullMesh spineShape(std::uint32_t count) { return books(1, count); }

#define FFD_PROXY_SHAPE(name, shape)      \
  BENCHMARK_TEMPLATE(proxyOfShape, shape) \
      ->Name(name)                        \
      ->Arg(250000)                       \
      ->Arg(1000000)                      \
      ->Unit(benchmark::kMillisecond)
FFD_PROXY_SHAPE("proxyOfRepeatedTriangle", repeatedTriangle);
FFD_PROXY_SHAPE("proxyOfPointTriangles", pointTriangles);
FFD_PROXY_SHAPE("proxyOfFlatTriangles", flatShape);
FFD_PROXY_SHAPE("proxyOfFan", fan);
FFD_PROXY_SHAPE("proxyOfRandomSoup", randomShape);
FFD_PROXY_SHAPE("proxyOfSlivers", slivers);
FFD_PROXY_SHAPE("proxyOfSharedEdge", spineShape);

}  // namespace
