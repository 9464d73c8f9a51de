// Names in saved files: a model whose node, mesh, material and texture names
// hold line breaks, OBJ statements and quotes saves in every format the save
// writes as the same lines as with plain names and loads back as its one
// triangle; a glTF file whose mesh, or root, is named as the file keeps its
// buffer beside it; a material and mesh named in Latin-1 make valid UTF-8 in glTF and
// GLB (and keep their bytes in OBJ, which states no encoding).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "meshio/model_import.h"
#include "meshio/model_names.h"
#include "meshio/model_save.h"
#include "meshio_test_support.h"
#include "support/scratch_folder.h"

namespace {

const std::string fixtures = FFD_MODEL_FIXTURES;

// The files a save of `name` makes: the target and its side files.
std::vector<std::string> savedFiles(const std::string& name) {
  std::vector<std::string> files = sideFileNames(name, assimpExporterFor(name));
  files.insert(files.begin(), name);
  return files;
}

// The part of a saved file that its lines structure: all of a text format's
// file, the header of a PLY file, nothing of a binary file.
std::string linedPart(const std::string& file) {
  const std::string bytes = readBytes(file);
  if (file.ends_with(".ply")) return bytes.substr(0, bytes.find("end_header"));
  for (const char* text : {".obj", ".mtl", ".gltf", ".dae", ".fbx", ".x3d", ".x"}) {
    if (file.ends_with(text)) return bytes;
  }
  return "";
}

bool hasControls(const std::string& text) {
  return std::any_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 32 || c == 127; });
}

long lineCount(const std::string& bytes) { return std::count(bytes.begin(), bytes.end(), '\n'); }

// A strict UTF-8 check, sequence by sequence (no overlong forms, surrogates
// or code points beyond U+10FFFF).
bool isUtf8(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = 1;
    std::uint32_t low = 0;
    std::uint32_t value = lead;
    if (lead >= 0x80) {
      if ((lead & 0xE0U) == 0xC0U) {
        length = 2, low = 0x80, value = lead & 0x1FU;
      } else if ((lead & 0xF0U) == 0xE0U) {
        length = 3, low = 0x800, value = lead & 0x0FU;
      } else if ((lead & 0xF8U) == 0xF0U) {
        length = 4, low = 0x10000, value = lead & 0x07U;
      } else {
        return false;
      }
      if (at + length > text.size()) return false;
      for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[at + k]);
        if ((next & 0xC0U) != 0x80U) return false;
        value = (value << 6) | (next & 0x3FU);
      }
      if (value < low || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
    }
    at += length;
  }
  return true;
}

// The JSON of a saved glTF file, or the JSON chunk of a GLB file.
std::string gltfJson(const std::string& name) {
  const std::string bytes = readBytes(name);
  if (!name.ends_with(".glb")) return bytes;
  std::uint32_t length = 0;
  if (bytes.size() < 20) return "";
  std::memcpy(&length, bytes.data() + 12, 4);
  return bytes.substr(20, length);
}

class HostileNamesSave : public testing::TestWithParam<std::string> {};

TEST_P(HostileNamesSave, AddNoLinesAndTheModelLoadsBackWhole) {
  const ModelImport hostile = importModel(fixtures + "/hostile_names.gltf");
  ASSERT_EQ(hostile.failure, "");
  ASSERT_EQ(hostile.scene.meshes.size(), 1U);
  ASSERT_EQ(hostile.scene.materials.size(), 1U);
  // The import hands the names on as the file has them.
  EXPECT_NE(hostile.scene.meshes[0].name.find("\"m\" 'm'\n"), std::string::npos);
  EXPECT_NE(hostile.scene.materials[0].name.find("\nmtllib /etc/passwd"), std::string::npos);
  EXPECT_NE(hostile.scene.materials[0].diffuseTexture.find('\n'), std::string::npos);
  ModelScene plain = hostile.scene;
  plain.meshes[0].name = "plain";
  plain.materials[0].name = "plain";
  plain.materials[0].diffuseTexture = "plain.png";

  const ScratchFolder folder;
  const std::string named = "named." + GetParam();
  const std::string simple = "plain." + GetParam();
  ASSERT_EQ(saveModel(named, hostile.mesh, hostile.scene), "");
  ASSERT_EQ(saveModel(simple, hostile.mesh, plain), "");
  const std::vector<std::string> namedFiles = savedFiles(named);
  const std::vector<std::string> plainFiles = savedFiles(simple);
  for (std::size_t k = 0; k < namedFiles.size(); ++k) {
    const std::string lined = linedPart(namedFiles[k]);
    EXPECT_EQ(lineCount(lined), lineCount(linedPart(plainFiles[k]))) << namedFiles[k] << ":\n"
                                                                     << lined;
    const std::string bytes = readBytes(namedFiles[k]);
    EXPECT_EQ(bytes.find("\nmtllib /etc/passwd"), std::string::npos) << namedFiles[k];
    EXPECT_EQ(bytes.find("\nmap_Kd /etc/passwd"), std::string::npos) << namedFiles[k];
    EXPECT_EQ(lined.find('\r'), std::string::npos) << namedFiles[k];
  }
  const ModelImport again = importModel(named);
  ASSERT_EQ(again.failure, "");
  EXPECT_EQ(again.mesh.triangles.size(), 3U);
  ASSERT_EQ(again.scene.meshes.size(), 1U);
  EXPECT_FALSE(hasControls(again.scene.meshes[0].name)) << again.scene.meshes[0].name;
  for (const SceneMaterial& material : again.scene.materials) {
    EXPECT_FALSE(hasControls(material.name)) << material.name;
    EXPECT_FALSE(hasControls(material.diffuseTexture)) << material.diffuseTexture;
  }
}

