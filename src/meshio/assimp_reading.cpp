#include "meshio/assimp_reading.h"

#include <assimp/material.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <algorithm>
#include <array>
#include <assimp/Importer.hpp>
#include <cmath>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "meshio/confined_files.h"
#include "meshio/declared_sizes.h"

namespace {

// The structure is validated first: the later steps assert (and abort) on
// some malformed scenes, such as a light that no node holds. The node
// transforms are baked in afterwards (bakeNodeTransforms).
constexpr unsigned importSteps =
    aiProcess_ValidateDataStructure | aiProcess_Triangulate | aiProcess_SortByPType;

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
  if (source.GetTexture(aiTextureType_DIFFUSE, 0, &texture) == AI_SUCCESS && texture.length > 0) {
    material.diffuseTexture = cutText(texture);
  }
  // Every property as the importer holds it; one too long for the transfer
  // (no material of a format Assimp reads has one) is left out.
  for (unsigned p = 0; p < source.mNumProperties && p < maxTransferProperties; ++p) {
    const aiMaterialProperty* property = source.mProperties[p];
    if (property == nullptr || property->mKey.length == 0 || property->mKey.length > maxTransferText ||
        property->mDataLength > maxTransferPropertyBytes || property->mData == nullptr) {
      continue;
    }
    MaterialProperty kept;
    kept.key = property->mKey.C_Str();
    kept.semantic = property->mSemantic;
    kept.index = property->mIndex;
    kept.type = static_cast<std::uint32_t>(property->mType);
    kept.data.assign(property->mData, property->mDataLength);
    material.properties.push_back(std::move(kept));
  }
  return material;
}

// The images embedded in the file, in their compressed form; an image
// Assimp holds as raw texels (mHeight > 0) is kept as an empty image, which
// a save leaves out, so that the indices of the others stay.
std::vector<SceneTexture> texturesOf(const aiScene& scene) {
  std::vector<SceneTexture> textures;
  for (unsigned k = 0; k < scene.mNumTextures && k < maxTransferTextures; ++k) {
    const aiTexture* source = scene.mTextures[k];
    SceneTexture texture;
    if (source != nullptr && source->mHeight == 0 && source->pcData != nullptr) {
      texture.formatHint = std::string(source->achFormatHint,
                                       strnlen(source->achFormatHint, sizeof(source->achFormatHint)));
      texture.fileName = cutText(source->mFilename);
      texture.bytes.assign(reinterpret_cast<const char*>(source->pcData), source->mWidth);
    }
    textures.push_back(std::move(texture));
  }
  return textures;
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

// The data of one mesh's vertices as the import gathers it: positions, the
// texture coordinate sets, the colour sets and the normals (each set empty
// or one element a vertex).
struct VertexData {
  std::vector<Point3> positions;
  std::vector<std::vector<TexCoord2>> texCoords;
  std::vector<std::vector<VertexColour>> colours;
  std::vector<Point3> normals;

  // Keeps vertex `from` as vertex `to` (to <= from).
  void move(std::size_t to, std::size_t from) {
    positions[to] = positions[from];
    for (auto& set : texCoords) set[to] = set[from];
    for (auto& set : colours) set[to] = set[from];
    if (!normals.empty()) normals[to] = normals[from];
  }
  void resize(std::size_t count) {
    positions.resize(count);
    for (auto& set : texCoords) set.resize(count);
    for (auto& set : colours) set.resize(count);
    if (!normals.empty()) normals.resize(count);
  }
};

template <class T>
void appendBits(std::vector<std::uint32_t>& key, const T& value) {
  std::array<std::uint32_t, sizeof(T) / 4> words{};
  std::memcpy(words.data(), &value, sizeof(T));
  key.insert(key.end(), words.begin(), words.end());
}

// Joins the vertices of one mesh whose data (position, every texture
// coordinate, colour and the normal) are the same, bit for bit (readers such
// as OBJ and STL give every corner a vertex of its own; corners of a hard
// edge keep their own normals). The vertices kept stay in their order;
// `triangles` holds indices into the vertices and is renumbered.
void weldVertices(VertexData& data, std::vector<std::uint32_t>& triangles) {
  const std::size_t count = data.positions.size();
  std::vector<std::uint32_t> row;
  std::size_t width = 0;
  std::vector<std::uint32_t> bits;
  for (std::size_t v = 0; v < count; ++v) {
    row.clear();
    appendBits(row, data.positions[v]);
    for (const auto& set : data.texCoords) appendBits(row, set[v]);
    for (const auto& set : data.colours) appendBits(row, set[v]);
    if (!data.normals.empty()) appendBits(row, data.normals[v]);
    width = row.size();
    bits.insert(bits.end(), row.begin(), row.end());
  }
  const auto rowOf = [&](std::size_t v) {
    return std::span<const std::uint32_t>(bits.data() + v * width, width);
  };
  const auto equalRows = [&](std::size_t a, std::size_t b) {
    return std::equal(rowOf(a).begin(), rowOf(a).end(), rowOf(b).begin());
  };
  std::vector<std::uint32_t> order(count);
  for (std::size_t v = 0; v < count; ++v) order[v] = static_cast<std::uint32_t>(v);
  // Equal rows stay in vertex order.
  std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    const auto ra = rowOf(a);
    const auto rb = rowOf(b);
    return std::lexicographical_compare(ra.begin(), ra.end(), rb.begin(), rb.end());
  });
  // Each vertex's first equal vertex, then the kept vertices numbered in order.
  std::vector<std::uint32_t> first(count);
  for (std::size_t k = 0; k < count; ++k) {
    first[order[k]] = k > 0 && equalRows(order[k], order[k - 1]) ? first[order[k - 1]] : order[k];
  }
  std::vector<std::uint32_t> renumbered(count);
  std::size_t kept = 0;
  for (std::size_t v = 0; v < count; ++v) {
    if (first[v] != v) continue;
    renumbered[v] = static_cast<std::uint32_t>(kept);
    data.move(kept, v);
    ++kept;
  }
  data.resize(kept);
  for (std::uint32_t& index : triangles) index = renumbered[first[index]];
}

