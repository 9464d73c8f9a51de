// ModelScene: what an import keeps for the save besides the positions: the
// meshes of the model file (as ranges of the FullMesh), their texture
// coordinates and materials, and the fit that moved the model into the world.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "geometry/model_fit.h"

// One texture coordinate pair (u, v) as the model file gives it.
struct TexCoord2 {
  float u = 0.0F;
  float v = 0.0F;
};

inline bool operator==(const TexCoord2& a, const TexCoord2& b) { return a.u == b.u && a.v == b.v; }

// A material: its name, diffuse colour (red, green, blue, 0 to 1) and diffuse
// texture (a path as the model file names it, "" for none).
struct SceneMaterial {
  std::string name;
  float diffuseRed = 0.8F;
  float diffuseGreen = 0.8F;
  float diffuseBlue = 0.8F;
  std::string diffuseTexture;
};

// One mesh of the model: vertices firstVertex .. firstVertex + vertexCount - 1
// and triangles firstTriangle .. firstTriangle + triangleCount - 1 of the
// FullMesh (a triangle's indices stay inside the mesh's vertices).
// texCoords holds one pair a vertex of the mesh, or is empty.
struct SceneMesh {
  std::string name;
  std::uint32_t materialIndex = 0;  // into ModelScene::materials
  std::uint32_t firstVertex = 0;
  std::uint32_t vertexCount = 0;
  std::uint32_t firstTriangle = 0;
  std::uint32_t triangleCount = 0;
  std::vector<TexCoord2> texCoords;
};

// The meshes cover the FullMesh in order, without gaps. A scene with no
// meshes (a RAW file) saves as one mesh of every triangle with one plain
// material and the identity fit.
struct ModelScene {
  std::vector<SceneMesh> meshes;
  std::vector<SceneMaterial> materials;  // every materialIndex is below its size
  ModelFit fit;
};
