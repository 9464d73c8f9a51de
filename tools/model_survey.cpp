// model-survey: imports each file named on the command line as the load
// command would and prints one line a file, tab-separated:
//   ok    NAME  triangles  vertices  meshes  materials  textured-meshes  seconds  fit  [saved]
//   fail  NAME  message
//   raw   NAME                (not a model name: the load would read RAW)
// fit: the model's bounding-box centre and largest half-extent. With
// --save FOLDER, every model imported is also saved as FOLDER/N.glb (N its
// place on the command line, from 1; with --first K from K) and loaded
// again (with --as gltf as FOLDER/N.gltf and its buffer); saved is "same" when that gives the same meshes, triangles (corners
// to float rounding), texture coordinates, normals (the file's, where it
// had them) and material names, else what differed or the message. The
// saves are kept for the glTF validator. For trying the formats on
// collections of models (scripts/try-models).
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "meshio/model_import.h"
#include "meshio/model_names.h"
#include "meshio/model_save.h"

namespace {

// Whether two fits are the same within float rounding of the model's size.
bool sameFit(const ModelFit& a, const ModelFit& b) {
  const double size = a.scale + std::fabs(a.centreX) + std::fabs(a.centreY) + std::fabs(a.centreZ);
  const double tolerance = 1e-6 * size;
  return std::fabs(a.centreX - b.centreX) <= tolerance &&
         std::fabs(a.centreY - b.centreY) <= tolerance &&
         std::fabs(a.centreZ - b.centreZ) <= tolerance && std::fabs(a.scale - b.scale) <= tolerance;
}

// What differs between mesh `pa` of `a` and mesh `pb` of `b` (triangles in
// their order, which the save keeps within a mesh), in a few words; "" when
// nothing does. World coordinates: the two fits are the same, so corners
// agree to a few roundings.
std::string meshDifference(const ModelImport& a, const SceneMesh& pa, const ModelImport& b,
                           const SceneMesh& pb) {
  constexpr float corner = 1e-5F;
  constexpr float direction = 1e-5F;
  if (pa.triangleCount != pb.triangleCount) return "other triangles in a mesh";
  // The name as the GLB save writes it (UTF-8: a Latin-1 name is turned);
  // a material without a name is given one by the save.
  const std::string name =
      safeSceneName(a.scene.materials[pa.materialIndex].name, nameRulesFor("glb2"), 1 << 20);
  if (!name.empty() && name != b.scene.materials[pb.materialIndex].name) {
    return "other material name";
  }
  if (pa.texCoords.empty() != pb.texCoords.empty()) return "texture coordinates lost";
  if (pa.moreTexCoords.size() != pb.moreTexCoords.size()) return "other texture coordinate sets";
  if (pa.colours.size() != pb.colours.size()) return "other colour sets";
  for (std::size_t k = 0; k < 3 * std::size_t{pa.triangleCount}; ++k) {
    const std::uint32_t va = a.mesh.triangles[3 * std::size_t{pa.firstTriangle} + k];
    const std::uint32_t vb = b.mesh.triangles[3 * std::size_t{pb.firstTriangle} + k];
    const Point3& qa = a.mesh.positions[va];
    const Point3& qb = b.mesh.positions[vb];
    if (std::fabs(qa.x - qb.x) > corner || std::fabs(qa.y - qb.y) > corner ||
        std::fabs(qa.z - qb.z) > corner) {
      return "other corners";
    }
    const std::uint32_t la = va - pa.firstVertex;
    const std::uint32_t lb = vb - pb.firstVertex;
    if (!pa.texCoords.empty() && (std::fabs(pa.texCoords[la].u - pb.texCoords[lb].u) > 1e-6F ||
                                  std::fabs(pa.texCoords[la].v - pb.texCoords[lb].v) > 1e-6F)) {
      return "other texture coordinates";
    }
    if (!pa.normals.empty()) {
      if (pb.normals.empty()) return "normals lost";
      const Point3& na = pa.normals[la];
      const Point3& nb = pb.normals[lb];
      if (std::fabs(na.x - nb.x) > direction || std::fabs(na.y - nb.y) > direction ||
          std::fabs(na.z - nb.z) > direction) {
        return "other normals";
      }
    }
  }
  return "";
}

// What differs between the model and the model read back from its save;
// "" when nothing does. Each mesh must have a mesh of its own read back
// (glTF may give them in another order).
std::string difference(const ModelImport& a, const ModelImport& b) {
  if (a.scene.meshes.size() != b.scene.meshes.size()) return "other mesh count";
  if (a.mesh.triangles.size() != b.mesh.triangles.size()) return "other triangle count";
  if (!sameFit(a.scene.fit, b.scene.fit)) return "other fit";
  std::vector<bool> used(b.scene.meshes.size(), false);
  for (const SceneMesh& pa : a.scene.meshes) {
    std::string first;
    bool found = false;
    for (std::size_t m = 0; m < b.scene.meshes.size() && !found; ++m) {
      if (used[m]) continue;
      const std::string differs = meshDifference(a, pa, b, b.scene.meshes[m]);
      if (differs.empty()) {
        used[m] = found = true;
      } else if (first.empty() || first == "other triangles in a mesh") {
        first = differs;
      }
    }
    if (!found) return first;
  }
  return "";
}

std::string saveAndLoad(const ModelImport& loaded, const std::string& saved) {
  // Appended, not concatenated: GCC 12 warns wrongly (-Wrestrict) at "..." + text.
  std::string outcome;
  if (std::string failure = saveModel(saved, loaded.mesh, loaded.scene); !failure.empty()) {
    return outcome.append("save: ").append(failure);
  }
  const ModelImport again = importModel(saved);
  if (!again.failure.empty()) return outcome.append("load: ").append(again.failure);
  const std::string differs = difference(loaded, again);
  return differs.empty() ? "same" : differs;
}

}  // namespace