// Drops the vertices of one mesh that no triangle uses (points of a line or
// a point cloud beside the surfaces, corners Triangulate let go): they are
// not seen, and they would count in the bounding box and the fit. The kept
// vertices stay in their order; `triangles` is renumbered.
void dropUnusedVertices(VertexData& data, std::vector<std::uint32_t>& triangles) {
  constexpr std::uint32_t unused = 0xFFFFFFFFU;
  std::vector<std::uint32_t> renumbered(data.positions.size(), unused);
  for (const std::uint32_t index : triangles) renumbered[index] = 0;
  std::uint32_t kept = 0;
  for (std::size_t v = 0; v < data.positions.size(); ++v) {
    if (renumbered[v] == unused) continue;
    renumbered[v] = kept;
    data.move(kept, v);
    ++kept;
  }
  data.resize(kept);
  for (std::uint32_t& index : triangles) index = renumbered[index];
}

// A unit normal from the file's; (0, 0, 1) for one that is not finite or of
// length 0 (a reader's placeholder).
Point3 unitNormal(const aiVector3D& n) {
  const double length = std::sqrt(static_cast<double>(n.x) * n.x +
                                  static_cast<double>(n.y) * n.y + static_cast<double>(n.z) * n.z);
  if (!(length > 0.0) || !std::isfinite(length)) return {0.0F, 0.0F, 1.0F};
  return {static_cast<float>(n.x / length), static_cast<float>(n.y / length),
          static_cast<float>(n.z / length)};
}

// The node tree under `node` in depth-first order, each node after its
// parent; `meshIndex` maps the scene's meshes to the kept ones (noParent for
// one left out).
void gatherNodes(const aiNode& node, std::uint32_t parent,
                 const std::vector<std::uint32_t>& meshIndex, std::vector<SceneNode>& nodes) {
  if (nodes.size() >= maxTransferNodes) return;
  SceneNode kept;
  kept.name = cutText(node.mName);
  kept.parent = parent;
  for (unsigned k = 0; k < node.mNumMeshes; ++k) {
    if (node.mMeshes[k] < meshIndex.size() && meshIndex[node.mMeshes[k]] != noParent) {
      kept.meshes.push_back(meshIndex[node.mMeshes[k]]);
    }
  }
  const auto self = static_cast<std::uint32_t>(nodes.size());
  nodes.push_back(std::move(kept));
  for (unsigned k = 0; k < node.mNumChildren; ++k) {
    if (node.mChildren[k] != nullptr) gatherNodes(*node.mChildren[k], self, meshIndex, nodes);
  }
}

