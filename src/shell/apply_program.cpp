/*
 * Turns one command line into a batch of independent mesh deformations. applyMain first settles
 * every option, then reads the lattice once, then walks the whole input list in order to fix each
 * input's output path and any failure already known. Only after that serial pass are the inputs of
 * the chosen shard worked on, possibly on several threads, each through applyLatticeToFile with a
 * modeller state of its own. The passes share vectors indexed by position in the input list, so
 * results can be reported in list order however the threads finish.
 */
#include "shell/apply_program.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <fstream>
#include <limits>
#include <map>
#include <mutex>
#include <ostream>
#include <set>
#include <utility>

#include "deform/control_grid.h"
#include "meshio/model_names.h"
#include "meshio/model_save.h"
#include "meshio/text_file.h"
#include "screen/memory_backend.h"
#include "screen/screen.h"
#include "shell/editing_commands.h"
#include "shell/file_commands.h"
#include "shell/lattice_commands.h"
#include "shell/modeller_state.h"
#include "shell/program_options.h"

#ifdef FFD_PARALLEL
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/partitioner.h>
#include <tbb/task_arena.h>
#endif

namespace {

// applyMain looks these options up by the same spelling through optionValue, so a name changed
// here must be changed there too.
constexpr std::array<ProgramOption, 5> applyOptions = {{
    {"--out", "FOLDER", "folder the deformed files are written to (it must exist)"},
    {"--list", "FILE", "more inputs, one a line, after those of the command line"},
    {"--format", "EXT", "write raw, glb, obj, stl, ply, gltf, ... (default: each input's own)"},
    {"--shard", "K/N", "take only the K-th input and every N-th after it (K = 1 .. N)"},
    {"--jobs", "N", "files worked on at once (default: one a core)"},
}};

// The inputs are optional in the syntax because --list can supply them; applyMain itself checks
// that a lattice and at least one input are there.
constexpr ProgramSyntax applySyntax = {
    .program = "ffd-apply",
    .summary = "Deforms mesh files through a lattice file, as F in the modeller does.",
    .operands = "LATTICE.ffdl [INPUT]...",
    .operandHelp = "the lattice (saved by the modeller) and the mesh files to deform",
    .maxOperands = std::numeric_limits<std::size_t>::max(),
    .options = applyOptions,
};

// Sends a problem found after parsing through answerCommandLine, so it is answered like one the
// parser found. The dereference relies on a UsageError line always yielding a status.
int usageError(std::ostream& out, std::ostream& err, std::string problem) {
  CommandLine line;
  line.action = CommandLineAction::UsageError;
  line.problem = std::move(problem);
  return *answerCommandLine(applySyntax, line, out, err);
}

// Accepts a text only if all of it is decimal digits that fit: "12" gives 12, while "", "-1", "3x"
// and an overflowing number fail. Use value only after true, since "3x" has already stored 3 by
// the time it fails.
bool readCount(std::string_view text, std::size_t& value) {
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  return error == std::errc() && stop == end && !text.empty();
}

// The (device, inode) of an existing file, or nothing.
using FileIdentity = std::pair<unsigned long long, unsigned long long>;
// Comparing identities instead of paths makes two spellings of a path, or a link and its target,
// count as one file, because stat follows links. On false, identity keeps its earlier value and
// must not be used.
bool identityOf(const std::string& path, FileIdentity& identity) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return false;
  identity = {static_cast<unsigned long long>(info.st_dev),
              static_cast<unsigned long long>(info.st_ino)};
  return true;
}

// The files a save to `output` writes: the file and the side files of its format.
std::vector<std::string> writtenFiles(const std::string& output) {
  std::vector<std::string> files = sideFileNames(output, assimpExporterFor(output));
  files.insert(files.begin(), output);
  return files;
}

// Runs `work(i)` for i in 0..count-1, side by side on at most `jobs` threads.
template <typename Work>
void forEachFile(std::size_t count, std::size_t jobs, const Work& work) {
#ifdef FFD_PARALLEL
  // The cap comes before the cast because the count may not fit an int: --jobs 5000000000 becomes
  // 4096.
  tbb::task_arena arena(static_cast<int>(std::min<std::size_t>(jobs, 4096)));
  arena.execute([&] {
    // A grain of 1 with the simple partitioner makes each file a task of its own, so small files
    // are not held up in one chunk behind a large one.
    tbb::parallel_for(
        tbb::blocked_range<std::size_t>(0, count, 1),
        [&](const tbb::blocked_range<std::size_t>& range) {
          for (std::size_t i = range.begin(); i != range.end(); ++i) work(i);
        },
        tbb::simple_partitioner());
  });
#else
  (void)jobs;
  for (std::size_t i = 0; i < count; ++i) work(i);
#endif
}

std::size_t defaultJobs() {
#ifdef FFD_PARALLEL
  return static_cast<std::size_t>(tbb::this_task_arena::max_concurrency());
#else
  // Without FFD_PARALLEL the files run one after another, and --jobs is still checked but changes
  // nothing.
  return 1;
#endif
}

}  // namespace

