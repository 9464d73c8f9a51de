// model-survey: imports each file named on the command line as the load
// command would and prints one line a file, tab-separated:
//   ok    NAME  triangles  vertices  meshes  materials  textured-meshes  seconds  fit  [saved]
//   fail  NAME  message
//   raw   NAME                (not a model name: the load would read RAW)
// fit: the model's bounding-box centre and largest half-extent. With
// --save FOLDER, every model imported is also saved as FOLDER/survey.glb and
// loaded again; saved is "same" when that gives the same triangle count and
// fit, else what differed or the message. For trying the formats on
// collections of models (scripts/try-models).
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>

#include "meshio/model_import.h"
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

std::string saveAndLoad(const ModelImport& loaded, const std::string& folder) {
  const std::string saved = folder + "/survey.glb";
  // Appended, not concatenated: GCC 12 warns wrongly (-Wrestrict) at "..." + text.
  std::string outcome;
  if (std::string failure = saveModel(saved, loaded.mesh, loaded.scene); !failure.empty()) {
    return outcome.append("save: ").append(failure);
  }
  const ModelImport again = importModel(saved);
  if (!again.failure.empty()) return outcome.append("load: ").append(again.failure);
  if (again.mesh.triangles.size() != loaded.mesh.triangles.size()) return "other triangle count";
  if (!sameFit(again.scene.fit, loaded.scene.fit)) return "other fit";
  return "same";
}

}  // namespace

int main(int argc, char** argv) {
  int first = 1;
  std::string saveFolder;
  if (argc > 2 && std::string_view(argv[1]) == "--save") {
    saveFolder = argv[2];
    first = 3;
  }
  for (int k = first; k < argc; ++k) {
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
    if (!saveFolder.empty()) saved.append("\t").append(saveAndLoad(loaded, saveFolder));
    std::printf("ok\t%s\t%zu\t%zu\t%zu\t%zu\t%zu\t%.3f\t%.9g %.9g %.9g %.9g%s\n", path.c_str(),
                loaded.mesh.triangles.size() / 3, loaded.mesh.positions.size(),
                loaded.scene.meshes.size(), loaded.scene.materials.size(), textured, seconds,
                fit.centreX, fit.centreY, fit.centreZ, fit.scale, saved.c_str());
    std::fflush(stdout);
  }
  return 0;
}