// True when every kept mesh is held by exactly one of `nodes`.
bool eachMeshHeldOnce(const std::vector<SceneNode>& nodes, std::size_t meshCount) {
  std::vector<unsigned> uses(meshCount, 0);
  for (const SceneNode& node : nodes) {
    for (const std::uint32_t mesh : node.meshes) ++uses[mesh];
  }
  return std::all_of(uses.begin(), uses.end(), [](unsigned n) { return n == 1; });
}

// Drops the materials no mesh uses (readers add a default one), keeping the
// order of the rest.
void keepUsedMaterials(ModelScene& model) {
  std::vector<std::uint32_t> renumbered(model.materials.size(), 0);
  std::vector<bool> used(model.materials.size(), false);
  for (const SceneMesh& part : model.meshes) used[part.materialIndex] = true;
  std::vector<SceneMaterial> kept;
  for (std::size_t k = 0; k < model.materials.size(); ++k) {
    if (!used[k]) continue;
    renumbered[k] = static_cast<std::uint32_t>(kept.size());
    kept.push_back(std::move(model.materials[k]));
  }
  model.materials = std::move(kept);
  for (SceneMesh& part : model.meshes) part.materialIndex = renumbered[part.materialIndex];
}

// How many nodes of the tree under `node` hold each mesh (counts are added).
void countMeshUses(const aiNode& node, std::vector<unsigned>& uses) {
  for (unsigned k = 0; k < node.mNumMeshes; ++k) {
    if (node.mMeshes[k] < uses.size()) ++uses[node.mMeshes[k]];
  }
  for (unsigned k = 0; k < node.mNumChildren; ++k) {
    if (node.mChildren[k] != nullptr) countMeshUses(*node.mChildren[k], uses);
  }
}

// Bakes the node transforms into the positions. When every mesh is held by
// exactly one node, the meshes stay apart (each keeps its name for the save);
// when a mesh is held by several nodes (instances) or none, Assimp's default
// form is taken, which writes out every instance but joins the meshes of one
// material. Returns the scene, or nullptr with the importer's error.
// `eachMeshOnce` tells which form was taken.
const aiScene* bakeNodeTransforms(Assimp::Importer& importer, const aiScene& scene,
                                  bool& eachMeshOnce) {
  std::vector<unsigned> uses(scene.mNumMeshes, 0);
  if (scene.mRootNode != nullptr) countMeshUses(*scene.mRootNode, uses);
  eachMeshOnce = std::all_of(uses.begin(), uses.end(), [](unsigned n) { return n == 1; });
  importer.SetPropertyBool(AI_CONFIG_PP_PTV_KEEP_HIERARCHY, eachMeshOnce);
  return importer.ApplyPostProcessing(aiProcess_PreTransformVertices);
}

// "N THING" or "N THINGs".
std::string countText(unsigned count, const std::string& thing) {
  return std::to_string(count) + " " + thing + (count == 1 ? "" : "s");
}

// True when `node` or a node under it is named `name`.
bool hasNode(const aiNode* node, const aiString& name) {
  return node != nullptr && node->FindNode(name) != nullptr;
}

// Removes the entries of `items` (`count` of them, owned by the scene) for
// which `faulty` holds, deleting them; the others keep their order (an
// array left empty is deleted too, as a scene without them has none).
// Returns how many went.
template <typename Item, typename Faulty>
unsigned removeFaulty(Item**& items, unsigned& count, Faulty faulty) {
  unsigned kept = 0;
  for (unsigned k = 0; k < count; ++k) {
    if (items[k] != nullptr && faulty(*items[k])) {
      delete items[k];
      continue;
    }
    items[kept++] = items[k];
  }
  const unsigned removed = count - kept;
  count = kept;
  if (count == 0) {
    delete[] items;
    items = nullptr;
  }
  return removed;
}

