// The save of a model of 252 000 triangles (a generated torus with texture
// coordinates, one mesh and one material; the child computes its normals),
// in each format the save writes, as the s command does it: the transfer
// to the export child, the export, and the files written beside each other
// and renamed. A subdivided monkey of Blender's (Suzanne) has the same count.
// Items are triangles.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "meshio/model_save.h"
#include "meshio/model_scene.h"
#include "support/generated_mesh.h"

namespace {

// 420 x 300 quads of two triangles: 252 000 triangles, 126 000 vertices.
struct TexturedTorus {
  FullMesh mesh = generatedTorus(420, 300);
  ModelScene scene;
  TexturedTorus() {
    SceneMesh part;
    part.name = "torus";
    part.vertexCount = static_cast<std::uint32_t>(mesh.positions.size());
    part.triangleCount = static_cast<std::uint32_t>(mesh.triangles.size() / 3);
    for (std::uint32_t i = 0; i < 420; ++i) {
      for (std::uint32_t j = 0; j < 300; ++j) {
        part.texCoords.push_back({static_cast<float>(i) / 420.0F, static_cast<float>(j) / 300.0F});
      }
    }
    scene.meshes.push_back(std::move(part));
    scene.materials.push_back(SceneMaterial{});
    scene.materials.back().name = "surface";
  }
};

void saveModelAs(benchmark::State& state, const std::string& extension) {
  static const TexturedTorus torus;
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / "ffd-bench-model-save";
  std::filesystem::create_directories(folder);
  const std::string path = (folder / ("torus" + extension)).string();
  for (auto _ : state) {
    if (const std::string failure = saveModel(path, torus.mesh, torus.scene); !failure.empty()) {
      state.SkipWithError(failure.c_str());
      break;
    }
  }
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
  state.SetItemsProcessed(state.iterations() *
                          static_cast<std::int64_t>(torus.mesh.triangles.size() / 3));
  std::filesystem::remove_all(folder);
}

}  // namespace

#if defined(FFD_MESH_FORMATS)
BENCHMARK_CAPTURE(saveModelAs, obj, std::string(".obj"))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(saveModelAs, glb, std::string(".glb"))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(saveModelAs, gltf, std::string(".gltf"))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(saveModelAs, stl, std::string(".stl"))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(saveModelAs, ply, std::string(".ply"))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(saveModelAs, fbx, std::string(".fbx"))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(saveModelAs, dae, std::string(".dae"))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(saveModelAs, x3d, std::string(".x3d"))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(saveModelAs, threeMf, std::string(".3mf"))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
#endif

#if defined(FFD_MESH_FORMATS)
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <assimp/Exporter.hpp>
#include <assimp/Importer.hpp>

#include "meshio/obj_writing.h"

namespace {

// The OBJ text alone, in the export child's place, from the same Assimp
// scene (the torus above saved once as GLB and read back with its normals):
// our writer against Assimp's OBJ exporter, measured in one run.
const aiScene* torusScene(Assimp::Importer& importer) {
  static const TexturedTorus torus;
  const std::string path =
      (std::filesystem::temp_directory_path() / "ffd-bench-obj-scene.glb").string();
  if (!saveModel(path, torus.mesh, torus.scene).empty()) return nullptr;
  const aiScene* scene = importer.ReadFile(path, aiProcess_Triangulate);
  std::filesystem::remove(path);
  return scene;
}

void objText(benchmark::State& state, bool ours) {
  Assimp::Importer importer;
  const aiScene* scene = torusScene(importer);
  if (scene == nullptr) {
    state.SkipWithError("no scene");
    return;
  }
  for (auto _ : state) {
    if (ours) {
      benchmark::DoNotOptimize(writeObjFiles(*scene, "/tmp/torus.obj"));
    } else {
      Assimp::Exporter exporter;
      benchmark::DoNotOptimize(exporter.ExportToBlob(scene, "obj"));
    }
  }
  state.SetItemsProcessed(state.iterations() * scene->mMeshes[0]->mNumFaces);
}

}  // namespace

BENCHMARK_CAPTURE(objText, ours, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(objText, assimp, false)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif
