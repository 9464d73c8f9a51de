// The parent's side of a save to a mesh format: the mesh goes back to model
// coordinates and, with its scene, to the export child (ffd-export, run as
// child_process.h runs it), which hands back the files Assimp's exporter
// made; each of them goes to disk through TextFileWriter (temporary file in
// the target's folder, renamed over the target).
#include "meshio/model_save.h"

#include <algorithm>
#include <cassert>
#include <memory>

#include "meshio/child_process.h"
#include "meshio/import_child.h"
#include "meshio/model_names.h"
#include "meshio/model_transfer.h"
#include "meshio/text_file.h"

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

// The folder part of a path, with its final slash ("" for a bare name).
std::string folderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// True when the child's files are the target and files beside it.
bool filesBelongTo(const std::string& path, const std::vector<TransferFile>& files) {
  const std::string folder = folderOf(path);
  bool target = false;
  for (const TransferFile& file : files) {
    target = target || file.name == path;
    const bool beside = file.name.size() > folder.size() && file.name.starts_with(folder) &&
                        file.name.find('/', folder.size()) == std::string::npos;
    if (!beside) return false;
  }
  return target;
}

}  // namespace

bool isModelSaveName(std::string_view name) { return !assimpExporterFor(name).empty(); }

std::string saveModel(const std::string& path, const FullMesh& worldMesh, const ModelScene& scene,
                      const SaveLimits& limits) {
  assert(isModelSaveName(path) && "saveModel is given a name isModelSaveName accepts");
  const ModelScene written = sceneToWrite(worldMesh, scene);
  assert(sceneMatches(worldMesh, written) && "the scene describes the mesh it is saved with");
  const std::string name = lastPathPart(path);

  // The target is checked (and its temporary file made) before the export runs.
  SystemFileCalls calls;
  std::vector<std::unique_ptr<TextFileWriter>> writers;
  writers.push_back(std::make_unique<TextFileWriter>(calls));
  if (std::string opened = writers.back()->openTextFile(path); !opened.empty()) return opened;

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
  const std::uint64_t memoryBytes = childMemoryBytes(limits.childMemoryBytes);
  const std::vector<std::string> arguments =
      importChildArguments({true, vertices, triangles, memoryBytes, path});
  const ChildRun run =
      runChild(helperProgramPath(limits.helperPath, "FFD_EXPORT_PROGRAM", "ffd-export"), arguments,
               request, limits.timeLimit, bounds.maxFileBytes + (std::uint64_t{1} << 20));
  std::string().swap(request);
  if (run.end == ChildEnd::NotStarted) return "ffd-export is missing: reinstall the modeller";
  if (!run.completed) return promptRowMessage("Cannot write " + name);
  std::optional<ModelTransfer> made = decodeModelTransfer(run.output, bounds);
  if (!made || (made->kind != TransferKind::Files && made->kind != TransferKind::Failure)) {
    return promptRowMessage("Cannot write " + name);
  }
  if (made->kind == TransferKind::Failure) {
    return promptRowMessage("Cannot write " + name +
                            (made->reason.empty() ? "" : ": " + made->reason));
  }
  if (!filesBelongTo(path, made->files)) return promptRowMessage("Cannot write " + name);

  // Every file into its temporary file first (the target's is open); the
  // renames only when all are written.
  for (const TransferFile& file : made->files) {
    if (file.name != path) {
      writers.push_back(std::make_unique<TextFileWriter>(calls));
      const std::string opened = writers.back()->openTextFile(file.name);
      if (!opened.empty()) return opened;  // the writers remove their temporary files
    }
    TextFileWriter& writer = file.name == path ? *writers.front() : *writers.back();
    // In pieces, so that the writer never holds a second copy of the file.
    for (std::size_t at = 0; at < file.bytes.size(); at += savePieceBytes) {
      writer.writeItem(std::string_view(file.bytes).substr(at, savePieceBytes), false);
    }
  }
  for (auto& writer : writers) {
    // After a failure the rest are abandoned: their targets stay as they were.
    const std::string closed = writer->closeTextFile();
    if (!closed.empty()) return closed;
  }
  return "";
}
