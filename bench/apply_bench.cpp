// Benchmarks of ffd-apply over a folder of meshes: the whole program (lattice
// read, every file loaded, given the lattice, deformed and saved) on one job
// and on one job a core, so the ratio shows what the cores across files give.
// Folders: 64 RAW files of 1600 triangles (meshes the fixed array holds), 8
// RAW files and 8 GLB files of 102 400 triangles each (big meshes: proxy, F
// on all cores; the GLB through the import and export children). Items are
// files; the folder is written once into the temporary folder.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "deform/control_grid.h"
#include "deform/lattice_file.h"
#include "meshio/model_save.h"
#include "meshio/raw_format.h"
#include "meshio/text_file.h"
#include "shell/apply_program.h"
#include "support/generated_mesh.h"
#include "support/raw_text.h"

#ifdef FFD_PARALLEL
#include <tbb/task_arena.h>
#endif

namespace {

enum class Folder { SmallRaw, BigRaw, BigGlb };

struct BatchFiles {
  std::string lattice;
  std::vector<std::string> inputs;
  std::string out;
};

std::filesystem::path benchFolder() {
  return std::filesystem::temp_directory_path() / "ffd-bench-apply";
}

bool writeText(const std::string& path, const std::string& text) {
  SystemFileCalls calls;
  TextFileWriter file(calls);
  if (!file.openTextFile(path).empty()) return false;
  file.writeItem(text, false);
  return file.closeTextFile().empty();
}

// A lattice fitted to the +-1 box, with a few nodes and a patch moved.
std::string latticeText() {
  ControlGrid grid;
  grid.gridScale = {1.1F, 1.1F, 1.1F};
  grid.frozenGridScale = grid.gridScale;
  buildGrid(grid, {0.0F, 0.0F, 0.0F});
  translateNode(grid, 3, 3, 3, 'X', 0.4F);
  translateNode(grid, 1, 2, 1, 'Y', -0.2F);
  rotatePatch(grid, 3, 'Y', 25.0F);
  return latticeFileText(latticeOfGrid(grid, {0.0F, 0.0F, 0.0F}));
}

const BatchFiles* batchFiles(Folder folder) {
  static std::map<Folder, BatchFiles> written;
  if (const auto found = written.find(folder); found != written.end()) return &found->second;
  const std::filesystem::path root = benchFolder() / (folder == Folder::SmallRaw ? "small-raw"
                                                      : folder == Folder::BigRaw ? "big-raw"
                                                                                 : "big-glb");
  std::filesystem::create_directories(root / "in");
  std::filesystem::create_directories(root / "out");
  BatchFiles files;
  files.lattice = (root / "bend.ffdl").string();
  files.out = (root / "out").string();
  if (!writeText(files.lattice, latticeText())) return nullptr;
  const int count = folder == Folder::SmallRaw ? 64 : 8;
  for (int k = 0; k < count; ++k) {
    // Each file a slightly different torus, so no two are the same text.
    const FullMesh torus = folder == Folder::SmallRaw
                               ? generatedTorus(40 + static_cast<std::uint32_t>(k % 3), 20)
                               : generatedTorus(320 + static_cast<std::uint32_t>(k % 3), 160);
    std::string leaf = std::string("m").append(std::to_string(k));
    leaf.append(folder == Folder::BigGlb ? ".glb" : ".raw");
    const std::string name = (root / "in" / leaf).string();
    const bool ok = folder == Folder::BigGlb ? saveModel(name, torus, ModelScene{}).empty()
                                             : writeText(name, rawMeshText(torus));
    if (!ok) return nullptr;
    files.inputs.push_back(name);
  }
  written[folder] = files;
  return &written[folder];
}

// Arguments: the folder, and jobs (0: one a core).
void applyToFolder(benchmark::State& state) {
  const BatchFiles* files = batchFiles(static_cast<Folder>(state.range(0)));
  if (files == nullptr) {
    state.SkipWithError("the folder of meshes could not be written");
    return;
  }
  std::size_t jobs = static_cast<std::size_t>(state.range(1));
#ifdef FFD_PARALLEL
  if (jobs == 0) jobs = static_cast<std::size_t>(tbb::this_task_arena::max_concurrency());
#else
  if (jobs == 0) jobs = 1;
#endif
  std::vector<std::string> args = {files->lattice};
  args.insert(args.end(), files->inputs.begin(), files->inputs.end());
  args.insert(args.end(), {"--out", files->out, "--jobs", std::to_string(jobs)});
  for (auto _ : state) {
    std::ostringstream out;
    std::ostringstream err;
    if (applyMain(args, out, err, false) != 0) {
      state.SkipWithError(err.str().c_str());
      return;
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(files->inputs.size()));
  state.counters["jobs"] = static_cast<double>(jobs);
}
BENCHMARK(applyToFolder)
    ->ArgNames({"folder", "jobs"})
    ->Args({static_cast<int>(Folder::SmallRaw), 1})
    ->Args({static_cast<int>(Folder::SmallRaw), 0})
    ->Args({static_cast<int>(Folder::BigRaw), 1})
    ->Args({static_cast<int>(Folder::BigRaw), 0})
    ->Args({static_cast<int>(Folder::BigGlb), 1})
    ->Args({static_cast<int>(Folder::BigGlb), 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
