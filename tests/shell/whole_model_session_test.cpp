// A model comes out whole: the file's normals (split at hard edges) are kept
// by an untouched save and move with F and with object edits, so that they
// keep facing their triangles; vertex colours, the second texture coordinate
// set and the node tree survive a save; every texture slot, its set and the
// material's factors are kept, an image embedded in the file goes into a GLB
// and beside an OBJ, an image glTF cannot hold becomes PNG, and a relative
// texture path still names the image from the folder of the save.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <set>

#include "meshio/model_import.h"
#include "meshio/model_save.h"
#include "session_support.h"

namespace {

const std::string fixtures = FFD_MODEL_FIXTURES;

void copyFixture(const ScratchFolder& folder, const std::string& name) {
  std::filesystem::copy_file(fixtures + "/" + name, folder.path() / name);
}

double dot(const Point3& a, const Point3& b) {
  return static_cast<double>(a.x) * b.x + static_cast<double>(a.y) * b.y +
         static_cast<double>(a.z) * b.z;
}

Point3 faceNormal(const FullMesh& mesh, std::size_t t) {
  const Point3& a = mesh.positions[mesh.triangles[3 * t]];
  const Point3& b = mesh.positions[mesh.triangles[3 * t + 1]];
  const Point3& c = mesh.positions[mesh.triangles[3 * t + 2]];
  const double ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
  const double vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
  const double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
  const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
  return {static_cast<float>(nx / length), static_cast<float>(ny / length),
          static_cast<float>(nz / length)};
}

// The least cosine between a corner's normal and its triangle's normal, over the model.
double leastAgreement(const FullMesh& mesh, const ModelScene& scene) {
  double least = 1.0;
  for (const SceneMesh& part : scene.meshes) {
    EXPECT_EQ(part.normals.size(), part.vertexCount) << part.name;
    if (part.normals.size() != part.vertexCount) return -1.0;
    for (std::uint32_t t = part.firstTriangle; t < part.firstTriangle + part.triangleCount; ++t) {
      const Point3 face = faceNormal(mesh, t);
      for (int c = 0; c < 3; ++c) {
        const Point3& n = part.normals[mesh.triangles[3 * std::size_t{t} + c] - part.firstVertex];
        least = std::min(least, dot(n, face));
      }
    }
  }
  return least;
}

// A bend of the top layer of nodes (moved and turned), then F.
std::string bend() { return selectPatch(3) + translate('X', ".3") + rotate('Y', "25") + deform(); }

TEST(WholeModel, HardEdgesKeepTheirNormalsThroughAnUntouchedSave) {
  const ScratchFolder folder;
  copyFixture(folder, "hard_edges.obj");
  const Session loaded(load("hard_edges.obj"));
  // Each cube corner is three vertices, one for each face and its normal.
  ASSERT_EQ(loaded.state.mesh.geometry.positions.size(), 24U);
  EXPECT_NEAR(leastAgreement(loaded.state.mesh.geometry, loaded.state.mesh.scene), 1.0, 1e-6);
  for (const char* name : {"kept.glb", "kept.obj", "kept.ply"}) {
    const Session saved(load("hard_edges.obj") + save(name));
    const ModelImport again = importModel(name);
    ASSERT_EQ(again.failure, "") << name;
    EXPECT_EQ(again.mesh.positions.size(), 24U) << name;
    EXPECT_NEAR(leastAgreement(again.mesh, again.scene), 1.0, 1e-6) << name;
  }
}

TEST(WholeModel, NormalsMoveWithTheDeformationAndKeepFacingTheirTriangles) {
  const ScratchFolder folder;
  copyFixture(folder, "hard_edges.obj");
  const Session bent(load("hard_edges.obj") + bend() + save("bent.glb"));
  const MeshRecord& mesh = bent.state.mesh;
  const Session plain(load("hard_edges.obj"));
  EXPECT_NE(mesh.scene.meshes[0].normals, plain.state.mesh.scene.meshes[0].normals);
  EXPECT_NE(mesh.geometry.positions, plain.state.mesh.geometry.positions);
  // No face folds, so no corner's normal points against its triangle.
  EXPECT_GT(leastAgreement(mesh.geometry, mesh.scene), 0.5);
  const ModelImport again = importModel("bent.glb");
  ASSERT_EQ(again.failure, "");
  EXPECT_GT(leastAgreement(again.mesh, again.scene), 0.5);
}

TEST(WholeModel, UndoAndRedoBringTheNormalsBackWithThePositions) {
  const ScratchFolder folder;
  copyFixture(folder, "hard_edges.obj");
  const Session plain(load("hard_edges.obj"));
  const Session bent(load("hard_edges.obj") + bend());
  const Session turned(load("hard_edges.obj") + selectObject() + rotate('Z', "30"));
  const auto normalsOf = [](const Session& session) { return session.state.mesh.scene.meshes[0].normals; };
  ASSERT_NE(normalsOf(bent), normalsOf(plain));
  EXPECT_EQ(normalsOf(Session(load("hard_edges.obj") + bend() + undo())), normalsOf(plain));
  EXPECT_EQ(normalsOf(Session(load("hard_edges.obj") + bend() + undo() + redo())), normalsOf(bent));
  EXPECT_EQ(normalsOf(Session(load("hard_edges.obj") + selectObject() + rotate('Z', "30") + undo())),
            normalsOf(plain));
  EXPECT_NE(normalsOf(turned), normalsOf(plain));
}

TEST(WholeModel, ObjectEditsTurnTheNormals) {
  const ScratchFolder folder;
  copyFixture(folder, "hard_edges.obj");
  for (const std::string& edit : {rotate('Z', "90"), scale('X', "3"), scale('Y', "-2"),
                                  rotate('X', "30") + scale('Z', "0.5")}) {
    const Session edited(load("hard_edges.obj") + selectObject() + edit);
    EXPECT_NEAR(leastAgreement(edited.state.mesh.geometry, edited.state.mesh.scene),
                edit.find("-2") == std::string::npos ? 1.0 : -1.0, 1e-6)
        << edit;  // a mirror turns the triangles against their normals
  }
}

TEST(WholeModel, ColoursSecondTexCoordsAndTheNodeTreeSurviveASave) {
  const ScratchFolder folder;
  copyFixture(folder, "colours_two_uv.gltf");
  const Session loaded(load("colours_two_uv.gltf"));
  const ModelScene& scene = loaded.state.mesh.scene;
  ASSERT_EQ(scene.meshes.size(), 1U);
  ASSERT_EQ(scene.meshes[0].colours.size(), 1U);
  ASSERT_EQ(scene.meshes[0].moreTexCoords.size(), 1U);
  for (const char* name : {"again.glb", "again.gltf", "again.ply"}) {
    const Session saved(load("colours_two_uv.gltf") + save(name));
    const ModelImport again = importModel(name);
    ASSERT_EQ(again.failure, "") << name;
    ASSERT_EQ(again.scene.meshes.size(), 1U) << name;
    const SceneMesh& part = again.scene.meshes[0];
    if (std::string(name).ends_with(".ply")) {
      // PLY holds colours as bytes (and one texture coordinate set).
      ASSERT_EQ(part.colours.size(), 1U);
      ASSERT_EQ(part.colours[0].size(), scene.meshes[0].colours[0].size());
      for (std::size_t v = 0; v < part.colours[0].size(); ++v) {
        EXPECT_NEAR(part.colours[0][v].alpha, scene.meshes[0].colours[0][v].alpha, 1.0 / 255);
        EXPECT_NEAR(part.colours[0][v].green, scene.meshes[0].colours[0][v].green, 1.0 / 255);
      }
      continue;
    }
    EXPECT_EQ(part.colours, scene.meshes[0].colours) << name;
    EXPECT_EQ(part.texCoords, scene.meshes[0].texCoords) << name;
    EXPECT_EQ(part.moreTexCoords, scene.meshes[0].moreTexCoords) << name;
    // The tree as Blender's outliner shows it: body holding wing and marker.
    std::vector<std::string> names;
    for (const SceneNode& node : again.scene.nodes) {
      names.push_back(node.name + "<" +
                      (node.parent == noParent ? "" : again.scene.nodes[node.parent].name));
    }
    EXPECT_NE(std::find(names.begin(), names.end(), "wing<body"), names.end()) << name;
    EXPECT_NE(std::find(names.begin(), names.end(), "marker<body"), names.end()) << name;
  }
}

// The texture properties of a material: (key, texture type, index) of each.
std::set<std::string> textureSlots(const SceneMaterial& material) {
  std::set<std::string> slots;
  for (const MaterialProperty& property : material.properties) {
    if (property.key == "$tex.file" || property.key == "$tex.uvwsrc") {
      std::string text = property.key + " " + std::to_string(property.semantic) + " " +
                         std::to_string(property.index);
      if (property.key == "$tex.uvwsrc" && property.data.size() >= 4) {
        std::int32_t set = 0;
        std::memcpy(&set, property.data.data(), 4);
        text += " set " + std::to_string(set);
      }
      slots.insert(text);
    }
  }
  return slots;
}

std::vector<float> floatsOf(const SceneMaterial& material, const std::string& key) {
  for (const MaterialProperty& property : material.properties) {
    if (property.key != key || property.type != 1) continue;
    std::vector<float> values(property.data.size() / 4);
    std::memcpy(values.data(), property.data.data(), values.size() * 4);
    return values;
  }
  return {};
}

TEST(WholeModel, EmbeddedImageEverySlotAndTheFactorsSurvive) {
  const ScratchFolder folder;
  copyFixture(folder, "textured.glb");
  std::filesystem::create_directory(folder.path() / "elsewhere");
  const Session loaded(load("textured.glb"));
  const ModelScene& scene = loaded.state.mesh.scene;
  ASSERT_EQ(scene.textures.size(), 1U);
  const std::string image = scene.textures[0].bytes;
  ASSERT_TRUE(image.starts_with("\x89PNG"));
  const std::set<std::string> slots = textureSlots(scene.materials[0]);
  // Base colour, metallic-roughness, normal and emissive maps, the last two on set 1.
  EXPECT_GE(slots.size(), 8U);
  const std::vector<float> emissive = floatsOf(scene.materials[0], "$clr.emissive");
  ASSERT_GE(emissive.size(), 3U);
  EXPECT_EQ(emissive[0], 0.5F);

  const Session saved(load("textured.glb") + save("elsewhere/copy.glb") +
                      save("elsewhere/copy.gltf") + save("elsewhere/copy.obj"));
  const ModelImport gltf = importModel("elsewhere/copy.gltf");
  ASSERT_EQ(gltf.failure, "");
  EXPECT_EQ(textureSlots(gltf.scene.materials[0]), slots);
  const ModelImport glb = importModel("elsewhere/copy.glb");
  ASSERT_EQ(glb.failure, "");
  ASSERT_EQ(glb.scene.textures.size(), 1U);
  EXPECT_EQ(glb.scene.textures[0].bytes, image);
  EXPECT_EQ(textureSlots(glb.scene.materials[0]), slots);
  EXPECT_EQ(floatsOf(glb.scene.materials[0], "$clr.emissive"), emissive);
  EXPECT_EQ(floatsOf(glb.scene.materials[0], "$mat.roughnessFactor"),
            floatsOf(scene.materials[0], "$mat.roughnessFactor"));
  EXPECT_EQ(glb.scene.meshes[0].normals, scene.meshes[0].normals);
  // An OBJ holds no image: it goes beside the file, and the library names it.
  EXPECT_EQ(folder.read("elsewhere/copy_texture0.png"), image);
  EXPECT_NE(folder.read("elsewhere/copy.mtl").find("map_Kd copy_texture0.png"), std::string::npos);
}

TEST(WholeModel, RelativeTexturePathNamesTheImageFromTheSavesFolder) {
  const ScratchFolder folder;
  for (const char* name : {"two_materials.obj", "two_materials.mtl", "wood.png"}) copyFixture(folder, name);
  std::filesystem::create_directory(folder.path() / "out");
  const Session saved(load("two_materials.obj") + save("out/moved.obj") + save("out/moved.gltf"));
  EXPECT_NE(folder.read("out/moved.mtl").find("map_Kd ../wood.png"), std::string::npos);
  EXPECT_NE(folder.read("out/moved.gltf").find("\"../wood.png\""), std::string::npos);
}

TEST(WholeModel, ImageGltfCannotHoldBecomesAnEmbeddedPng) {
  const ScratchFolder folder;
  for (const char* name : {"tga_texture.obj", "tga_texture.mtl", "stone.tga"}) copyFixture(folder, name);
  const Session saved(load("tga_texture.obj") + save("stone.glb") + save("stone.obj"));
  const ModelImport glb = importModel("stone.glb");
  ASSERT_EQ(glb.failure, "");
  ASSERT_EQ(glb.scene.textures.size(), 1U);
  EXPECT_TRUE(glb.scene.textures[0].bytes.starts_with("\x89PNG\r\n\x1a\n"));
  EXPECT_EQ(glb.scene.materials[0].diffuseTexture, "*0");
  // Other formats keep the path to the image as it is.
  EXPECT_NE(folder.read("stone.mtl").find("map_Kd stone.tga"), std::string::npos);
}

// Debian's ClearCoatTest (when the test models are installed): six images in, six out.
TEST(WholeModel, EveryTextureOfAModelWithManyMapsIsKept) {
  const std::string model = "/usr/share/assimp/models/glTF2/ClearCoat-glTF/ClearCoatTest.gltf";
  if (!std::filesystem::exists(model)) GTEST_SKIP() << "assimp-testmodels is not installed";
  const ScratchFolder folder;
  const ModelImport original = importModel(model);
  ASSERT_EQ(original.failure, "");
  const auto images = [](const ModelImport& loaded) {
    std::set<std::string> files;
    for (const SceneMaterial& material : loaded.scene.materials) {
      for (const MaterialProperty& property : material.properties) {
        if (property.key == "$tex.file") {
          files.insert((std::filesystem::path(loaded.scene.sourceFolder) / property.data.substr(4))
                           .lexically_normal()
                           .string());
        }
      }
    }
    return files;
  };
  EXPECT_EQ(images(original).size(), 6U);
  ASSERT_EQ(saveModel("clearcoat.glb", original.mesh, original.scene), "");
  const ModelImport again = importModel("clearcoat.glb");
  ASSERT_EQ(again.failure, "");
  EXPECT_EQ(images(again), images(original));
}

}  // namespace
