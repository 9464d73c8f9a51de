// Benchmarks of big meshes as the user meets them: the load of a model of
// about 100 thousand and 1 million triangles (a GLB of a generated torus:
// import in the child process, fit, bounding box, proxy), the load of the
// same mesh as a RAW file (read, proxy), the whole F command on it (the
// deformation of every vertex, the overflow check and the redraw), a node
// edit on a mesh of 3M vertices (which must not touch the mesh), the peak
// memory of F on 20M vertices beside the positions' own bytes, and the stages
// of a load on their own. Items are triangles.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "deform/control_grid.h"
#include "geometry/model_fit.h"
#include "geometry/position_join.h"
#include "meshio/model_import.h"
#include "meshio/model_save.h"
#include "meshio/model_transfer.h"
#include "meshio/raw_format.h"
#include "meshio/text_file.h"
#include "screen/memory_backend.h"
#include "screen/screen.h"
#include "shell/editing_commands.h"
#include "shell/file_commands.h"
#include "shell/modeller_state.h"
#include "shell/session_keys.h"
#include "support/generated_mesh.h"

#if defined(FFD_MESH_FORMATS)
#include "meshio/child_program.h"
#include "system/child_process.h"
#endif
#include "support/raw_text.h"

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
    SystemFileCalls calls;
    TextFileWriter file(calls);
    if (!file.openTextFile(path).empty()) return "";
    file.writeItem(rawMeshText(torus), false);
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
    triangles = modeller->mesh.geometry.triangles.size() / 3;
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
// vertex list, in pieces on all cores and item by item on one, the join of
// its equal positions, and the model import (the child's Assimp reading and
// transfer, the check, the fit).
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

// The join of the RAW soup's equal positions (as the load of a big RAW file
// does): of the torus (each position six times) and of disconnected triangles
// (nothing to join).
void measureJoin(benchmark::State& state, const FullMesh& soup) {
  for (auto _ : state) benchmark::DoNotOptimize(joinEqualPositions(soup.positions));
  state.SetItemsProcessed(state.iterations() *
                          static_cast<std::int64_t>(soup.triangles.size() / 3));
}
void loadStageRawJoin(benchmark::State& state) {
  measureJoin(state, soupOf(torusOfAbout(state.range(0))));
}
BENCHMARK(loadStageRawJoin)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();
void loadStageRawJoinDisconnected(benchmark::State& state) {
  measureJoin(state, randomSoup(static_cast<std::uint32_t>(state.range(0))));
}
BENCHMARK(loadStageRawJoinDisconnected)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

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

#if defined(FFD_MESH_FORMATS)
// The model import cut further: the child alone (its start, Assimp's
// reading, the encoding and the transfer through the socket into the
// parent's memory), the encoding alone, the parent's decoding and checks of
// what the child sent, and the fit into the +-1 box.
ChildRun importChildRun(const std::string& path) {
  const ImportLimits limits = meshLoadLimits();
  ChildProgramOptions options{false, limits.maxVertices, limits.maxTriangles,
                              childMemoryBytes(limits.childMemoryBytes), path};
  return runChild(helperProgramPath(limits.helperPath, "FFD_IMPORT_PROGRAM", "ffd-import"),
                  childProgramArguments(options), "", std::chrono::seconds(60),
                  maxTransferBytes({limits.maxVertices, limits.maxTriangles}));
}

void loadStageImportChild(benchmark::State& state) {
  const std::string path = meshFile(state.range(0), ".glb");
  for (auto _ : state) {
    const ChildRun run = importChildRun(path);
    if (!run.completed) {
      state.SkipWithError("the import child failed");
      return;
    }
    benchmark::DoNotOptimize(run.output.data());
  }
}
BENCHMARK(loadStageImportChild)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

