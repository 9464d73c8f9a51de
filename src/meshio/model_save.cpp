// The parent's side of a save to a mesh format: the mesh goes back to model
// coordinates and, with its scene, to the export child (ffd-export, run as
// child_process.h runs it), which hands back the files Assimp's exporter
// made; they go to disk as one set through TextFileWriter (every file into a
// temporary file in the target's folder, and only when all are written and
// closed, renamed: the side files first, the target last).
#include "meshio/model_save.h"

#include <algorithm>
#include <cassert>
#include <memory>

#include "meshio/child_program.h"
#include "meshio/model_names.h"
#include "meshio/model_transfer.h"
#include "meshio/text_file.h"
#include "system/child_process.h"

namespace {

// The files go to their writers this many bytes at a time.
constexpr std::size_t savePieceBytes = std::size_t{1} << 20;

// The meshes to write: the scene's, or for a scene without meshes (a RAW
// file) one mesh of every triangle with one plain material.
ModelScene sceneToWrite(const FullMesh& mesh, const ModelScene& scene) {
  if (!scene.meshes.empty()) return scene;
  ModelScene whole;
  whole.fit = scene.fit;
  SceneMesh part;
  part.name = "mesh";
  part.vertexCount = static_cast<std::uint32_t>(mesh.positions.size());
  part.triangleCount = static_cast<std::uint32_t>(mesh.triangles.size() / 3);
  whole.meshes.push_back(part);
  SceneMaterial material;
  material.name = "material";
  whole.materials.push_back(material);
  return whole;
}

// True when the meshes cover `mesh` in order and every index and material is in range.
[[maybe_unused]] bool sceneMatches(const FullMesh& mesh, const ModelScene& scene) {
  std::uint64_t vertex = 0;
  std::uint64_t triangle = 0;
  for (const SceneMesh& part : scene.meshes) {
    if (part.firstVertex != vertex || part.firstTriangle != triangle ||
        part.materialIndex >= scene.materials.size() ||
        (!part.texCoords.empty() && part.texCoords.size() != part.vertexCount)) {
      return false;
    }
    vertex += part.vertexCount;
    triangle += part.triangleCount;
    if (vertex > mesh.positions.size() || 3 * triangle > mesh.triangles.size()) return false;
    for (std::uint64_t k = 3 * (triangle - part.triangleCount); k < 3 * triangle; ++k) {
      const std::uint32_t index = mesh.triangles[k];
      if (index < part.firstVertex || index >= vertex) return false;
    }
  }
  return vertex == mesh.positions.size() && 3 * triangle == mesh.triangles.size();
}

}  // namespace

bool exportFilesBelongTo(const std::string& target, std::string_view exporter,
                         const std::vector<TransferFile>& files) {
  std::vector<std::string> seen;
  for (const TransferFile& file : files) {
    const bool known = file.name == target || isSideFileOf(target, exporter, file.name);
    if (!known || std::find(seen.begin(), seen.end(), file.name) != seen.end()) return false;
    seen.push_back(file.name);
  }
  return std::find(seen.begin(), seen.end(), target) != seen.end();
}

bool isModelSaveName(std::string_view name) { return !assimpExporterFor(name).empty(); }

std::string modelSaveRefusal(std::string_view name) {
  if (isModelSaveName(name) || !isMeshFormatName(name)) return "";
  std::vector<std::string> usable = savedModelExtensions();
  usable.insert(
      usable.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(2, usable.size())), "raw");
  return cannotSaveAsMessage(name, usable);
}

std::string saveModel(const std::string& path, const FullMesh& worldMesh, const ModelScene& scene,
                      const SaveLimits& limits) {
  SystemFileCalls calls;
  return saveModel(path, worldMesh, scene, calls, limits);
}

std::string saveModel(const std::string& path, const FullMesh& worldMesh, const ModelScene& scene,
                      FileCalls& calls, const SaveLimits& limits) {
  assert(isModelSaveName(path) && "saveModel is given a name isModelSaveName accepts");
  const ModelScene written = sceneToWrite(worldMesh, scene);
  assert(sceneMatches(worldMesh, written) && "the scene describes the mesh it is saved with");
  const std::string name = lastPathPart(path);

  // The target is checked (and its temporary file made) before the export
  // runs. A link at the name is written through; the side files go beside
  // the name, where a load of that name looks for them.
  std::vector<std::unique_ptr<TextFileWriter>> writers;
  writers.push_back(std::make_unique<TextFileWriter>(calls));
  if (std::string opened = writers.back()->openTextFile(path); !opened.empty()) return opened;
  const std::string_view exporter = assimpExporterFor(path);
  const std::string& target = path;

  std::string request;
  {
    FullMesh model{worldMesh.positions, worldMesh.triangles};
    undoFit(written.fit, model.positions);
    if (!std::all_of(model.positions.begin(), model.positions.end(), isFinitePoint)) {
      return "Overflow";
    }
    request = encodeModelTransfer(model, written);
  }
  const std::uint64_t vertices = worldMesh.positions.size();
  const std::uint64_t triangles = worldMesh.triangles.size() / 3;
  // Text formats take some tens of bytes a vertex and a triangle.
  const TransferLimits bounds{0, 0, (std::uint64_t{16} << 20) + 256 * vertices + 128 * triangles};
  ChildProgramOptions options{true, vertices, triangles, childMemoryBytes(limits.childMemoryBytes),
                              target};
  options.parentProcess = currentProcessId();
  const ChildRun run =
      runChild(helperProgramPath(limits.helperPath, "FFD_EXPORT_PROGRAM", "ffd-export"),
               childProgramArguments(options), request, limits.timeLimit,
               bounds.maxFileBytes + (std::uint64_t{1} << 20));
  std::string().swap(request);
  if (run.end == ChildEnd::NotStarted) return "ffd-export is missing: reinstall the modeller";
  if (run.end == ChildEnd::TimedOut) {
    return promptRowMessage("gave up writing " + name + " after " + secondsText(limits.timeLimit) +
                            " s");
  }
  if (!run.completed) return promptRowMessage("Cannot write " + name);
  std::optional<ModelTransfer> made = decodeModelTransfer(run.output, bounds);
  if (!made || (made->kind != TransferKind::Files && made->kind != TransferKind::Failure)) {
    return promptRowMessage("Cannot write " + name);
  }
  if (made->kind == TransferKind::Failure && made->reason == outOfMemoryReason) {
    return promptRowMessage(name + " needs more memory than allowed");
  }
  if (made->kind == TransferKind::Failure) {
    return promptRowMessage("Cannot write " + name +
                            (made->reason.empty() ? "" : ": " + made->reason));
  }
  if (!exportFilesBelongTo(target, exporter, made->files)) {
    return promptRowMessage("Cannot write " + name);
  }

  // Every file into its temporary file first (the target's is open); side
  // files are regular files of their own, never written through a link.
  for (const TransferFile& file : made->files) {
    if (file.name != target) {
      writers.push_back(std::make_unique<TextFileWriter>(calls));
      const std::string opened = writers.back()->openTextFile(file.name, LinkAtName::Replace);
      if (!opened.empty()) return opened;  // the writers remove their temporary files
    }
    TextFileWriter& writer = file.name == target ? *writers.front() : *writers.back();
    // In pieces, so that the writer never holds a second copy of the file.
    for (std::size_t at = 0; at < file.bytes.size(); at += savePieceBytes) {
      writer.writeItem(std::string_view(file.bytes).substr(at, savePieceBytes), false);
    }
  }
  made.reset();
  // All written and closed before any file is replaced; after a failure the
  // writers remove their temporary files and every old file stays.
  for (auto& writer : writers) {
    if (std::string finished = writer->finishTextFile(); !finished.empty()) return finished;
  }
  // The side files first, the target last: until the target is replaced the
  // old target is what a load reads. Should a rename fail, the side files
  // already replaced get their old files back.
  for (std::size_t k = writers.size(); k-- > 0;) {
    const std::string committed = writers[k]->commitTextFile(k > 0);
    if (committed.empty()) continue;
    for (std::size_t done = k + 1; done < writers.size(); ++done) writers[done]->putOldFileBack();
    return committed;
  }
  return "";
}
