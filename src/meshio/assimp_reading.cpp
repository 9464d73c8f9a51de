#include "meshio/assimp_reading.h"

#include <assimp/material.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <algorithm>
#include <assimp/Importer.hpp>
#include <cmath>

namespace {

// The structure is validated first: the later steps assert (and abort) on
// some malformed scenes, such as a light that no node holds.
constexpr unsigned importSteps = aiProcess_ValidateDataStructure | aiProcess_Triangulate |
                                 aiProcess_PreTransformVertices | aiProcess_SortByPType;

std::string cutText(const aiString& text) {
  return std::string(text.C_Str(), std::min<std::size_t>(text.length, maxTransferText));
}

float finiteOr(float value, float fallback) { return std::isfinite(value) ? value : fallback; }

SceneMaterial materialOf(const aiMaterial& source) {
  SceneMaterial material;
  aiString name;
  if (source.Get(AI_MATKEY_NAME, name) == AI_SUCCESS) material.name = cutText(name);
  aiColor3D diffuse;
  if (source.Get(AI_MATKEY_COLOR_DIFFUSE, diffuse) == AI_SUCCESS) {
    material.diffuseRed = finiteOr(diffuse.r, material.diffuseRed);
    material.diffuseGreen = finiteOr(diffuse.g, material.diffuseGreen);
    material.diffuseBlue = finiteOr(diffuse.b, material.diffuseBlue);
  }
  aiString texture;
  // A texture embedded in the file ("*0") is not kept: only paths go along.
  if (source.GetTexture(aiTextureType_DIFFUSE, 0, &texture) == AI_SUCCESS && texture.length > 0 &&
      texture.C_Str()[0] != '*') {
    material.diffuseTexture = cutText(texture);
  }
  return material;
}

bool isFiniteVector(const aiVector3D& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The faces of `source` that are triangles.
std::uint64_t triangleCountOf(const aiMesh& source) {
  std::uint64_t count = 0;
  for (unsigned f = 0; f < source.mNumFaces; ++f) {
    count += source.mFaces[f].mNumIndices == 3 && source.mFaces[f].mIndices != nullptr;
  }
  return count;
}

// True when a mesh of `scene` gives every corner a vertex of its own (as the
// OBJ and STL readers do), so that identical vertices are worth joining. An
// indexed mesh (glTF, PLY, ...) is left as it is: joining a million vertices
// takes half a second.
bool hasUnsharedCorners(const aiScene& scene) {
  for (unsigned m = 0; m < scene.mNumMeshes; ++m) {
    const aiMesh* mesh = scene.mMeshes[m];
    if (mesh != nullptr && mesh->mNumFaces > 0 &&
        std::uint64_t{mesh->mNumVertices} >= 3 * std::uint64_t{mesh->mNumFaces}) {
      return true;
    }
  }
  return false;
}

// True when a mesh of `scene` has a face of three or more corners.
bool hasSurfaces(const aiScene& scene) {
  for (unsigned m = 0; m < scene.mNumMeshes; ++m) {
    const aiMesh* mesh = scene.mMeshes[m];
    if (mesh == nullptr || mesh->mFaces == nullptr) continue;
    for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
      if (mesh->mFaces[f].mNumIndices >= 3) return true;
    }
  }
  return false;
}

// The transfer of a file the import steps refused: a model of no meshes when
// the file read without any step has no surfaces (a point cloud, lines, a
// scene of lights: Assimp's reason would be about its steps), else Assimp's reason.
std::string refusal(const std::string& path, const std::string& reason) {
  Assimp::Importer plain;
  const aiScene* bare = plain.ReadFile(path, 0);
  if (bare != nullptr && !hasSurfaces(*bare)) return encodeModelTransfer({}, {});
  return encodeImportFailure(reason);
}

}  // namespace

std::string importWithAssimp(const std::string& path, const TransferLimits& limits) {
  Assimp::Importer importer;
  // Point and line meshes stay in the scene (removing them would leave it
  // empty, which Assimp reports as a failure) and are left out below.
  const aiScene* scene = importer.ReadFile(path, importSteps);
  if (scene == nullptr) return refusal(path, importer.GetErrorString());
  if (hasUnsharedCorners(*scene)) {
    scene = importer.ApplyPostProcessing(aiProcess_JoinIdenticalVertices);
    if (scene == nullptr) return encodeImportFailure(importer.GetErrorString());
  }

  // The meshes that keep triangles, and the totals checked before any copy.
  std::vector<const aiMesh*> kept;
  std::uint64_t vertexTotal = 0;
  std::uint64_t triangleTotal = 0;
  for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
    const aiMesh* source = scene->mMeshes[m];
    if (source == nullptr || source->mVertices == nullptr || source->mFaces == nullptr) continue;
    const std::uint64_t triangles = triangleCountOf(*source);
    if (triangles == 0) continue;
    kept.push_back(source);
    vertexTotal += source->mNumVertices;
    triangleTotal += triangles;
  }
  if (vertexTotal > limits.maxVertices || triangleTotal > limits.maxTriangles) {
    return encodeTooBig(vertexTotal, triangleTotal);
  }
  if (kept.size() > maxTransferMeshes || scene->mNumMaterials > maxTransferMaterials) {
    return encodeImportFailure("too many meshes or materials");
  }

  FullMesh mesh;
  ModelScene model;
  mesh.positions.reserve(static_cast<std::size_t>(vertexTotal));
  mesh.triangles.reserve(static_cast<std::size_t>(triangleTotal) * 3);
  for (unsigned k = 0; k < scene->mNumMaterials; ++k) {
    model.materials.push_back(scene->mMaterials[k] != nullptr ? materialOf(*scene->mMaterials[k])
                                                              : SceneMaterial{});
  }
  if (model.materials.empty()) model.materials.emplace_back();
  for (const aiMesh* source : kept) {
    SceneMesh part;
    part.name = cutText(source->mName);
    part.materialIndex =
        source->mMaterialIndex < model.materials.size() ? source->mMaterialIndex : 0;
    part.firstVertex = static_cast<std::uint32_t>(mesh.positions.size());
    part.vertexCount = source->mNumVertices;
    part.firstTriangle = static_cast<std::uint32_t>(mesh.triangles.size() / 3);
    for (unsigned v = 0; v < source->mNumVertices; ++v) {
      const aiVector3D& p = source->mVertices[v];
      if (!isFiniteVector(p)) return encodeImportFailure("a vertex is not a finite number");
      mesh.positions.push_back({p.x, p.y, p.z});
    }
    if (source->HasTextureCoords(0)) {
      part.texCoords.reserve(source->mNumVertices);
      for (unsigned v = 0; v < source->mNumVertices; ++v) {
        const aiVector3D& uv = source->mTextureCoords[0][v];
        part.texCoords.push_back({finiteOr(uv.x, 0.0F), finiteOr(uv.y, 0.0F)});
      }
    }
    for (unsigned f = 0; f < source->mNumFaces; ++f) {
      const aiFace& face = source->mFaces[f];
      if (face.mNumIndices != 3 || face.mIndices == nullptr) continue;
      for (unsigned c = 0; c < 3; ++c) {
        if (face.mIndices[c] >= source->mNumVertices) {
          return encodeImportFailure("a triangle names a missing vertex");
        }
        mesh.triangles.push_back(part.firstVertex + face.mIndices[c]);
      }
    }
    part.triangleCount = static_cast<std::uint32_t>(mesh.triangles.size() / 3) - part.firstTriangle;
    model.meshes.push_back(std::move(part));
  }
  importer.FreeScene();
  return encodeModelTransfer(mesh, model);
}
