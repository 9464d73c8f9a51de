// Benchmarks of the proxy of a big mesh: meshoptimizer's simplification down
// to 1666 triangles of a generated torus, as an imported model holds it
// (shared vertices) and as a RAW file holds it (a soup). Items are triangles
// of the full mesh.
#include <benchmark/benchmark.h>

#include "geometry/mesh_proxy.h"
#include "support/generated_mesh.h"

namespace {

// Torus sizes of about 100 thousand and 1 million triangles.
FullMesh torusOfAbout(std::int64_t triangles) {
  return triangles >= 1000000 ? generatedTorus(1000, 500) : generatedTorus(320, 160);
}

void proxyOfModel(benchmark::State& state) {
  const FullMesh mesh = torusOfAbout(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(buildMeshProxy(mesh, 1666));
  state.SetItemsProcessed(state.iterations() *
                          static_cast<std::int64_t>(mesh.triangles.size() / 3));
}
BENCHMARK(proxyOfModel)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void proxyOfRawSoup(benchmark::State& state) {
  const FullMesh mesh = soupOf(torusOfAbout(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(buildMeshProxy(mesh, 1666));
  state.SetItemsProcessed(state.iterations() *
                          static_cast<std::int64_t>(mesh.triangles.size() / 3));
}
BENCHMARK(proxyOfRawSoup)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
