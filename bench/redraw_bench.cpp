// Speed of the full redraw: a mesh of 1666 triangles and the full control
// lattice (style 3, 144 lines) in the oblique view, drawn through a Screen on
// the in-memory backend. Every command that changes the scene ends in one.
// And the whole F command on that scene: the deformation of 4998 vertices, the
// progress counter written for each and the redraw, with the program's
// deferred text painting and with glyphs painted as they are written.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "deform/control_grid.h"
#include "screen/memory_backend.h"
#include "screen/screen.h"
#include "shell/editing_commands.h"
#include "shell/modeller_state.h"
#include "shell/redraw.h"
#include "support/raw_text.h"
#include "view/scene_drawing.h"
#include "view/view.h"

namespace {

// A state with the start-up view, a full mesh of small triangles scattered over
// the window and a lattice spread over a box, Patch mode on patch 1.
std::unique_ptr<ModellerState> fullScene() {
  auto state = std::make_unique<ModellerState>();
  View& view = state->view;
  setWorldLimits(view, -1.0F, -1.0F, 1.0F, 1.0F);
  setViewAngles(view, 0.4F, 0.4F, 0.0F);
  setViewport(view, 0, 0, 479, 479);
  std::vector<Point3> corners;
  for (int t = 1; t <= 1666; ++t) {
    const double a = t * 0.0377;
    const float cx = static_cast<float>(0.7 * std::cos(a)),
                cy = static_cast<float>(0.7 * std::sin(a * 1.3));
    const float cz = static_cast<float>(0.5 * std::sin(a * 0.7));
    corners.push_back(Point3{cx, cy, cz});
    corners.push_back(Point3{cx + 0.05F, cy, cz + 0.02F});
    corners.push_back(Point3{cx, cy + 0.05F, cz - 0.02F});
  }
  state->mesh.geometry = cornerSoup(corners);
  state->mesh.proxy.corners = state->mesh.geometry.triangles;
  for (int p = 0; p <= 3; ++p) {
    for (int r = 0; r <= 3; ++r) {
      for (int c = 0; c <= 3; ++c) {
        node(state->grid, c, r, p) = Point3{-0.6F + 0.4F * c, -0.6F + 0.4F * p, -0.6F + 0.4F * r};
      }
    }
  }
  state->gridStyle = 3;
  state->editMode = EditMode::Patch;
  state->selectedPatch = 1;
  return state;
}

void BM_RedrawScene(benchmark::State& bench) {
  MemoryBackend backend({});
  Screen screen(backend);
  screen.setGraphicsMode();
  const std::unique_ptr<ModellerState> state = fullScene();
  applyView(state->view, screen);
  const Scene scene = sceneOf(*state);
  for (auto _ : bench) {
    redrawScene(screen, scene, 3);
    benchmark::DoNotOptimize(screen.frame().pixels.data());
  }
  bench.SetItemsProcessed(bench.iterations() * (3 * 1666 + 144 + 3));  // lines a redraw
}
BENCHMARK(BM_RedrawScene);

// Each iteration deforms a fresh copy of the mesh (the copy, 60 kB, is timed too).
void deformCommandBenchmark(benchmark::State& bench, TextPainting painting) {
  MemoryBackend backend({});
  Screen screen(backend, painting);
  screen.setGraphicsMode();
  const std::unique_ptr<ModellerState> state = fullScene();
  state->grid.gridScale = {1.0F, 1.0F, 1.0F};
  state->grid.frozenGridScale = {1.0F, 1.0F, 1.0F};
  applyView(state->view, screen);
  const std::vector<Point3> original = state->mesh.geometry.positions;
  for (auto _ : bench) {
    std::copy(original.begin(), original.end(), state->mesh.geometry.positions.begin());
    deformMeshCommand(*state, screen);
    benchmark::DoNotOptimize(screen.frame().pixels.data());
  }
  if (backend.progressCount() != static_cast<int>(bench.iterations()) * 3 * 1666) {
    bench.SkipWithError("not every vertex was inside the deformation box");
  }
}

void BM_DeformCommand(benchmark::State& bench) {
  deformCommandBenchmark(bench, TextPainting::Deferred);
}
BENCHMARK(BM_DeformCommand)->Unit(benchmark::kMicrosecond);

void BM_DeformCommandImmediateText(benchmark::State& bench) {
  deformCommandBenchmark(bench, TextPainting::Immediate);
}
BENCHMARK(BM_DeformCommandImmediateText)->Unit(benchmark::kMicrosecond);

void BM_ProjectPoint(benchmark::State& bench) {
  View view;
  setViewAngles(view, 0.4F, 0.4F, 0.0F);
  Point3 p{0.3F, -0.2F, 0.7F};
  for (auto _ : bench) {
    benchmark::DoNotOptimize(p);
    Point3 q = projectPoint(view, p);
    benchmark::DoNotOptimize(q);
  }
}
BENCHMARK(BM_ProjectPoint);

}  // namespace
