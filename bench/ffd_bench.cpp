// Benchmarks of the mesh deformation: the full mesh of 1666 triangles (4998
// vertices, all inside the box) through a grid with moved nodes, by the fast
// deformation on each kernel and by the reference evaluation that calls
// bernstein3 for each of the 64 weights. Items are vertices, so the rate reads as time per vertex.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>

#include "deform/control_grid.h"
#include "deform/ffd.h"

namespace {

struct DeformScene {
  ControlGrid grid;
  Mesh mesh{};
};

// Unit grid around the origin with some nodes and one patch moved; the mesh
// vertices are seeded and lie inside the deformation box from -1 to 1.
DeformScene editedScene() {
  DeformScene scene;
  scene.grid.gridScale = {1.0F, 1.0F, 1.0F};
  scene.grid.frozenGridScale = {1.0F, 1.0F, 1.0F};
  buildGrid(scene.grid, Point3{});
  translateNode(scene.grid, 3, 3, 3, 'X', 0.5F);
  translateNode(scene.grid, 1, 2, 1, 'Y', -0.25F);
  translateNode(scene.grid, 2, 1, 2, 'Z', 0.4F);
  rotateNode(scene.grid, 0, 3, 2, 'Y', 30.0F);
  scalePatch(scene.grid, 1, 'X', 1.3F);
  std::mt19937 random(1666);
  std::uniform_real_distribution<float> inBox(-1.0F, 1.0F);
  for (int n = 1; n <= 3 * maxTriangles; ++n) {
    scene.mesh[static_cast<std::size_t>(n)] = {inBox(random), inBox(random), inBox(random)};
  }
  return scene;
}

// Each iteration deforms a fresh copy of the mesh (the copy, 60 kB, is timed
// too and costs a few microseconds of the whole).
template <class Deform>
void deformBenchmark(benchmark::State& state, const Deform& deform) {
  const DeformScene scene = editedScene();
  const std::function<void(std::int16_t)> noProgress = [](std::int16_t) {};
  Mesh mesh{};
  for (auto _ : state) {
    mesh = scene.mesh;
    deform(scene.grid, mesh, noProgress);
    benchmark::DoNotOptimize(mesh.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 3 * maxTriangles);
  state.counters["time_per_vertex"] =
      benchmark::Counter(3.0 * maxTriangles, benchmark::Counter::kIsIterationInvariantRate |
                                                 benchmark::Counter::kInvert);
}

// The fast deformation on one kernel; a kernel this processor lacks is
// reported as skipped.
void BM_DeformMesh(benchmark::State& state, DeformPath path) {
  if (!deformPathAvailable(path)) {
    state.SkipWithError("this processor or build lacks the kernel");
    return;
  }
  deformBenchmark(state, [path](const ControlGrid& grid, Mesh& mesh, const auto& progress) {
    deformMesh(grid, Point3{}, mesh, maxTriangles, progress, path);
  });
}

void BM_DeformMeshStraightforward(benchmark::State& state) {
  deformBenchmark(state, [](const ControlGrid& grid, Mesh& mesh, const auto& progress) {
    deformMeshStraightforward(grid, Point3{}, mesh, maxTriangles, progress);
  });
}

}  // namespace

BENCHMARK_CAPTURE(BM_DeformMesh, AVX512, DeformPath::Avx512)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_DeformMesh, AVX2, DeformPath::Avx2)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_DeformMesh, SSE2, DeformPath::Sse2)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_DeformMesh, portable, DeformPath::Portable)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DeformMeshStraightforward)->Unit(benchmark::kMicrosecond);
