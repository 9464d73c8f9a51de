// The parent's side of an import: the extension test, the spawning of the
// importer child with posix_spawn (fork and exec in one, safe in a program
// with threads: nothing of the parent runs in the child before the exec), the
// bounded, timed read of its pipe, and the checks and the fit.
#include "meshio/model_import.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <assimp/Importer.hpp>
#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "meshio/model_names.h"
#include "meshio/model_transfer.h"
#include "meshio/text_file.h"

extern char** environ;

namespace {

ModelImport failed(std::string message) {
  ModelImport result;
  result.failure = promptRowMessage(std::move(message));
  return result;
}

std::string helperProgram(const ImportLimits& limits) {
  if (!limits.helperPath.empty()) return limits.helperPath;
  if (const char* chosen = std::getenv("FFD_IMPORT_PROGRAM"); chosen != nullptr && *chosen != 0) {
    return chosen;
  }
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return "ffd-import";
  return (self.parent_path() / "ffd-import").string();
}

// What the child wrote and how it ended.
struct ChildRun {
  std::string bytes;
  bool completed = false;  // exited with status 0 within the time and byte bounds
};

// Runs the importer on `path` and reads its pipe until it closes, the time
// limit passes or more than `byteLimit` bytes come; then the child is killed
// (if still running) and reaped.
ChildRun runImporter(const std::string& program, const std::string& path,
                     const ImportLimits& limits, std::uint64_t byteLimit) {
  ChildRun run;
  int channel[2];
  if (::pipe2(channel, O_CLOEXEC) < 0) return run;

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, channel[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t signals;
  sigemptyset(&signals);
  posix_spawnattr_setsigmask(&attributes, &signals);
  sigfillset(&signals);
  posix_spawnattr_setsigdefault(&attributes, &signals);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  const std::string vertices = std::to_string(limits.maxVertices);
  const std::string triangles = std::to_string(limits.maxTriangles);
  const std::string memory = std::to_string(limits.childMemoryBytes);
  const char* arguments[] = {
      program.c_str(),   "--max-vertices", vertices.c_str(), "--max-triangles",
      triangles.c_str(), "--memory-bytes", memory.c_str(),   "--",
      path.c_str(),      nullptr};
  pid_t child = -1;
  const int spawned = posix_spawn(&child, program.c_str(), &actions, &attributes,
                                  const_cast<char* const*>(arguments), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ::close(channel[1]);
  if (spawned != 0) {
    ::close(channel[0]);
    return run;
  }

  const auto deadline = std::chrono::steady_clock::now() + limits.timeLimit;
  bool ended = false;  // the pipe closed
  bool withinBounds = true;
  char piece[1 << 16];
  while (!ended && withinBounds) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      withinBounds = false;
      break;
    }
    pollfd waiting{channel[0], POLLIN, 0};
    const int ready =
        ::poll(&waiting, 1, static_cast<int>(std::min<long long>(left.count(), 1000)));
    if (ready < 0 && errno != EINTR) withinBounds = false;
    if (ready <= 0) continue;
    const ssize_t count = ::read(channel[0], piece, sizeof(piece));
    if (count < 0) {
      if (errno != EINTR && errno != EAGAIN) withinBounds = false;
    } else if (count == 0) {
      ended = true;
    } else if (run.bytes.size() + static_cast<std::size_t>(count) > byteLimit) {
      withinBounds = false;
    } else {
      run.bytes.append(piece, static_cast<std::size_t>(count));
    }
  }
  ::close(channel[0]);
  if (!ended || !withinBounds) ::kill(child, SIGKILL);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  run.completed = ended && withinBounds && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}

}  // namespace

bool isModelFileName(std::string_view name) {
  const std::string extension = fileExtension(name);
  if (extension.empty() || extension == "raw") return false;
  const Assimp::Importer importer;
  return importer.IsExtensionSupported("." + extension);
}

ModelImport importModel(const std::string& path, const ImportLimits& limits) {
  const std::string name = lastPathPart(path);
  {
    // The file messages of the RAW load for a missing, unreadable or odd file.
    SystemFileCalls calls;
    TextFileReader file(calls);
    const std::string opened = file.openTextFile(path);
    if (!opened.empty()) return failed(opened);
  }

  const TransferLimits bounds{limits.maxVertices, limits.maxTriangles};
  const ChildRun run = runImporter(helperProgram(limits), path, limits, maxTransferBytes(bounds));
  if (!run.completed) return failed("Cannot read " + name);
  std::optional<ModelTransfer> transfer = decodeModelTransfer(run.bytes, bounds);
  if (!transfer) return failed("Cannot read " + name);

  switch (transfer->kind) {
    case TransferKind::ImportFailure:
      return failed("Cannot read " + name + ": " + transfer->reason);
    case TransferKind::TooBig:
      if (transfer->vertexCount > limits.maxVertices) {
        return failed(name + " has too many vertices (at most " +
                      std::to_string(limits.maxVertices) + ")");
      }
      return failed(name + " has too many triangles (at most " +
                    std::to_string(limits.maxTriangles) + ")");
    case TransferKind::Model:
      break;
  }
  if (transfer->mesh.triangles.empty()) return failed("No triangles in " + name);

  ModelImport result;
  result.mesh = std::move(transfer->mesh);
  result.scene = std::move(transfer->scene);
  result.scene.fit = fitToUnitBox(result.mesh.positions);
  applyFit(result.scene.fit, result.mesh.positions);
  return result;
}