int main(int argc, char** argv) {
  int first = 1;
  std::string saveFolder;
  long number = 1;
  if (argc > 2 && std::string_view(argv[1]) == "--save") {
    saveFolder = argv[2];
    first = 3;
  }
  std::string extension = "glb";
  for (bool more = true; more && argc > first + 1;) {
    const std::string_view option = argv[first];
    more = option == "--first" || option == "--as";
    if (option == "--first") number = std::stol(argv[first + 1]);
    if (option == "--as") extension = argv[first + 1];
    if (more) first += 2;
  }
  for (int k = first; k < argc; ++k, ++number) {
    const std::string path = argv[k];
    if (!isModelFileName(path)) {
      std::printf("raw\t%s\n", path.c_str());
      continue;
    }
    const auto start = std::chrono::steady_clock::now();
    const ModelImport loaded = importModel(path);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!loaded.failure.empty()) {
      std::printf("fail\t%s\t%s\n", path.c_str(), loaded.failure.c_str());
      continue;
    }
    std::size_t textured = 0;
    for (const SceneMesh& part : loaded.scene.meshes) textured += part.texCoords.empty() ? 0 : 1;
    const ModelFit& fit = loaded.scene.fit;
    std::string saved;
    if (!saveFolder.empty()) saved.append("\t").append(saveAndLoad(loaded, saveFolder + "/" + std::to_string(number) + "." + extension));
    std::printf("ok\t%s\t%zu\t%zu\t%zu\t%zu\t%zu\t%.3f\t%.9g %.9g %.9g %.9g%s\n", path.c_str(),
                loaded.mesh.triangles.size() / 3, loaded.mesh.positions.size(),
                loaded.scene.meshes.size(), loaded.scene.materials.size(), textured, seconds,
                fit.centreX, fit.centreY, fit.centreZ, fit.scale, saved.c_str());
    std::fflush(stdout);
  }
  return 0;
}
