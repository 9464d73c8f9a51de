// ModelScene: what an import keeps for the save besides the positions: the
// meshes of the model file (as ranges of the FullMesh) with their normals,
// texture coordinate sets and vertex colours, the materials with every
// property the importer read (colours, factors, texture slots), the images
// embedded in the file, the node tree, the folder the model came from, and
// the fit that moved the model into the world.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "geometry/model_fit.h"
#include "geometry/point3.h"

// One texture coordinate pair (u, v) as the model file gives it.
struct TexCoord2 {
  float u = 0.0F;
  float v = 0.0F;
};

inline bool operator==(const TexCoord2& a, const TexCoord2& b) { return a.u == b.u && a.v == b.v; }

// One vertex colour: red, green, blue, alpha, 0 to 1 as the file gives them.
struct VertexColour {
  float red = 0.0F;
  float green = 0.0F;
  float blue = 0.0F;
  float alpha = 1.0F;
};

inline bool operator==(const VertexColour& a, const VertexColour& b) {
  return a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha;
}

// One property of a material as Assimp's importer holds it: its key
// ("$clr.diffuse", "$tex.file", "$mat.gltf.pbrMetallicRoughness.metallicFactor",
// ...), texture type (semantic) and index for texture properties (0 else),
// the type of its data (aiPropertyTypeInfo: 1 float, 2 double, 3 string,
// 4 integer, 5 bytes) and its bytes as Assimp stores them (a string: u32
// length, the bytes, a zero).
struct MaterialProperty {
  std::string key;
  std::uint32_t semantic = 0;
  std::uint32_t index = 0;
  std::uint32_t type = 0;
  std::string data;
};

inline bool operator==(const MaterialProperty& a, const MaterialProperty& b) {
  return a.key == b.key && a.semantic == b.semantic && a.index == b.index && a.type == b.type &&
         a.data == b.data;
}

// A material: its name, diffuse colour (red, green, blue, 0 to 1) and diffuse
// texture (a path as the model file names it, "*N" for the scene's embedded
// image N, "" for none), and every property the importer read (empty for a
// RAW file's plain material). A save writes the properties when there are
// any (they hold the name, colours and texture paths too), else the name and
// the diffuse colour and texture.
struct SceneMaterial {
  std::string name;
  float diffuseRed = 0.8F;
  float diffuseGreen = 0.8F;
  float diffuseBlue = 0.8F;
  std::string diffuseTexture;
  std::vector<MaterialProperty> properties;
};

// An image embedded in the model file (a GLB's buffer, an FBX or a ZAE
// archive), in its compressed file form: `formatHint` is its extension
// ("png", "jpg", ...), `fileName` the name the file gave it ("" for none).
// A texture path "*N" names the scene's image N.
struct SceneTexture {
  std::string formatHint;
  std::string fileName;
  std::string bytes;
};

// A node of the model's tree: its name, its parent (an index into
// ModelScene::nodes before it; noParent for the root) and the meshes it
// holds (indices into ModelScene::meshes). The nodes' transforms are baked
// into the positions, so a node places nothing.
inline constexpr std::uint32_t noParent = 0xFFFFFFFFU;
struct SceneNode {
  std::string name;
  std::uint32_t parent = noParent;
  std::vector<std::uint32_t> meshes;
};

// One mesh of the model: vertices firstVertex .. firstVertex + vertexCount - 1
// and triangles firstTriangle .. firstTriangle + triangleCount - 1 of the
// FullMesh (a triangle's indices stay inside the mesh's vertices).
// texCoords holds one pair a vertex of the mesh, or is empty; so do the
// further sets (moreTexCoords[k] is the set k + 1), the colour sets, and the
// normals (unit directions, world and model axes alike, since the fit moves
// and scales the same on every axis; empty when the file gave none: a save
// then computes them from the positions).
struct SceneMesh {
  std::string name;
  std::uint32_t materialIndex = 0;  // into ModelScene::materials
  std::uint32_t firstVertex = 0;
  std::uint32_t vertexCount = 0;
  std::uint32_t firstTriangle = 0;
  std::uint32_t triangleCount = 0;
  std::vector<TexCoord2> texCoords;
  std::vector<std::vector<TexCoord2>> moreTexCoords;
  std::vector<std::vector<VertexColour>> colours;
  std::vector<Point3> normals;
};

// The meshes cover the FullMesh in order, without gaps. A scene with no
// meshes (a RAW file) saves as one mesh of every triangle with one plain
// material and the identity fit. With no nodes a save gives each mesh a node
// of its own under one root; otherwise every mesh is held by exactly one
// node. sourceFolder: the model file's folder as an absolute path (with no
// final slash), from which its relative texture paths are read; "" for none.
struct ModelScene {
  std::vector<SceneMesh> meshes;
  std::vector<SceneMaterial> materials;  // every materialIndex is below its size
  std::vector<SceneTexture> textures;
  std::vector<SceneNode> nodes;
  std::string sourceFolder;
  ModelFit fit;
};
