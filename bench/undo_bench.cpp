// Benchmarks of the undo history on big meshes, through the command loop as
// the keys reach it: the memory the history holds after 20 F on a mesh of
// 1 million triangles (the RAW soup of 3 million vertices and the model of
// 500 000 shared vertices) and on 20 million vertices, beside the bound; and
// the time of an undo and a redo of F beside the time of F itself (each the
// whole command with its redraw), and of F run without the history.
#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "deform/control_grid.h"
#include "geometry/bounding_box.h"
#include "geometry/mesh_proxy.h"
#include "screen/memory_backend.h"
#include "screen/screen.h"
#include "shell/command_loop.h"
#include "shell/editing_commands.h"
#include "shell/modeller_state.h"
#include "shell/session_keys.h"
#include "shell/undo_history.h"
#include "support/generated_mesh.h"

namespace {

// The mesh cases: 0 the 1M-triangle RAW soup, 1 the 1M-triangle model, 2 the
// 20M-vertex soup.
FullMesh meshOfCase(std::int64_t which) {
  if (which == 1) return generatedTorus(1000, 500);
  if (which == 2) return soupOf(generatedTorus(2000, 1667));
  return soupOf(generatedTorus(1000, 500));
}

// A state holding the mesh, drawn through a sampled proxy, with a bent grid.
std::unique_ptr<ModellerState> stateWith(FullMesh mesh) {
  auto modeller = std::make_unique<ModellerState>(createModellerState());
  modeller->mesh.proxy = sampleMeshProxy(mesh, maxDrawnTriangles);
  modeller->mesh.geometry = std::move(mesh);
  modeller->mesh.counting = MeshCounting::Once;
  modeller->meshCentre = boundingBoxCentre(modeller->mesh.geometry.positions);
  modeller->grid.gridScale = {1, 1, 1};
  modeller->grid.frozenGridScale = {1, 1, 1};
  buildGrid(modeller->grid, modeller->meshCentre);
  translateNode(modeller->grid, 1, 2, 1, 'X', 0.05F);
  return modeller;
}

// Runs `script` through the command loop until its keys run out; its time in ms.
double runKeys(ModellerState& modeller, const std::string& script) {
  MemoryBackend backend(keyPresses(script));
  Screen screen(backend);
  screen.setGraphicsMode();
  const auto start = std::chrono::steady_clock::now();
  try {
    runCommandLoop(modeller, screen);
  } catch (const InputEnded&) {
    // the keys ran out
  }
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

std::size_t residentBytes() {
  std::ifstream status("/proc/self/status");
  std::string name;
  while (status >> name) {
    std::size_t kilobytes = 0;
    if (name == "VmRSS:" && status >> kilobytes) return kilobytes * 1024;
    status.ignore(1 << 20, '\n');
  }
  return 0;
}

// 20 F in a row: what the history holds (its own count and the process's
// resident memory added), how many steps it kept, beside the positions' bytes.
void undoMemoryOfTwentyDeforms(benchmark::State& state) {
  double historyMB = 0.0;
  double residentMB = 0.0;
  double kept = 0.0;
  double positionsMB = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    auto modeller = stateWith(meshOfCase(state.range(0)));
    positionsMB =
        static_cast<double>(modeller->mesh.geometry.positions.size() * sizeof(Point3)) / 1e6;
    const std::size_t before = residentBytes();
    state.ResumeTiming();
    runKeys(*modeller, repeated(deform(), 20));
    state.PauseTiming();
    historyMB = static_cast<double>(modeller->undo.bytes) / 1e6;
    residentMB = static_cast<double>(residentBytes() - before) / 1e6;
    kept = static_cast<double>(modeller->undo.done.size());
    modeller.reset();
    state.ResumeTiming();
  }
  state.counters["history_MB"] = historyMB;
  state.counters["resident_added_MB"] = residentMB;
  state.counters["steps_kept"] = kept;
  state.counters["positions_MB"] = positionsMB;
  state.counters["bound_MB"] = static_cast<double>(maxUndoBytes) / 1e6;
}
BENCHMARK(undoMemoryOfTwentyDeforms)
    ->ArgName("mesh")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

// F, its undo and its redo through the command loop (each with its redraw),
// and F without the history (the command alone), in ms, measured in one run.
void undoOfDeformBesideDeform(benchmark::State& state) {
  auto modeller = stateWith(meshOfCase(state.range(0)));
  double deformMs = 0.0;
  double undoMs = 0.0;
  double redoMs = 0.0;
  double bareMs = 0.0;
  MemoryBackend backend({});
  Screen screen(backend);
  screen.setGraphicsMode();
  for (auto _ : state) {
    deformMs += runKeys(*modeller, deform());
    undoMs += runKeys(*modeller, undo());
    redoMs += runKeys(*modeller, redo());
    undoMs += runKeys(*modeller, undo());
    const auto start = std::chrono::steady_clock::now();
    deformMeshCommand(*modeller, screen);
    bareMs +=
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["F_ms"] = deformMs / n;
  state.counters["undo_ms"] = undoMs / (2 * n);
  state.counters["redo_ms"] = redoMs / n;
  state.counters["F_without_history_ms"] = bareMs / n;
}
BENCHMARK(undoOfDeformBesideDeform)
    ->ArgName("mesh")
    ->Arg(0)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

}  // namespace
