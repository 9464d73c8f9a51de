// The OBJ writer against Assimp's own OBJ exporter on the same scenes (two
// materials and texture coordinates; a node transform and vertex colours;
// a mesh without texture coordinates beside one with them): both read back
// with Assimp to the same corners, bit for bit, the same mesh and material
// names, and the same material library.
#include "meshio/obj_writing.h"

#include <assimp/material.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <gtest/gtest.h>

#include <assimp/Exporter.hpp>
#include <assimp/Importer.hpp>
#include <bit>
#include <fstream>
#include <string>
#include <vector>

#include "support/scratch_folder.h"

namespace {

const std::string fixtures = FFD_MODEL_FIXTURES;

// Every corner of every face of every mesh as the bits of its position,
// texture coordinates, normal and colour, then the mesh and material names.
std::vector<std::string> readBack(const std::string& path) {
  Assimp::Importer importer;
  const aiScene* scene = importer.ReadFile(path, 0);
  EXPECT_NE(scene, nullptr) << importer.GetErrorString();
  std::vector<std::string> out;
  if (scene == nullptr) return out;
  auto bits = [](float f) { return std::to_string(std::bit_cast<std::uint32_t>(f)) + " "; };
  for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
    const aiMesh& mesh = *scene->mMeshes[m];
    aiString material;
    scene->mMaterials[mesh.mMaterialIndex]->Get(AI_MATKEY_NAME, material);
    out.push_back(std::string("mesh ") + mesh.mName.C_Str() + " material " + material.C_Str());
    for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
      for (unsigned c = 0; c < mesh.mFaces[f].mNumIndices; ++c) {
        const unsigned v = mesh.mFaces[f].mIndices[c];
        std::string corner =
            bits(mesh.mVertices[v].x) + bits(mesh.mVertices[v].y) + bits(mesh.mVertices[v].z);
        if (mesh.mTextureCoords[0] != nullptr) {
          corner += "uv " + bits(mesh.mTextureCoords[0][v].x) + bits(mesh.mTextureCoords[0][v].y);
        }
        if (mesh.mNormals != nullptr) {
          corner +=
              "n " + bits(mesh.mNormals[v].x) + bits(mesh.mNormals[v].y) + bits(mesh.mNormals[v].z);
        }
        if (mesh.mColors[0] != nullptr) {
          corner += "c " + bits(mesh.mColors[0][v].r) + bits(mesh.mColors[0][v].g) +
                    bits(mesh.mColors[0][v].b);
        }
        out.push_back(corner);
      }
    }
  }
  for (unsigned k = 0; k < scene->mNumMaterials; ++k) {
    aiColor3D diffuse;
    scene->mMaterials[k]->Get(AI_MATKEY_COLOR_DIFFUSE, diffuse);
    aiString texture;
    scene->mMaterials[k]->GetTexture(aiTextureType_DIFFUSE, 0, &texture);
    out.push_back("material " + bits(diffuse.r) + bits(diffuse.g) + bits(diffuse.b) +
                  texture.C_Str());
  }
  return out;
}

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

TEST(ObjWriting, ReadsBackAsAssimpsOwnExportDoes) {
  const struct {
    const char* label;
    const char* fixture;
    bool transformAndColours;
  } cases[] = {
      {"two materials with texture coordinates", "two_materials.obj", false},
      {"node transform and vertex colours", "two_materials.obj", true},
      {"two objects without texture coordinates", "two_objects.obj", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const ScratchFolder folder;
    Assimp::Importer importer;
    const aiScene* read = importer.ReadFile(fixtures + "/" + c.fixture,
                                            aiProcess_Triangulate | aiProcess_GenSmoothNormals);
    ASSERT_NE(read, nullptr) << importer.GetErrorString();
    auto* scene = const_cast<aiScene*>(read);
    if (c.transformAndColours) {
      scene->mRootNode->mTransformation = aiMatrix4x4(0.5F, -0.8F, 0.0F, 3.0F, 0.8F, 0.5F, 0.0F,
                                                      -1.25F, 0.0F, 0.0F, 2.0F, 0.5F, 0, 0, 0, 1);
      aiMesh& mesh = *scene->mMeshes[0];
      mesh.mColors[0] = new aiColor4D[mesh.mNumVertices];
      for (unsigned v = 0; v < mesh.mNumVertices; ++v) {
        mesh.mColors[0][v] = aiColor4D(0.1F * static_cast<float>(v % 10), 0.3F, 0.7F, 1.0F);
      }
    }
    Assimp::Exporter exporter;
    ASSERT_EQ(exporter.Export(scene, "obj", (folder.path() / "assimp.obj").string()), AI_SUCCESS);
    const std::string ours = (folder.path() / "ours.obj").string();
    const ObjFiles files = writeObjFiles(*scene, ours);
    EXPECT_EQ(files.materialName, (folder.path() / "ours.mtl").string());
    EXPECT_NE(files.objText.find("\nmtllib ours.mtl\n"), std::string::npos);
    writeFile(ours, files.objText);
    writeFile(files.materialName, files.materialText);
    const std::vector<std::string> expected = readBack((folder.path() / "assimp.obj").string());
    EXPECT_EQ(readBack(ours), expected);
    EXPECT_GT(expected.size(), 8U);  // the meshes, their corners and the materials
  }
}

}  // namespace
