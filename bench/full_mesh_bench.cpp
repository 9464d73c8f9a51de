// Benchmarks of big meshes as the user meets them: the load of a model of
// about 100 thousand and 1 million triangles (a GLB of a generated torus:
// import in the child process, fit, bounding box, proxy), the load of the
// same mesh as a RAW file (read, proxy), and the whole F command on the full
// mesh (the deformation of every vertex, the copy kept for the overflow undo,
// the finiteness check, the proxy refresh and the redraw), and the stages of
// a load on their own. Items are triangles.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <string>

#include "deform/control_grid.h"
#include "meshio/model_import.h"
#include "meshio/model_save.h"
#include "meshio/raw_format.h"
#include "meshio/text_file.h"
#include "screen/memory_backend.h"
#include "screen/screen.h"
#include "shell/editing_commands.h"
#include "shell/modeller_state.h"
#include "shell/raw_commands.h"
#include "support/generated_mesh.h"

namespace {

FullMesh torusOfAbout(std::int64_t triangles) {
  return triangles >= 1000000 ? generatedTorus(1000, 500) : generatedTorus(320, 160);
}

// The torus written once a size and format into the temporary folder.
std::string meshFile(std::int64_t triangles, const std::string& extension) {
  static std::map<std::string, std::string> written;
  const std::string key = std::to_string(triangles) + extension;
  if (const auto found = written.find(key); found != written.end()) return found->second;
  const std::string path =
      (std::filesystem::temp_directory_path() / ("ffd-bench-torus-" + key)).string();
  const FullMesh torus = torusOfAbout(triangles);
  if (extension == ".raw") {
    std::vector<Point3> corners;
    for (std::uint32_t index : torus.triangles) corners.push_back(torus.positions[index]);
    SystemFileCalls calls;
    TextFileWriter file(calls);
    if (!file.openTextFile(path).empty()) return "";
    file.writeItem(rawTrianglesText(corners), false);
    if (!file.closeTextFile().empty()) return "";
  } else if (!saveModel(path, torus, ModelScene{}).empty()) {
    return "";
  }
  written[key] = path;
  return path;
}

void loadMesh(benchmark::State& state, const std::string& extension) {
  const std::string path = meshFile(state.range(0), extension);
  if (path.empty()) {
    state.SkipWithError("the mesh file could not be written");
    return;
  }
  std::size_t triangles = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto modeller = std::make_unique<ModellerState>(createModellerState());
    MemoryBackend backend({});
    Screen screen(backend);
    screen.setGraphicsMode();
    SystemFileCalls files;
    state.ResumeTiming();
    const MeshLoad load = loadMeshFile(*modeller, screen, path, files, meshLoadLimits());
    if (!load.failure.empty()) {
      state.SkipWithError(load.failure.c_str());
      return;
    }
    triangles = modeller->fullMesh.full.triangles.size() / 3;
    state.PauseTiming();
    modeller.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(triangles));
}

void loadModelGlb(benchmark::State& state) { loadMesh(state, ".glb"); }
BENCHMARK(loadModelGlb)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

void loadRawText(benchmark::State& state) { loadMesh(state, ".raw"); }
BENCHMARK(loadRawText)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The stages of a load, each on its own (the proxy's are proxyOfModel and
// proxyOfRawSoup in mesh_proxy_bench.cpp): the RAW file read into its
// vertex list, in pieces on all cores and item by item on one, and the
// model import (the child's Assimp reading and transfer, the check, the fit).
void loadStageRawRead(benchmark::State& state, RawTextReading reading) {
  const std::string path = meshFile(state.range(0), ".raw");
  std::size_t vertices = 0;
  for (auto _ : state) {
    SystemFileCalls calls;
    TextFileReader file(calls);
    if (!file.openTextFile(path).empty()) {
      state.SkipWithError("the mesh file could not be opened");
      return;
    }
    const RawVerticesRead read = readRawVertices(file, meshLoadLimits().maxVertices, reading);
    if (read.failure != RawReadFailure::None) {
      state.SkipWithError("the mesh file does not read");
      return;
    }
    vertices = read.vertexCount;
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(vertices / 3));
}
BENCHMARK_CAPTURE(loadStageRawRead, pieces, RawTextReading::Pieces)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(loadStageRawRead, itemByItem, RawTextReading::ItemByItem)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void loadStageModelImport(benchmark::State& state) {
  const std::string path = meshFile(state.range(0), ".glb");
  std::size_t triangles = 0;
  for (auto _ : state) {
    const ModelImport imported = importModel(path, meshLoadLimits());
    if (!imported.failure.empty()) {
      state.SkipWithError(imported.failure.c_str());
      return;
    }
    triangles = imported.mesh.triangles.size() / 3;
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(triangles));
}
BENCHMARK(loadStageModelImport)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

// F on the full mesh loaded from the GLB, grid scaled to the box and one node moved.
void deformFullMesh(benchmark::State& state) {
  const std::string path = meshFile(state.range(0), ".glb");
  auto modeller = std::make_unique<ModellerState>(createModellerState());
  MemoryBackend backend({});
  Screen screen(backend);
  screen.setGraphicsMode();
  SystemFileCalls files;
  if (path.empty() ||
      !loadMeshFile(*modeller, screen, path, files, meshLoadLimits()).failure.empty()) {
    state.SkipWithError("the mesh could not be loaded");
    return;
  }
  buildGrid(modeller->grid, modeller->meshCentre);
  translateNode(modeller->grid, 1, 2, 1, 'X', 0.001F);
  const std::vector<Point3> loaded = modeller->fullMesh.full.positions;
  for (auto _ : state) {
    deformMeshCommand(*modeller, screen);
    state.PauseTiming();
    modeller->fullMesh.full.positions = loaded;  // every F starts from the loaded mesh
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() *
                          static_cast<std::int64_t>(modeller->fullMesh.full.triangles.size() / 3));
}
BENCHMARK(deformFullMesh)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