void loadStageTransferEncode(benchmark::State& state) {
  const FullMesh torus = torusOfAbout(state.range(0));
  ModelScene scene;  // one mesh of every triangle, one plain material, as the child reads it
  SceneMesh whole;
  whole.name = "torus";
  whole.vertexCount = static_cast<std::uint32_t>(torus.positions.size());
  whole.triangleCount = static_cast<std::uint32_t>(torus.triangles.size() / 3);
  scene.meshes.push_back(whole);
  scene.materials.emplace_back();
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string encoded = encodeModelTransfer(torus, scene);
    bytes = encoded.size();
    benchmark::DoNotOptimize(encoded.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}
BENCHMARK(loadStageTransferEncode)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

void loadStageTransferDecode(benchmark::State& state) {
  const ChildRun run = importChildRun(meshFile(state.range(0), ".glb"));
  const ImportLimits limits = meshLoadLimits();
  for (auto _ : state) {
    const std::optional<ModelTransfer> transfer =
        decodeModelTransfer(run.output, {limits.maxVertices, limits.maxTriangles});
    if (!transfer || transfer->kind != TransferKind::Model) {
      state.SkipWithError("the transfer does not decode");
      return;
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(run.output.size()));
}
BENCHMARK(loadStageTransferDecode)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

void loadStageFit(benchmark::State& state) {
  const FullMesh torus = torusOfAbout(state.range(0));
  std::vector<Point3> positions;
  for (auto _ : state) {
    state.PauseTiming();
    positions = torus.positions;
    state.ResumeTiming();
    applyFit(fitToUnitBox(positions), positions);
    benchmark::DoNotOptimize(positions.data());
  }
}
BENCHMARK(loadStageFit)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

// F on the full mesh loaded from a file, grid scaled to the box and one node
// moved: from the GLB, from the RAW file (each distinct position kept once),
// and from the RAW file kept as its soup of corners (as every RAW file was
// before its positions were joined: the same work as 3M distinct vertices).
enum class Loaded { Glb, Raw, RawSoup };

void deformLoadedMesh(benchmark::State& state, Loaded from) {
  const std::string path = meshFile(state.range(0), from == Loaded::Glb ? ".glb" : ".raw");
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
  if (from == Loaded::RawSoup) {
    // The soup as it was kept, drawn through the proxy of the joined mesh's
    // positions (the same picture).
    MeshRecord& mesh = modeller->mesh;
    std::vector<std::uint32_t> cornerOf(mesh.geometry.positions.size(), 0);
    for (std::size_t n = mesh.geometry.triangles.size(); n-- > 0;) {
      cornerOf[mesh.geometry.triangles[n]] = static_cast<std::uint32_t>(n);
    }
    for (std::uint32_t& corner : mesh.proxy.corners) corner = cornerOf[corner];
    mesh.geometry = cornerSoup(mesh.geometry);
  }
  buildGrid(modeller->grid, modeller->meshCentre);
  translateNode(modeller->grid, 1, 2, 1, 'X', 0.001F);
  const std::vector<Point3> loaded = modeller->mesh.geometry.positions;
  for (auto _ : state) {
    deformMeshCommand(*modeller, screen);
    state.PauseTiming();
    modeller->mesh.geometry.positions = loaded;  // every F starts from the loaded mesh
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() *
                          static_cast<std::int64_t>(modeller->mesh.geometry.triangles.size() / 3));
}
void deformFullMesh(benchmark::State& state) { deformLoadedMesh(state, Loaded::Glb); }
BENCHMARK(deformFullMesh)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

void deformRawFile(benchmark::State& state) { deformLoadedMesh(state, Loaded::Raw); }
BENCHMARK(deformRawFile)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

void deformRawFileAsSoup(benchmark::State& state) { deformLoadedMesh(state, Loaded::RawSoup); }
BENCHMARK(deformRawFileAsSoup)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

// A RAW soup of `vertices` vertices (world coordinates in the +-1 box) made
// the state's mesh, drawn through a sampled proxy (the proxy's making is not
// what is measured), the grid built around it.
std::unique_ptr<ModellerState> stateWithSoup(std::size_t vertices) {
  auto modeller = std::make_unique<ModellerState>(createModellerState());
  FullMesh& geometry = modeller->mesh.geometry;
  geometry.positions.resize(vertices / 3 * 3);
  for (std::size_t n = 0; n < geometry.positions.size(); ++n) {
    const float f = static_cast<float>(n % 1000003) / 1000003.0F;
    geometry.positions[n] = {2.0F * f - 1.0F, 1.0F - f, 0.5F * f};
  }
  geometry.triangles.resize(geometry.positions.size());
  for (std::size_t n = 0; n < geometry.triangles.size(); ++n) {
    geometry.triangles[n] = static_cast<std::uint32_t>(n);
  }
  modeller->mesh.proxy = sampleMeshProxy(geometry, maxDrawnTriangles);
  modeller->mesh.counting = MeshCounting::Once;
  modeller->grid.gridScale = {1, 1, 1};
  modeller->grid.frozenGridScale = {1, 1, 1};
  buildGrid(modeller->grid, modeller->meshCentre);
  return modeller;
}

// The whole T command on one node (its two prompts answered, the redraw of
// the proxy) with 3M vertices loaded: the mesh is neither copied nor scanned.
void nodeEditOnThreeMillionVertices(benchmark::State& state) {
  const auto modeller = stateWithSoup(3'000'000);
  modeller->editMode = EditMode::Node;
  modeller->selectedCol = 1;
  modeller->selectedRow = 2;
  modeller->selectedPatch = 1;
  const std::vector<std::string> keys = keyPresses("X\r0.001\r");
  for (auto _ : state) {
    state.PauseTiming();
    MemoryBackend backend(keys);
    Screen screen(backend);
    screen.setGraphicsMode();
    state.ResumeTiming();
    editSelection(*modeller, screen, EditKind::Translate);
  }
}
BENCHMARK(nodeEditOnThreeMillionVertices)->Unit(benchmark::kMillisecond)->UseRealTime();

// A field of /proc/self/status in bytes (its kB figure), 0 where there is none.
std::size_t statusBytes(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string name;
  while (status >> name) {
    std::size_t kilobytes = 0;
    if (name == field + ":" && status >> kilobytes) return kilobytes * 1024;
    status.ignore(1 << 20, '\n');
  }
  return 0;
}

// F on 20M vertices: the process's peak resident memory during the command
// (its high-water mark reset before) beside what it held before, as a
// multiple of the positions' bytes: peak_over_positions = (positions + the
// most F added) / positions.
void deformPeakMemoryOnTwentyMillionVertices(benchmark::State& state) {
  const auto modeller = stateWithSoup(20'000'000);
  translateNode(modeller->grid, 1, 2, 1, 'X', 0.001F);
  const double positionBytes =
      static_cast<double>(modeller->mesh.geometry.positions.size() * sizeof(Point3));
  MemoryBackend backend({});
  Screen screen(backend);
  screen.setGraphicsMode();
  double worst = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::size_t before = statusBytes("VmRSS");
    std::ofstream("/proc/self/clear_refs") << "5";  // the high-water mark starts from here
    state.ResumeTiming();
    deformMeshCommand(*modeller, screen);
    state.PauseTiming();
    const std::size_t peak = statusBytes("VmHWM");
    if (before == 0 || peak == 0) {
      state.SkipWithError("no /proc/self/status here");
      return;
    }
    const double added = peak > before ? static_cast<double>(peak - before) : 0.0;
    worst = std::max(worst, (positionBytes + added) / positionBytes);
    state.ResumeTiming();
  }
  state.counters["peak_over_positions"] = worst;
  state.counters["positions_MB"] = positionBytes / 1e6;
}
BENCHMARK(deformPeakMemoryOnTwentyMillionVertices)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

}  // namespace