// With 7 inputs, k = 2 and n = 3 this gives indices 1 and 4. Neither k nor n may be 0: the start
// is k - 1 and the step is n; applyMain refuses such shards beforehand.
std::vector<std::size_t> shardIndices(std::size_t inputCount, std::size_t k, std::size_t n) {
  std::vector<std::size_t> indices;
  for (std::size_t i = k - 1; i < inputCount; i += n) indices.push_back(i);
  return indices;
}

std::string outputPath(const std::string& input, const std::string& folder,
                       const std::string& format) {
  std::string name = lastPathPart(input);
  if (!format.empty()) {
    // Only the last extension goes: "a.b.obj" with "ply" becomes "a.b.ply". A dot in first place
    // is not taken as the start of an extension, so ".obj" becomes ".obj.ply".
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    name.append(".").append(format);
  }
  std::string path = folder;
  if (!path.empty() && path.back() != '/') path += '/';
  return path + name;
}

// The steps depend on each other: the mesh must be loaded before the grid is built around it, and
// the lattice placed before the deformation. The first failing step returns its reason, so the
// save is not reached. State, screen and file calls are local, which lets calls run side by side.
std::string applyLatticeToFile(const LatticeRecord& lattice, const std::string& latticeName,
                               const std::string& input, const std::string& output) {
  ModellerState state = createModellerState();
  MemoryBackend backend({});
  Screen screen(backend);
  SystemFileCalls files;
  // l INPUT: the load, and the grid rebuilt around the mesh as after every load.
  const MeshLoad load = loadMeshFile(state, screen, input, files, meshLoadLimits());
  if (!load.failure.empty()) return load.logged.empty() ? load.failure : load.logged;
  buildGrid(state.grid, state.meshCentre);
  state.selectedPatch = patchAfterGridRebuild;
  // l LATTICE.ffdl, F, s OUTPUT.
  if (std::string placed = placeLatticeOnMesh(state, lattice, latticeName); !placed.empty()) {
    return placed;
  }
  if (!deformThroughGrid(state, screen)) return "Overflow";
  // The save gets its destination through the state, so the input's name must be replaced before
  // the call.
  state.meshFileName = output;
  return saveMeshFile(state, screen, files);
}

int applyMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
              bool terminal) {
  const CommandLine line = parseCommandLine(applySyntax, args);
  if (const std::optional<int> status = answerCommandLine(applySyntax, line, out, err)) {
    return *status;
  }
  std::vector<std::string> inputs;
  // The guard is needed because begin() + 1 is not valid on an empty operand list.
  if (!line.operands.empty()) inputs.assign(line.operands.begin() + 1, line.operands.end());
  if (const std::string list = optionValue(line, "--list", ""); !list.empty()) {
    std::ifstream file(list, std::ios::binary);
    if (!file) return usageError(out, err, "--list " + list + " cannot be read");
    for (std::string name; std::getline(file, name);) {
      // The file is opened in binary, so a list with CR LF line ends leaves a CR on each name,
      // which would otherwise become part of the path.
      if (!name.empty() && name.back() == '\r') name.pop_back();
      if (!name.empty()) inputs.push_back(name);
    }
    // The loop ends on a read error just as at the end of the file; without this test a list cut
    // short would pass as complete.
    if (file.bad()) return usageError(out, err, "--list " + list + " cannot be read");
  }
  if (line.operands.empty() || inputs.empty()) {
    return usageError(out, err, "a lattice and an input are needed");
  }
  const std::string& latticeName = line.operands[0];
  if (!isLatticeFileName(latticeName)) {
    return usageError(out, err, "the first operand '" + latticeName + "' is not a .ffdl name");
  }
  const std::string folder = optionValue(line, "--out", "");
  if (folder.empty()) return usageError(out, err, "--out FOLDER is needed");
  struct stat folderInfo {};
  if (::stat(folder.c_str(), &folderInfo) != 0 || !S_ISDIR(folderInfo.st_mode)) {
    return usageError(out, err, "--out " + folder + " is not a folder");
  }
  std::string format = optionValue(line, "--format", "");
  if (format.starts_with('.')) format.erase(0, 1);
  if (!format.empty()) {
    std::string lower = format;
    // Lower case serves the comparison only; the output name keeps the case as typed, so --format
    // PLY writes "a.PLY".
    for (char& c : lower) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    const std::vector<std::string> saved = savedModelExtensions();
    if (lower != "raw" && std::find(saved.begin(), saved.end(), lower) == saved.end()) {
      std::string known = "raw";
      for (const std::string& extension : saved) known += ", " + extension;
      return usageError(out, err, "--format " + format + " is none of " + known);
    }
  }
  std::size_t shardK = 1;
  std::size_t shardN = 1;
  if (const std::string shard = optionValue(line, "--shard", ""); !shard.empty()) {
    const std::size_t slash = shard.find('/');
    // The test for a missing slash must come first, as the later ones cut the text at it. "2/3"
    // passes, while "/3", "0/3" and "4/3" are refused.
    if (slash == std::string::npos ||
        !readCount(std::string_view(shard).substr(0, slash), shardK) ||
        !readCount(std::string_view(shard).substr(slash + 1), shardN) || shardN == 0 ||
        shardK == 0 || shardK > shardN) {
      return usageError(out, err, "--shard " + shard + " is not K/N with 1 <= K <= N");
    }
  }
  std::size_t jobs = defaultJobs();
  if (const std::string text = optionValue(line, "--jobs", ""); !text.empty()) {
    if (!readCount(text, jobs) || jobs == 0) {
      return usageError(out, err, "--jobs " + text + " is not a positive count");
    }
  }

  SystemFileCalls files;
  const LatticeFileRead lattice = readLatticeFile(latticeName, files);
  if (!lattice.failure.empty()) {
    err << "ffd-apply: " << latticeName << ": " << lattice.reason << "\n";
    return 1;
  }

  // Over the whole list, so that every shard decides alike: the outputs, and
  // the failures known before any work.
  std::set<FileIdentity> protectedFiles;
  FileIdentity identity;
  if (identityOf(latticeName, identity)) protectedFiles.insert(identity);
  for (const std::string& input : inputs) {
    // An input that cannot be found has no identity and is passed over here; it is not dropped
    // from the list.
    if (identityOf(input, identity)) protectedFiles.insert(identity);
  }
  // An input that is a side file of another input (the .mtl beside an OBJ,
  // the .bin of a glTF, as a shell's * over a folder names them) is part of
  // that model, not a mesh of its own: it is left out, and said.
  std::map<FileIdentity, std::size_t> sideFileOf;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    for (const std::string& side : sideFileNames(inputs[i], assimpExporterFor(inputs[i]))) {
      // emplace keeps the first entry, so a side file shared by several inputs is attributed to
      // the earliest of them.
      if (identityOf(side, identity)) sideFileOf.emplace(identity, i);
    }
  }
  std::vector<std::string> outputs(inputs.size());
  std::vector<std::string> failures(inputs.size());
  std::vector<std::string> leftOut(inputs.size());
  std::map<std::string, std::size_t> firstWriter;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    outputs[i] = outputPath(inputs[i], folder, format);
    if (identityOf(inputs[i], identity)) {
      if (const auto found = sideFileOf.find(identity);
          found != sideFileOf.end() && found->second != i) {
        leftOut[i] = "a side file of " + inputs[found->second];
        // Skipping the rest leaves failures[i] empty and claims no output names, so a left-out
        // input neither blocks another nor changes the exit status.
        continue;
      }
    }
    if (struct stat info{}; ::stat(inputs[i].c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
      failures[i] = "a folder: give its files (" + inputs[i] + "/*) or list them (--list)";
    } else if (isLatticeFileName(outputs[i])) {
      failures[i] = "a lattice file is no mesh";
    } else {
      failures[i] = modelSaveRefusal(outputs[i]);  // as the save refuses it (choose --format)
    }
    const std::vector<std::string> written = writtenFiles(outputs[i]);
    for (const std::string& file : written) {
      // Only an output that already exists can match. With --out naming the inputs' own folder and
      // no --format, "a.obj" would be written onto itself and is refused here.
      if (failures[i].empty() && identityOf(file, identity) && protectedFiles.contains(identity)) {
        failures[i] = "the output " + file + " would overwrite an input";
      }
      // Catches inputs of the same name from different folders: x/a.obj and y/a.obj both lead to
      // a.obj in the output folder, and the later one fails.
      if (const auto found = firstWriter.find(file);
          failures[i].empty() && found != firstWriter.end()) {
        failures[i] = "the output " + file + " is also the output of " + inputs[found->second];
      }
    }
    // An input refused here claims no names (the reason shown is its own).
    if (failures[i].empty()) {
      for (const std::string& file : written) firstWriter.emplace(file, i);
    }
  }

  const std::vector<std::size_t> chosen = shardIndices(inputs.size(), shardK, shardN);
  std::mutex progressLock;
  std::size_t done = 0;
  auto report = [&] {
    if (!terminal) return;
    // The lock covers both the counter and the stream, since the worker threads call this as they
    // finish.
    const std::lock_guard<std::mutex> hold(progressLock);
    ++done;
    err << "\rffd-apply: " << done << " of " << chosen.size() << " files" << std::flush;
  };
  forEachFile(chosen.size(), jobs, [&](std::size_t n) {
    const std::size_t i = chosen[n];
    if (failures[i].empty() && leftOut[i].empty()) {
      // No lock is needed: the chosen indices differ, so each task writes its own element, and the
      // vector is not resized during the work.
      failures[i] = applyLatticeToFile(lattice.lattice, latticeName, inputs[i], outputs[i]);
    }
    // Inputs that were skipped are counted too, so the count ends at the size of the shard.
    report();
  });
  // The progress line is rewritten in place and has no line end, so one is added before the
  // messages.
  if (terminal && !chosen.empty()) err << "\n";

  int status = 0;
  for (const std::size_t i : chosen) {
    if (!leftOut[i].empty())
      err << "ffd-apply: " << inputs[i] << ": left out: " << leftOut[i] << "\n";
    if (failures[i].empty()) continue;
    err << "ffd-apply: " << inputs[i] << ": " << failures[i] << "\n";
    status = 1;
  }
  return status;
}
