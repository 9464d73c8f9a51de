// Benchmarks of the mesh deformation: a mesh of 1666 triangles (4998
// vertices, all inside the box) through a grid with moved nodes, by the fast
// deformation on each kernel and by the reference evaluation that calls
// bernstein3 for each of the 64 weights. Items are vertices, so the rate reads as time per vertex.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#if defined(FFD_PARALLEL)
#include <tbb/global_control.h>
#endif

#include "deform/control_grid.h"
#include "deform/ffd.h"
#include "geometry/object_transform.h"
#include "reference/deformation_reference.h"

namespace {

struct DeformScene {
  ControlGrid grid;
  std::vector<Point3> mesh = std::vector<Point3>(4998);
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
  for (Point3& p : scene.mesh) p = {inBox(random), inBox(random), inBox(random)};
  return scene;
}

// Each iteration deforms a fresh copy of the mesh (the copy, 60 kB, is timed
// too and costs a few microseconds of the whole).
template <class Deform>
void deformBenchmark(benchmark::State& state, const Deform& deform) {
  const DeformScene scene = editedScene();
  const std::function<void(std::size_t)> noProgress = [](std::size_t) {};
  std::vector<Point3> mesh = scene.mesh;
  for (auto _ : state) {
    std::copy(scene.mesh.begin(), scene.mesh.end(), mesh.begin());
    deform(scene.grid, mesh, noProgress);
    benchmark::DoNotOptimize(mesh.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 4998);
  state.counters["time_per_vertex"] = benchmark::Counter(
      4998.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The fast deformation on one kernel; a kernel this processor lacks is
// reported as skipped.
void BM_DeformMesh(benchmark::State& state, DeformPath path) {
  if (!deformPathAvailable(path)) {
    state.SkipWithError("this processor or build lacks the kernel");
    return;
  }
  deformBenchmark(state,
                  [path](const ControlGrid& grid, std::vector<Point3>& mesh, const auto& progress) {
                    deformVerticesWithinRange(grid, Point3{}, mesh, progress, path);
                  });
}

// The same 4998 vertices through deformVertices, which calls no progress
// callback: the kernel's own cost, beside BM_DeformMesh's 4998 calls of the
// progress function.
void BM_DeformVertices(benchmark::State& state, DeformPath path) {
  if (!deformPathAvailable(path)) {
    state.SkipWithError("this processor or build lacks the kernel");
    return;
  }
  const DeformScene scene = editedScene();
  const std::vector<Point3> original = scene.mesh;
  std::vector<Point3> vertices = original;
  for (auto _ : state) {
    std::copy(original.begin(), original.end(), vertices.begin());
    benchmark::DoNotOptimize(deformVertices(scene.grid, Point3{}, vertices, path));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 4998);
  state.counters["time_per_vertex"] = benchmark::Counter(
      4998.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_DeformMeshStraightforward(benchmark::State& state) {
  deformBenchmark(state,
                  [](const ControlGrid& grid, std::vector<Point3>& mesh, const auto& progress) {
                    deformVerticesStraightforward(grid, Point3{}, mesh, progress);
                  });
}

// 2^20 vertices, seeded, inside the deformation box of editedScene's grid.
std::vector<Point3> millionVertices() {
  std::mt19937 random(1048576);
  std::uniform_real_distribution<float> inBox(-1.0F, 1.0F);
  std::vector<Point3> vertices(std::size_t{1} << 20);
  for (Point3& v : vertices) v = {inBox(random), inBox(random), inBox(random)};
  return vertices;
}

// Work on a million-vertex array on all cores (argument 0) or on the given
// number of threads; the copy of the array before each iteration is not timed.
template <class Work>
void millionBenchmark(benchmark::State& state, const Work& work) {
  const std::vector<Point3> original = millionVertices();
  std::vector<Point3> vertices = original;
#if defined(FFD_PARALLEL)
  const std::size_t threads =
      state.range(0) == 0
          ? tbb::global_control::active_value(tbb::global_control::max_allowed_parallelism)
          : static_cast<std::size_t>(state.range(0));
  const tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
#else
  if (state.range(0) != 1) {
    state.SkipWithError("this build runs on one thread");
    return;
  }
#endif
  for (auto _ : state) {
    state.PauseTiming();
    vertices = original;
    state.ResumeTiming();
    work(vertices);
    benchmark::DoNotOptimize(vertices.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(original.size()));
}

// F on a full mesh of 2^20 vertices: deformVertices on the fastest kernel.
void BM_DeformMillionVertices(benchmark::State& state) {
  const DeformScene scene = editedScene();
  millionBenchmark(state, [&scene](std::vector<Point3>& vertices) {
    benchmark::DoNotOptimize(deformVertices(scene.grid, Point3{}, vertices));
  });
}

// An object rotation about all three axes, a scaling and a translation of 2^20 vertices.
void BM_ObjectTransformMillionVertices(benchmark::State& state) {
  const ObjectTransform record{{10.0F, 20.0F, 30.0F}, {1.5F, 1.0F, 0.5F}, {0.25F, 0.0F, -1.0F}};
  millionBenchmark(
      state, [&record](std::vector<Point3>& vertices) { applyObjectTransform(record, vertices); });
}

}  // namespace

BENCHMARK(BM_DeformMillionVertices)
    ->ArgName("threads")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_ObjectTransformMillionVertices)
    ->ArgName("threads")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_DeformMesh, AVX512, DeformPath::Avx512)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_DeformMesh, AVX2, DeformPath::Avx2)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_DeformMesh, SSE2, DeformPath::Sse2)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_DeformMesh, portable, DeformPath::Portable)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_DeformVertices, AVX512, DeformPath::Avx512)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_DeformVertices, AVX2, DeformPath::Avx2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DeformMeshStraightforward)->Unit(benchmark::kMicrosecond);
