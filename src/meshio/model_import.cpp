// The parent's side of an import: the extension test, the run of the
// importer child (child_process.h), and the checks and the fit.
#include "meshio/model_import.h"

#include <algorithm>
#include <filesystem>

#include "meshio/child_program.h"
#include "meshio/model_names.h"
#include "meshio/model_transfer.h"
#include "meshio/text_file.h"
#include "system/child_process.h"

namespace {

// One text fills both fields: the message keeps the whole line for a log, while the failure is the
// same line cut to the prompt row. The mesh and scene stay empty.
ModelImport failed(std::string message) {
  ModelImport result;
  result.message = oneLineMessage(std::move(message));
  result.failure = promptRowMessage(result.message);
  return result;
}

// The importer's time for the file at `path`.
std::chrono::milliseconds timeFor(const std::string& path, const ImportLimits& limits) {
  std::error_code error;
  const std::uintmax_t bytes = std::filesystem::file_size(path, error);
  // The shift counts whole megabytes, rounded down, and a file whose size cannot be had counts as
  // 0 and gets the base time alone. With the default limits a file of 3 GiB is 3072 megabytes, so
  // 30 s + 3072 * 50 ms = 183.6 s.
  const std::uintmax_t megabytes = error ? 0 : bytes >> 20;
  return limits.timeLimit + limits.timePerMegabyte * static_cast<long long>(megabytes);
}

}  // namespace

bool isModelFileName(std::string_view name) { return assimpReadsName(name); }

ModelImport importModel(const std::string& path, const ImportLimits& limits,
                        const std::function<bool()>& keepWaiting) {
  const std::string name = lastPathPart(path);
  {
    // The file messages of the RAW load for a missing, unreadable or odd file.
    SystemFileCalls calls;
    TextFileReader file(calls);
    const std::string opened = file.openTextFile(path);
    if (!opened.empty()) return failed(opened);
  }

  // The same bounds go to the child as options and to the decoder below, so the answer is measured
  // against the parent's own limits whatever the child did with its options.
  const TransferLimits bounds{limits.maxVertices, limits.maxTriangles};
  ChildProgramOptions options{false, limits.maxVertices, limits.maxTriangles,
                              childMemoryBytes(limits.childMemoryBytes), path};
  options.parentProcess = currentProcessId();
  const std::chrono::milliseconds time = timeFor(path, limits);
  const ChildRun run =
      runChild(helperProgramPath(limits.helperPath, "FFD_IMPORT_PROGRAM", "ffd-import"),
               childProgramArguments(options), "", time, maxTransferBytes(bounds), keepWaiting);
  switch (run.end) {
    case ChildEnd::Completed:
      break;
    case ChildEnd::NotStarted:
      return failed("ffd-import is missing: reinstall the modeller");
    case ChildEnd::TimedOut:
      return failed("gave up reading " + name + " after " + secondsText(time) + " s");
    case ChildEnd::Cancelled:
      return failed("Stopped reading " + name);
    case ChildEnd::Failed:
      return failed("Cannot read " + name);
  }
  // A completed run only means that the child ended normally; its output still has to decode
  // within the bounds before any of it is used.
  std::optional<ModelTransfer> transfer = decodeModelTransfer(run.output, bounds);
  if (!transfer) return failed("Cannot read " + name);

  switch (transfer->kind) {
    case TransferKind::Failure:
      if (transfer->reason == outOfMemoryReason) {
        return failed(name + " needs more memory than allowed");
      }
      if (transfer->reason == onlyLinesOrPointsReason) {
        return failed("Only lines or points in " + name);
      }
      return failed("Cannot read " + name + ": " + transfer->reason);
    case TransferKind::TooBig:
      // Vertices are tested first, so a model over both limits is reported for its vertices;
      // anything else of this kind is reported as too many triangles.
      if (transfer->vertexCount > limits.maxVertices) {
        return failed(name + " has too many vertices (at most " +
                      std::to_string(limits.maxVertices) + ")");
      }
      return failed(name + " has too many triangles (at most " +
                    std::to_string(limits.maxTriangles) + ")");
    case TransferKind::Files:  // no answer of an importer
      return failed("Cannot read " + name);
    case TransferKind::Model:
      break;
  }
  if (transfer->mesh.triangles.empty()) return failed("No triangles in " + name);

  ModelImport result;
  // With a model the reason is no failure but a remark on what was left out, so the import goes on
  // and carries it as a note.
  if (!transfer->reason.empty()) {
    result.message = oneLineMessage(transfer->reason);
    result.note = promptRowMessage(result.message);
  }
  // The scene is moved in before its folder and fit are set, since the move would overwrite them.
  result.mesh = std::move(transfer->mesh);
  result.scene = std::move(transfer->scene);
  std::error_code failure;
  const std::filesystem::path absolute = std::filesystem::absolute(path, failure);
  // When the absolute path cannot be formed, the import still succeeds and the folder stays as it
  // was. From the folder /w, "m/../a.obj" gives "/w".
  if (!failure) result.scene.sourceFolder = absolute.lexically_normal().parent_path().string();
  // The fit is worked out from the file's own coordinates and only then applied to them; the scene
  // keeps it as the link between the two.
  result.scene.fit = fitToUnitBox(result.mesh.positions, limits.fitViews);
  applyFit(result.scene.fit, result.mesh.positions);
  return result;
}
