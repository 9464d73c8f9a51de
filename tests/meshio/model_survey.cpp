// model-survey: imports each file named on the command line as the load
// command would and prints one line a file, tab-separated:
//   ok    NAME  triangles  vertices  meshes  materials  textured-meshes  seconds  fit
// (fit: the model's bounding-box centre and largest half-extent)
//   fail  NAME  message
//   raw   NAME                (not a model name: the load would read RAW)
// For trying the import on collections of models (scripts/try-models).
#include <chrono>
#include <cstdio>
#include <string>

#include "meshio/model_import.h"

int main(int argc, char** argv) {
  for (int k = 1; k < argc; ++k) {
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
    std::printf("ok\t%s\t%zu\t%zu\t%zu\t%zu\t%zu\t%.3f\t%.9g %.9g %.9g %.9g\n", path.c_str(),
                loaded.mesh.triangles.size() / 3, loaded.mesh.positions.size(),
                loaded.scene.meshes.size(), loaded.scene.materials.size(), textured, seconds,
                fit.centreX, fit.centreY, fit.centreZ, fit.scale);
    std::fflush(stdout);
  }
  return 0;
}