// Renumbers the mesh indices of the tree under `node` (`renumbered[old]`,
// `gone` for a mesh removed), dropping those of the removed meshes.
void renumberNodeMeshes(aiNode& node, const std::vector<unsigned>& renumbered, unsigned gone) {
  unsigned kept = 0;
  for (unsigned k = 0; k < node.mNumMeshes; ++k) {
    const unsigned index = node.mMeshes[k];
    if (index < renumbered.size() && renumbered[index] == gone) continue;
    node.mMeshes[kept++] = index < renumbered.size() ? renumbered[index] : index;
  }
  node.mNumMeshes = kept;
  for (unsigned k = 0; k < node.mNumChildren; ++k) {
    if (node.mChildren[k] != nullptr) renumberNodeMeshes(*node.mChildren[k], renumbered, gone);
  }
}

// Takes out of a scene that has surfaces the parts that would fail Assimp's
// validation and that the model does not need: meshes without faces (an
// empty solid, a point cloud), and lights and cameras that no node holds.
// Returns what was left out ("Left out 1 empty mesh, 1 light with no
// node"), or "" when nothing was.
std::string leaveOutFaultyParts(aiScene& scene) {
  std::vector<std::string> parts;
  if (scene.mMeshes != nullptr) {
    unsigned emptyMeshes = 0;
    std::vector<unsigned> renumbered(scene.mNumMeshes);
    const unsigned gone = scene.mNumMeshes;
    unsigned kept = 0;
    for (unsigned m = 0; m < scene.mNumMeshes; ++m) {
      const aiMesh* mesh = scene.mMeshes[m];
      const bool faceless = mesh == nullptr || mesh->mNumFaces == 0 || mesh->mFaces == nullptr;
      if (!faceless) {
        renumbered[m] = kept;
        scene.mMeshes[kept++] = scene.mMeshes[m];
        continue;
      }
      // A point cloud beside the surfaces goes as points do; a mesh with
      // nothing in it is said.
      emptyMeshes += mesh == nullptr || mesh->mNumVertices == 0;
      renumbered[m] = gone;
      delete mesh;
    }
    if (kept != scene.mNumMeshes) {
      scene.mNumMeshes = kept;
      if (scene.mRootNode != nullptr) renumberNodeMeshes(*scene.mRootNode, renumbered, gone);
    }
    if (emptyMeshes > 0) parts.push_back(countText(emptyMeshes, "empty mesh"));
  }
  if (scene.mLights != nullptr) {
    const unsigned lights = removeFaulty(scene.mLights, scene.mNumLights, [&](const aiLight& l) {
      return !hasNode(scene.mRootNode, l.mName);
    });
    if (lights > 0) parts.push_back(countText(lights, "light") + " with no node");
  }
  if (scene.mCameras != nullptr) {
    const unsigned cameras =
        removeFaulty(scene.mCameras, scene.mNumCameras,
                     [&](const aiCamera& c) { return !hasNode(scene.mRootNode, c.mName); });
    if (cameras > 0) parts.push_back(countText(cameras, "camera") + " with no node");
  }
  if (parts.empty()) return "";
  std::string note = "Left out";
  for (std::size_t k = 0; k < parts.size(); ++k) note += (k == 0 ? " " : ", ") + parts[k];
  return note;
}

// True when a mesh of `scene` has vertices (lines, points or surfaces).
bool hasVertices(const aiScene& scene) {
  for (unsigned m = 0; m < scene.mNumMeshes; ++m) {
    const aiMesh* mesh = scene.mMeshes[m];
    if (mesh != nullptr && mesh->mVertices != nullptr && mesh->mNumVertices > 0) return true;
  }
  return false;
}