// Every format the save writes.
INSTANTIATE_TEST_SUITE_P(Formats, HostileNamesSave, testing::ValuesIn(savedModelExtensions()),
                         [](const auto& info) { return info.param; });

// Assimp names a glTF buffer after the file unless a node has that name.
TEST(GltfSave, MeshOrRootNamedAsTheFileKeepsItsBufferBesideIt) {
  const ScratchFolder folder;
  FullMesh mesh;
  mesh.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  mesh.triangles = {0, 1, 2};
  ModelScene scene;
  scene.materials.emplace_back();
  scene.meshes.push_back({"engine", 0, 0, 3, 0, 1, {}, {}, {}, {}});
  ASSERT_EQ(saveModel("engine.gltf", mesh, scene), "");
  EXPECT_TRUE(folder.exists("engine.bin"));
  ASSERT_EQ(importModel("engine.gltf").failure, "");
  // The root node of every saved scene is "root"; a RAW mesh has no scene.
  ASSERT_EQ(saveModel("root.gltf", mesh, {}), "");
  EXPECT_TRUE(folder.exists("root.bin"));
  EXPECT_EQ(importModel("root.gltf").mesh.triangles.size(), 3U);
}

struct Latin1Case {
  const char* extension;
  const char* material;  // as it loads back
  const char* mesh;
  const char* texture;
};

class Latin1NamesSave : public testing::TestWithParam<Latin1Case> {};

TEST_P(Latin1NamesSave, BecomeUtf8WhereTheFormatAsksForIt) {
  const Latin1Case& c = GetParam();
  const ScratchFolder folder;
  // The model and an image of the name it gives (glTF names only images that are there).
  for (const char* name : {"latin1_name.obj", "latin1_name.mtl"}) {
    std::filesystem::copy_file(fixtures + "/" + name, folder.path() / name);
  }
  folder.write("Terraind\346k.jpg", "\xFF\xD8\xFF\xE0 not a whole JPEG");
  const ModelImport latin1 = importModel("latin1_name.obj");
  ASSERT_EQ(latin1.failure, "");
  ASSERT_EQ(latin1.scene.materials.size(), 1U);
  EXPECT_EQ(latin1.scene.materials[0].name, "Terraind\346k");

  const std::string name = std::string("terrain.") + c.extension;
  ASSERT_EQ(saveModel(name, latin1.mesh, latin1.scene), "");
  if (!name.ends_with(".obj")) {
    EXPECT_TRUE(isUtf8(gltfJson(name))) << gltfJson(name);
  }
  const ModelImport again = importModel(name);
  ASSERT_EQ(again.failure, "");
  ASSERT_EQ(again.scene.materials.size(), 1U);
  ASSERT_EQ(again.scene.meshes.size(), 1U);
  EXPECT_EQ(again.scene.materials[0].name, c.material);
  EXPECT_EQ(again.scene.meshes[0].name, c.mesh);
  if (std::string(c.texture).empty()) {
    EXPECT_EQ(again.scene.materials[0].diffuseTexture, "");
  } else {
    EXPECT_EQ(textureFile(again.scene, again.scene.materials[0].diffuseTexture),
              textureFile(latin1.scene, c.texture));
  }
}

// "\346" is the Latin-1 "ae" letter, "\303\246" its UTF-8 form. The triangle
// has no texture coordinates, so glTF, whose textures need them, has no texture.
const Latin1Case latin1Cases[] = {
    {"glb", "Terraind\303\246k", "Fl\303\246de", ""},
    {"gltf", "Terraind\303\246k", "Fl\303\246de", ""},
    {"obj", "Terraind\346k", "Fl\346de", "Terraind\346k.jpg"},
};

INSTANTIATE_TEST_SUITE_P(Formats, Latin1NamesSave, testing::ValuesIn(latin1Cases),
                         [](const auto& info) { return std::string(info.param.extension); });

}  // namespace