// The model's note: a file it names that was refused, then what was left out.
std::string noteOf(const ConfinedFiles& files, const std::string& leftOut) {
  if (files.refusal().empty()) return leftOut;
  return "Not read: " + files.refusal() + (leftOut.empty() ? "" : "; " + leftOut);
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

// The transfer of a failed read: the refusal of a file the model names when
// there was one, else Assimp's reason (its allocation failure is the
// child's running out of memory).
std::string failureOf(const Assimp::Importer& importer, const ConfinedFiles& files) {
  if (!files.refusal().empty()) return encodeFailure(files.refusal());
  const std::string reason = importer.GetErrorString();
  return encodeFailure(reason == "std::bad_alloc" ? std::string(outOfMemoryReason) : reason);
}

}  // namespace

std::string importWithAssimp(const std::string& path, const TransferLimits& limits,
                             std::uint64_t memoryBytes) {
  switch (checkDeclaredSizes(path, memoryBytes)) {
    case DeclaredSize::Fits:
      break;
    case DeclaredSize::BeyondFile:
      return encodeFailure("file too short for its header");
    case DeclaredSize::BeyondMemory:
      return encodeFailure(outOfMemoryReason);
    case DeclaredSize::ZipBomb:
      return encodeFailure("an entry inflates " + std::to_string(zipBombRatio) + "-fold or more");
    case DeclaredSize::NotTheFormat:
      return encodeFailure("no \"ply\" at its start");
  }
  Assimp::Importer importer;
  auto* files = new ConfinedFiles(path);
  importer.SetIOHandler(files);  // the importer owns it
  // Read once, without steps: a scene that has no surfaces (a point cloud,
  // lines, lights) is not checked further (the steps' reason would be about
  // what is not read); one with surfaces loses the parts that are faulty
  // and not needed before the steps check it. Point and line primitives
  // stay in the meshes with faces and are left out below.
  const aiScene* scene = importer.ReadFile(path, 0);
  if (scene == nullptr) return failureOf(importer, *files);
  if (!hasSurfaces(*scene)) {
    if (hasVertices(*scene)) return encodeFailure(std::string(onlyLinesOrPointsReason));
    return encodeModelTransfer({}, {}, noteOf(*files, ""));
  }
  // The importer's scene, made by it and not constant: it may be changed
  // before its steps run.
  const std::string leftOut = leaveOutFaultyParts(*const_cast<aiScene*>(scene));
  scene = importer.ApplyPostProcessing(importSteps);
  bool hierarchyKept = false;
  if (scene != nullptr) scene = bakeNodeTransforms(importer, *scene, hierarchyKept);
  if (scene == nullptr) return failureOf(importer, *files);

  // The meshes that keep triangles, and the sizes checked before any copy: the
  // triangles, and the vertices of the meshes that need no welding.
  std::vector<const aiMesh*> kept;
  std::vector<std::uint32_t> meshIndex(scene->mNumMeshes, noParent);
  std::uint64_t indexedVertices = 0;
  std::uint64_t triangleTotal = 0;
  for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
    const aiMesh* source = scene->mMeshes[m];
    if (source == nullptr || source->mVertices == nullptr || source->mFaces == nullptr) continue;
    const std::uint64_t triangles = triangleCountOf(*source);
    if (triangles == 0) continue;
    meshIndex[m] = static_cast<std::uint32_t>(kept.size());
    kept.push_back(source);
    if (source->mNumVertices < 3 * triangles) indexedVertices += source->mNumVertices;
    triangleTotal += triangles;
  }
  if (indexedVertices > limits.maxVertices || triangleTotal > limits.maxTriangles) {
    return encodeTooBig(indexedVertices, triangleTotal);
  }
  if (kept.size() > maxTransferMeshes || scene->mNumMaterials > maxTransferMaterials) {
    return encodeFailure("too many meshes or materials");
  }

  FullMesh mesh;
  ModelScene model;
  mesh.triangles.reserve(static_cast<std::size_t>(triangleTotal) * 3);
  for (unsigned k = 0; k < scene->mNumMaterials; ++k) {
    model.materials.push_back(scene->mMaterials[k] != nullptr ? materialOf(*scene->mMaterials[k])
                                                              : SceneMaterial{});
  }
  if (model.materials.empty()) model.materials.emplace_back();
  model.textures = texturesOf(*scene);
  VertexData data;
  std::vector<std::uint32_t> triangles;
  for (const aiMesh* source : kept) {
    SceneMesh part;
    part.name = cutText(source->mName);
    part.materialIndex =
        source->mMaterialIndex < model.materials.size() ? source->mMaterialIndex : 0;
    data = VertexData{};
    triangles.clear();
    const unsigned vertexCount = source->mNumVertices;
    for (unsigned v = 0; v < vertexCount; ++v) {
      const aiVector3D& p = source->mVertices[v];
      if (!isFiniteVector(p)) return encodeFailure("a vertex is not a finite number");
      data.positions.push_back({p.x, p.y, p.z});
    }
    // The sets from the first on, up to the first one missing.
    for (unsigned set = 0; set < maxTexCoordSets && source->HasTextureCoords(set); ++set) {
      std::vector<TexCoord2>& uvs = data.texCoords.emplace_back();
      uvs.reserve(vertexCount);
      for (unsigned v = 0; v < vertexCount; ++v) {
        const aiVector3D& uv = source->mTextureCoords[set][v];
        uvs.push_back({finiteOr(uv.x, 0.0F), finiteOr(uv.y, 0.0F)});
      }
    }
    for (unsigned set = 0; set < maxColourSets && source->HasVertexColors(set); ++set) {
      std::vector<VertexColour>& colours = data.colours.emplace_back();
      colours.reserve(vertexCount);
      for (unsigned v = 0; v < vertexCount; ++v) {
        const aiColor4D& c = source->mColors[set][v];
        colours.push_back({finiteOr(c.r, 0.0F), finiteOr(c.g, 0.0F), finiteOr(c.b, 0.0F),
                           finiteOr(c.a, 1.0F)});
      }
    }
    if (source->HasNormals()) {
      data.normals.reserve(vertexCount);
      for (unsigned v = 0; v < vertexCount; ++v) {
        data.normals.push_back(unitNormal(source->mNormals[v]));
      }
    }
    for (unsigned f = 0; f < source->mNumFaces; ++f) {
      const aiFace& face = source->mFaces[f];
      if (face.mNumIndices != 3 || face.mIndices == nullptr) continue;
      for (unsigned c = 0; c < 3; ++c) {
        if (face.mIndices[c] >= source->mNumVertices) {
          return encodeFailure("a triangle names a missing vertex");
        }
        triangles.push_back(face.mIndices[c]);
      }
    }
    // Every corner a vertex of its own (OBJ, STL): join the equal ones.
    if (data.positions.size() >= triangles.size()) weldVertices(data, triangles);
    dropUnusedVertices(data, triangles);
    const std::vector<Point3>& positions = data.positions;

    part.firstVertex = static_cast<std::uint32_t>(mesh.positions.size());
    part.vertexCount = static_cast<std::uint32_t>(positions.size());
    part.firstTriangle = static_cast<std::uint32_t>(mesh.triangles.size() / 3);
    part.triangleCount = static_cast<std::uint32_t>(triangles.size() / 3);
    if (mesh.positions.size() + positions.size() > limits.maxVertices) {
      // The vertices so far: the size is beyond the limit, which is all that counts.
      return encodeTooBig(mesh.positions.size() + positions.size(), triangleTotal);
    }
    mesh.positions.insert(mesh.positions.end(), positions.begin(), positions.end());
    for (const std::uint32_t index : triangles) mesh.triangles.push_back(part.firstVertex + index);
    if (!data.texCoords.empty()) {
      part.texCoords = std::move(data.texCoords.front());
      part.moreTexCoords.assign(std::make_move_iterator(data.texCoords.begin() + 1),
                                std::make_move_iterator(data.texCoords.end()));
    }
    part.colours = std::move(data.colours);
    part.normals = std::move(data.normals);
    model.meshes.push_back(std::move(part));
  }
  // The tree the user sees, when each mesh stayed apart under one node.
  if (hierarchyKept && scene->mRootNode != nullptr) gatherNodes(*scene->mRootNode, noParent, meshIndex, model.nodes);
  if (!eachMeshHeldOnce(model.nodes, model.meshes.size())) model.nodes.clear();
  importer.FreeScene();
  keepUsedMaterials(model);
  return encodeModelTransfer(mesh, model, noteOf(*files, leftOut));
}
