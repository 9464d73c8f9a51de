#include "meshio/assimp_writing.h"

#include <assimp/material.h>
#include <assimp/scene.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <assimp/Exporter.hpp>
#include <assimp/IOStream.hpp>
#include <assimp/IOSystem.hpp>
#include <cerrno>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <utility>

#include "meshio/export_names.h"
#include "meshio/gltf_texture_sets.h"
#include "meshio/model_names.h"
#include "meshio/obj_writing.h"
#include "meshio/save_textures.h"

namespace {

// ---- The files the exporter writes, kept in memory ----

using FileBytes = std::map<std::string, std::string>;

class MemoryStream final : public Assimp::IOStream {
 public:
  explicit MemoryStream(std::string& bytes) : bytes_(bytes) {}
  size_t Read(void*, size_t, size_t) override { return 0; }
  size_t Write(const void* buffer, size_t size, size_t count) override {
    const std::size_t length = size * count;
    if (position_ + length > bytes_.size()) bytes_.resize(position_ + length);
    std::memcpy(bytes_.data() + position_, buffer, length);
    position_ += length;
    return count;
  }
  aiReturn Seek(size_t offset, aiOrigin origin) override {
    std::size_t base = 0;
    if (origin == aiOrigin_CUR) base = position_;
    if (origin == aiOrigin_END) base = bytes_.size();
    // A seek past the end (the GLB writer skips its header first) fills with zeros.
    if (base + offset > bytes_.size()) bytes_.resize(base + offset);
    position_ = base + offset;
    return aiReturn_SUCCESS;
  }
  size_t Tell() const override { return position_; }
  size_t FileSize() const override { return bytes_.size(); }
  void Flush() override {}

 private:
  std::string& bytes_;
  std::size_t position_ = 0;
};

class MemoryFiles final : public Assimp::IOSystem {
 public:
  explicit MemoryFiles(FileBytes& files) : files_(files) {}
  bool Exists(const char* path) const override { return files_.count(path) != 0; }
  char getOsSeparator() const override { return '/'; }
  Assimp::IOStream* Open(const char* path, const char* mode) override {
    if (std::strchr(mode, 'w') == nullptr) return nullptr;  // the exporter reads nothing
    std::string& bytes = files_[path];
    bytes.clear();
    return new MemoryStream(bytes);
  }
  void Close(Assimp::IOStream* stream) override { delete stream; }

 private:
  FileBytes& files_;
};

// ---- The scene ----

aiVector3D normalOf(const Point3& a, const Point3& b, const Point3& c) {
  const double ux = static_cast<double>(b.x) - a.x;
  const double uy = static_cast<double>(b.y) - a.y;
  const double uz = static_cast<double>(b.z) - a.z;
  const double vx = static_cast<double>(c.x) - a.x;
  const double vy = static_cast<double>(c.y) - a.y;
  const double vz = static_cast<double>(c.z) - a.z;
  return aiVector3D(static_cast<float>(uy * vz - uz * vy), static_cast<float>(uz * vx - ux * vz),
                    static_cast<float>(ux * vy - uy * vx));
}

// One vertex normal a vertex: the sum of its triangles' area-weighted face
// normals, of length 1 ((0, 0, 1) where they cancel).
std::vector<aiVector3D> vertexNormals(const std::vector<Point3>& positions,
                                      const std::vector<std::uint32_t>& triangles) {
  std::vector<double> sums(positions.size() * 3, 0.0);
  for (std::size_t t = 0; t + 2 < triangles.size(); t += 3) {
    const aiVector3D n =
        normalOf(positions[triangles[t]], positions[triangles[t + 1]], positions[triangles[t + 2]]);
    for (std::size_t c = 0; c < 3; ++c) {
      const std::size_t v = triangles[t + c];
      sums[3 * v] += n.x;
      sums[3 * v + 1] += n.y;
      sums[3 * v + 2] += n.z;
    }
  }
  std::vector<aiVector3D> normals(positions.size(), aiVector3D(0.0F, 0.0F, 1.0F));
  for (std::size_t v = 0; v < positions.size(); ++v) {
    const double length = std::sqrt(sums[3 * v] * sums[3 * v] + sums[3 * v + 1] * sums[3 * v + 1] +
                                    sums[3 * v + 2] * sums[3 * v + 2]);
    if (length > 0.0 && std::isfinite(length)) {
      normals[v] = aiVector3D(static_cast<float>(sums[3 * v] / length),
                              static_cast<float>(sums[3 * v + 1] / length),
                              static_cast<float>(sums[3 * v + 2] / length));
    }
  }
  return normals;
}

// The text of a string property's bytes as Assimp stores them (u32 length,
// the bytes, a zero); nullopt when they are not that.
std::optional<std::string> propertyText(const MaterialProperty& property) {
  std::uint32_t length = 0;
  if (property.type != aiPTI_String || property.data.size() < 5) return std::nullopt;
  std::memcpy(&length, property.data.data(), 4);
  if (length != property.data.size() - 5) return std::nullopt;
  return property.data.substr(4, length);
}

bool isTextureProperty(const MaterialProperty& property) {
  return property.key.starts_with("$tex.");
}

// The path a texture goes out with: an embedded image "*N" as the name
// `embeddedNames` gives it ("" leaves the texture out), any other as it is.
std::string texturePathFor(const std::string& path, const std::vector<std::string>& embeddedNames) {
  if (!path.starts_with('*')) return path;
  const std::string digits = path.substr(1);
  if (digits.empty() || digits.size() > 6 ||
      digits.find_first_not_of("0123456789") != std::string::npos) {
    return "";
  }
  const std::size_t index = std::stoul(digits);
  return index < embeddedNames.size() ? embeddedNames[index] : "";
}

// The material with every property the import read; a texture (its path
// and the properties of its slot) is left out without `withTextures` or when
// its path goes out as "". A material without properties (a RAW file's)
// gets its name and diffuse colour and texture.
// The texture coordinate set a texture slot reads ("$tex.uvwsrc"; 0 when not given).
std::uint32_t uvSetOf(const SceneMaterial& material, std::uint32_t semantic, std::uint32_t index) {
  for (const MaterialProperty& property : material.properties) {
    if (property.key == "$tex.uvwsrc" && property.semantic == semantic &&
        property.index == index && property.type == aiPTI_Integer && property.data.size() >= 4) {
      std::int32_t set = 0;
      std::memcpy(&set, property.data.data(), 4);
      return set < 0 ? 0U : static_cast<std::uint32_t>(set);
    }
  }
  return 0;
}

// The material properties glTF holds as numbers from 0 to 1.
bool isUnitFactor(const std::string& key) {
  return key.starts_with("$clr.") || key == "$mat.metallicFactor" ||
         key == "$mat.roughnessFactor" || key == "$mat.opacity" ||
         key == "$mat.glossinessFactor" || key == "$mat.specularFactor" ||
         key.starts_with("$mat.clearcoat.") || key == "$mat.transmission.factor" ||
         key == "$mat.sheen.roughnessFactor";
}

// `data` with every float (or double) in it kept to 0..1.
std::string clampedToUnit(const MaterialProperty& property) {
  std::string data = property.data;
  const auto clampAll = [&data](auto zero) {
    using Number = decltype(zero);
    for (std::size_t at = 0; at + sizeof(Number) <= data.size(); at += sizeof(Number)) {
      Number value{};
      std::memcpy(&value, data.data() + at, sizeof(Number));
      value = std::isnan(value) ? Number{0} : std::clamp(value, Number{0}, Number{1});
      std::memcpy(data.data() + at, &value, sizeof(Number));
    }
  };
  if (property.type == aiPTI_Float) clampAll(0.0F);
  if (property.type == aiPTI_Double) clampAll(0.0);
  return data;
}

// How a material goes out: `uvSets` the sets of the mesh that uses it (a
// texture reading a set beyond them is left out); `unitFactors` keeps the
// factors glTF bounds to 0..1.
struct MaterialForm {
  bool withTextures = true;
  std::uint32_t uvSets = 0xFFFFFFFFU;
  bool unitFactors = false;
};

std::unique_ptr<aiMaterial> materialOf(const SceneMaterial& source, const MaterialForm& form,
                                       const std::vector<std::string>& embeddedNames) {
  const bool withTextures = form.withTextures;
  auto material = std::make_unique<aiMaterial>();
  const aiString name(source.name.empty() ? std::string("material") : source.name);
  if (source.properties.empty()) {
    material->AddProperty(&name, AI_MATKEY_NAME);
    const aiColor3D diffuse(source.diffuseRed, source.diffuseGreen, source.diffuseBlue);
    material->AddProperty(&diffuse, 1, AI_MATKEY_COLOR_DIFFUSE);
    const std::string texture = texturePathFor(source.diffuseTexture, embeddedNames);
    if (withTextures && !texture.empty() && form.uvSets > 0) {
      const aiString path(texture);
      material->AddProperty(&path, AI_MATKEY_TEXTURE_DIFFUSE(0));
    }
    return material;
  }
  // The texture slots that go out: (semantic, index) of each path kept.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> slots;
  for (const MaterialProperty& property : source.properties) {
    if (property.key != _AI_MATKEY_TEXTURE_BASE) continue;
    const std::optional<std::string> path = propertyText(property);
    if (withTextures && path && !texturePathFor(*path, embeddedNames).empty() &&
        uvSetOf(source, property.semantic, property.index) < form.uvSets) {
      slots.emplace_back(property.semantic, property.index);
    }
  }
  bool named = false;
  for (const MaterialProperty& property : source.properties) {
    if (isTextureProperty(property) &&
        std::find(slots.begin(), slots.end(), std::pair(property.semantic, property.index)) ==
            slots.end()) {
      continue;
    }
    if (property.key == _AI_MATKEY_TEXTURE_BASE) {
      const aiString path(texturePathFor(propertyText(property).value_or(""), embeddedNames));
      material->AddProperty(&path, _AI_MATKEY_TEXTURE_BASE, property.semantic, property.index);
      continue;
    }
    named = named || property.key == "?mat.name";
    const std::string data =
        form.unitFactors && isUnitFactor(property.key) ? clampedToUnit(property) : property.data;
    material->AddBinaryProperty(data.data(), static_cast<unsigned>(data.size()),
                                property.key.c_str(), property.semantic, property.index,
                                static_cast<aiPropertyTypeInfo>(property.type));
  }
  if (!named) material->AddProperty(&name, AI_MATKEY_NAME);
  return material;
}

// The textures of `source` as it goes out in `form` that read a set other
// than 0, by their glTF slot (the first texture of each type; one a slot).
std::vector<TextureSet> textureSetsOf(const SceneMaterial& source, const MaterialForm& form,
                                      const std::vector<std::string>& embeddedNames) {
  std::vector<TextureSet> sets;
  for (const MaterialProperty& property : source.properties) {
    if (property.key != _AI_MATKEY_TEXTURE_BASE || property.index != 0) continue;
    const std::optional<std::string> path = propertyText(property);
    const std::uint32_t set = uvSetOf(source, property.semantic, 0);
    const std::string slot = gltfSlotOf(property.semantic);
    if (!form.withTextures || !path || texturePathFor(*path, embeddedNames).empty() ||
        set == 0 || set >= form.uvSets || slot.empty() ||
        std::any_of(sets.begin(), sets.end(), [&](const TextureSet& t) { return t.slot == slot; })) {
      continue;
    }
    sets.push_back({slot, set});
  }
  return sets;
}

// The scene's normals for a mesh that has them, else vertex normals computed
// from the positions.
aiVector3D normalAt(const SceneMesh& part, const std::vector<aiVector3D>& computed,
                    std::uint32_t v, bool turned) {
  if (part.normals.empty()) return computed[part.firstVertex + v];
  const Point3& n = part.normals[v];
  return turned ? aiVector3D(n.x, -n.z, n.y) : aiVector3D(n.x, n.y, n.z);
}

std::unique_ptr<aiMesh> meshOf(const SceneMesh& part, const std::vector<Point3>& positions,
                               const std::vector<aiVector3D>& normals,
                               const std::vector<std::uint32_t>& triangles, bool turned,
                               bool unitColours) {
  auto mesh = std::make_unique<aiMesh>();
  mesh->mName = aiString(part.name);
  mesh->mPrimitiveTypes = aiPrimitiveType_TRIANGLE;
  mesh->mMaterialIndex = part.materialIndex;
  mesh->mNumVertices = part.vertexCount;
  mesh->mVertices = new aiVector3D[part.vertexCount];
  mesh->mNormals = new aiVector3D[part.vertexCount];
  for (std::uint32_t v = 0; v < part.vertexCount; ++v) {
    const Point3& p = positions[part.firstVertex + v];
    mesh->mVertices[v] = aiVector3D(p.x, p.y, p.z);
    mesh->mNormals[v] = normalAt(part, normals, v, turned);
  }
  const auto putTexCoords = [&](std::size_t set, const std::vector<TexCoord2>& uvs) {
    mesh->mNumUVComponents[set] = 2;
    mesh->mTextureCoords[set] = new aiVector3D[part.vertexCount];
    for (std::uint32_t v = 0; v < part.vertexCount; ++v) {
      mesh->mTextureCoords[set][v] = aiVector3D(uvs[v].u, uvs[v].v, 0.0F);
    }
  };
  if (!part.texCoords.empty()) {
    putTexCoords(0, part.texCoords);
    for (std::size_t set = 0; set < part.moreTexCoords.size() && set + 1 < AI_MAX_NUMBER_OF_TEXTURECOORDS;
         ++set) {
      putTexCoords(set + 1, part.moreTexCoords[set]);
    }
  }
  for (std::size_t set = 0; set < part.colours.size() && set < AI_MAX_NUMBER_OF_COLOR_SETS; ++set) {
    mesh->mColors[set] = new aiColor4D[part.vertexCount];
    for (std::uint32_t v = 0; v < part.vertexCount; ++v) {
      const VertexColour& c = part.colours[set][v];
      const auto unit = [unitColours](float value) {
        return unitColours ? std::clamp(value, 0.0F, 1.0F) : value;
      };
      mesh->mColors[set][v] = aiColor4D(unit(c.red), unit(c.green), unit(c.blue), unit(c.alpha));
    }
  }
  mesh->mNumFaces = part.triangleCount;
  mesh->mFaces = new aiFace[part.triangleCount];
  for (std::uint32_t t = 0; t < part.triangleCount; ++t) {
    aiFace& face = mesh->mFaces[t];
    face.mNumIndices = 3;
    face.mIndices = new unsigned[3];
    for (std::size_t c = 0; c < 3; ++c) {
      face.mIndices[c] =
          triangles[3 * (std::size_t{part.firstTriangle} + t) + c] - part.firstVertex;
    }
  }
  return mesh;
}

// The mesh as a triangle soup, each corner with its triangle's normal: the
// form of a format whose normals are face normals (STL), which would
// otherwise get the mean of the corners' vertex normals.
std::unique_ptr<aiMesh> soupOf(const SceneMesh& part, const std::vector<Point3>& positions,
                               const std::vector<std::uint32_t>& triangles) {
  auto mesh = std::make_unique<aiMesh>();
  mesh->mName = aiString(part.name);
  mesh->mPrimitiveTypes = aiPrimitiveType_TRIANGLE;
  mesh->mMaterialIndex = part.materialIndex;
  const std::size_t corners = std::size_t{3} * part.triangleCount;
  mesh->mNumVertices = static_cast<unsigned>(corners);
  mesh->mVertices = new aiVector3D[corners];
  mesh->mNormals = new aiVector3D[corners];
  mesh->mNumFaces = part.triangleCount;
  mesh->mFaces = new aiFace[part.triangleCount];
  for (std::uint32_t t = 0; t < part.triangleCount; ++t) {
    const std::size_t first = 3 * (std::size_t{part.firstTriangle} + t);
    const Point3 corner[3] = {positions[triangles[first]], positions[triangles[first + 1]],
                              positions[triangles[first + 2]]};
    aiVector3D normal = normalOf(corner[0], corner[1], corner[2]);
    const float length = normal.Length();
    normal = length > 0.0F && std::isfinite(length) ? normal / length : aiVector3D(0, 0, 1);
    aiFace& face = mesh->mFaces[t];
    face.mNumIndices = 3;
    face.mIndices = new unsigned[3];
    for (std::size_t c = 0; c < 3; ++c) {
      const std::size_t v = 3 * std::size_t{t} + c;
      mesh->mVertices[v] = aiVector3D(corner[c].x, corner[c].y, corner[c].z);
      mesh->mNormals[v] = normal;
      face.mIndices[c] = static_cast<unsigned>(v);
    }
  }
  return mesh;
}

// The embedded images of a save and the texture paths that name them.
struct EmbeddedImages {
  std::vector<std::string> names;  // for each of the scene's images; "" for one left out
  std::vector<const SceneTexture*> inScene;  // the images the scene holds, glTF's
  std::vector<TransferFile> sideFiles;       // the images written beside the file, the others'
};

// glTF holds the images in its buffer; every other format gets each image
// beside the file as STEM_textureN.EXT, named by its file name. An image
// without bytes is left out.
EmbeddedImages embeddedImages(const ModelScene& scene, std::string_view format,
                              const std::string& path) {
  EmbeddedImages images;
  const bool inFile = format == "glb2" || format == "gltf2";
  for (std::size_t k = 0; k < scene.textures.size(); ++k) {
    const SceneTexture& texture = scene.textures[k];
    if (texture.bytes.empty()) {
      images.names.emplace_back();
    } else if (inFile) {
      // Appended: GCC 12 warns wrongly (-Wrestrict) at "*" + text.
      std::string name = "*";
      images.names.push_back(name.append(std::to_string(images.inScene.size())));
      images.inScene.push_back(&texture);
    } else {
      const std::string name = embeddedImageName(path, k, texture.formatHint);
      images.names.push_back(lastPathPart(name));
      images.sideFiles.push_back({name, texture.bytes});
    }
  }
  return images;
}

aiNode* nodeOf(const SceneNode& source) {
  auto* node = new aiNode(source.name);
  node->mNumMeshes = static_cast<unsigned>(source.meshes.size());
  node->mMeshes = new unsigned[source.meshes.size()];
  std::copy(source.meshes.begin(), source.meshes.end(), node->mMeshes);
  return node;
}

// The scene's node tree; with no nodes, one node a mesh, named as the mesh,
// under one root: glTF names its meshes after their nodes (all meshes of one
// node would become one glTF mesh).
// The 3MF exporter writes only the meshes of the root's children, and 3MF
// has no tree: it always gets the flat form.
aiNode* nodeTree(const ModelScene& scene, bool flat) {
  if (scene.nodes.empty() || flat) {
    aiNode* root = new aiNode("root");
    root->mNumChildren = static_cast<unsigned>(scene.meshes.size());
    root->mChildren = new aiNode*[scene.meshes.size()];
    for (std::size_t k = 0; k < scene.meshes.size(); ++k) {
      auto* node = new aiNode(scene.meshes[k].name);
      node->mParent = root;
      node->mNumMeshes = 1;
      node->mMeshes = new unsigned[1]{static_cast<unsigned>(k)};
      root->mChildren[k] = node;
    }
    return root;
  }
  std::vector<aiNode*> made;
  std::vector<std::vector<aiNode*>> children(scene.nodes.size());
  for (std::size_t k = 0; k < scene.nodes.size(); ++k) {
    made.push_back(nodeOf(scene.nodes[k]));
    if (k > 0) children[scene.nodes[k].parent].push_back(made.back());
  }
  for (std::size_t k = 0; k < made.size(); ++k) {
    if (children[k].empty()) continue;
    made[k]->mNumChildren = static_cast<unsigned>(children[k].size());
    made[k]->mChildren = new aiNode*[children[k].size()];
    for (std::size_t c = 0; c < children[k].size(); ++c) {
      made[k]->mChildren[c] = children[k][c];
      children[k][c]->mParent = made[k];
    }
  }
  return made.front();
}

// The scene to export (model coordinates); `faceNormals` for a format whose
// normals belong to the triangles; `turned` when the positions were turned
// for 3DS (the normals turn with them).
std::unique_ptr<aiScene> assimpScene(const ModelScene& scene, const std::vector<Point3>& positions,
                                     const std::vector<std::uint32_t>& triangles, bool faceNormals,
                                     bool withTextures, bool turned, bool flatNodes,
                                     bool unitFactors, const EmbeddedImages& images,
                                     std::vector<std::vector<TextureSet>>& textureSets) {
  const bool computed = std::any_of(scene.meshes.begin(), scene.meshes.end(),
                                    [](const SceneMesh& part) { return part.normals.empty(); });
  const std::vector<aiVector3D> normals = faceNormals || !computed
                                              ? std::vector<aiVector3D>()
                                              : vertexNormals(positions, triangles);
  auto result = std::make_unique<aiScene>();
  result->mRootNode = nodeTree(scene, flatNodes);
  // The materials as they go out: for glTF one for each material and number
  // of texture coordinate sets of the meshes that use it, else the scene's.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> forms;  // material, uv sets
  std::vector<std::uint32_t> materialOfMesh;
  for (const SceneMesh& part : scene.meshes) {
    const std::uint32_t sets =
        !unitFactors ? 0xFFFFFFFFU
        : part.texCoords.empty() ? 0U
                                 : static_cast<std::uint32_t>(1 + part.moreTexCoords.size());
    const std::pair form(unitFactors ? part.materialIndex : 0U, sets);
    auto found = std::find(forms.begin(), forms.end(), form);
    if (!unitFactors) {
      materialOfMesh.push_back(part.materialIndex);
      continue;
    }
    if (found == forms.end()) found = forms.insert(forms.end(), form);
    materialOfMesh.push_back(static_cast<std::uint32_t>(found - forms.begin()));
  }
  if (!unitFactors) {
    forms.clear();
    for (std::uint32_t k = 0; k < scene.materials.size(); ++k) forms.emplace_back(k, 0xFFFFFFFFU);
  }
  result->mNumMaterials = static_cast<unsigned>(forms.size());
  result->mMaterials = new aiMaterial*[forms.size()];
  for (std::size_t k = 0; k < forms.size(); ++k) {
    const MaterialForm form{withTextures, forms[k].second, unitFactors};
    const SceneMaterial& source = scene.materials[forms[k].first];
    result->mMaterials[k] = materialOf(source, form, images.names).release();
    if (unitFactors) textureSets.push_back(textureSetsOf(source, form, images.names));
  }
  if (withTextures && !images.inScene.empty()) {
    result->mNumTextures = static_cast<unsigned>(images.inScene.size());
    result->mTextures = new aiTexture*[images.inScene.size()];
    for (std::size_t k = 0; k < images.inScene.size(); ++k) {
      const SceneTexture& source = *images.inScene[k];
      auto* texture = new aiTexture();
      texture->mWidth = static_cast<unsigned>(source.bytes.size());
      texture->mHeight = 0;
      const std::size_t hint = std::min(source.formatHint.size(), std::size_t{HINTMAXTEXTURELEN - 1});
      std::memcpy(texture->achFormatHint, source.formatHint.data(), hint);
      texture->achFormatHint[hint] = '\0';
      texture->mFilename = aiString(source.fileName);
      // Texels of a compressed image: its bytes, in a buffer of whole texels.
      const std::size_t texels = (source.bytes.size() + sizeof(aiTexel) - 1) / sizeof(aiTexel);
      texture->pcData = new aiTexel[texels];
      std::memcpy(static_cast<void*>(texture->pcData), source.bytes.data(), source.bytes.size());
      result->mTextures[k] = texture;
    }
  }
  result->mNumMeshes = static_cast<unsigned>(scene.meshes.size());
  result->mMeshes = new aiMesh*[scene.meshes.size()];
  for (std::size_t k = 0; k < scene.meshes.size(); ++k) {
    result->mMeshes[k] = faceNormals ? soupOf(scene.meshes[k], positions, triangles).release()
                                     : meshOf(scene.meshes[k], positions, normals, triangles,
                                              turned, unitFactors)
                                           .release();
    result->mMeshes[k]->mMaterialIndex = materialOfMesh[k];
  }
  return result;
}

// A file in memory that an exporter writing straight to the disk, past the
// IO system (the 3MF exporter's zip writer), writes through its
// /proc/self/fd name: nothing of the save ever reaches the disk from the child.
// In the page's worker every file is in memory already: a file of the
// worker's own, removed when done.
class MemoryFile {
 public:
#ifdef __EMSCRIPTEN__
  MemoryFile() : fd_(::open(workerPath, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)) {}
  ~MemoryFile() {
    if (fd_ >= 0) ::close(fd_);
    ::unlink(workerPath);
  }
  std::string path() const { return workerPath; }
#else
  MemoryFile() : fd_(::memfd_create("ffd-export", MFD_CLOEXEC)) {}
  ~MemoryFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  std::string path() const { return "/proc/self/fd/" + std::to_string(fd_); }
#endif
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;
  bool open() const { return fd_ >= 0; }
  bool read(std::string& bytes) const {
    char piece[1 << 16];
    for (off_t at = 0;;) {
      const ssize_t count = ::pread(fd_, piece, sizeof(piece), at);
      if (count < 0 && errno == EINTR) continue;
      if (count < 0) return false;
      if (count == 0) return true;
      bytes.append(piece, static_cast<std::size_t>(count));
      at += count;
    }
  }

 private:
#ifdef __EMSCRIPTEN__
  static constexpr const char* workerPath = "/tmp/.ffd-export-memory";
#endif
  int fd_;
};

// Assimp's 3DS importer turns the file's z-up axes into y-up, (x, y, z) to
// (x, z, -y), and its exporter does not turn them back: the positions go out
// turned the other way, (x, y, z) to (x, -z, y), which is exact.
std::vector<Point3> turnedFor3ds(const std::vector<Point3>& positions) {
  std::vector<Point3> turned;
  turned.reserve(positions.size());
  for (const Point3& p : positions) turned.push_back({p.x, -p.z, p.y});
  return turned;
}

}  // namespace

std::string exportWithAssimp(const std::string& path, const FullMesh& modelMesh,
                             ModelScene scene) {
  std::string_view format = assimpExporterFor(path);
  if (format.empty()) return encodeFailure("no exporter for this name");
  // Assimp's binary PLY writer declares colours as bytes but writes floats;
  // a model with colours goes out as PLY text, which writes them right.
  if (format == "plyb" && std::any_of(scene.meshes.begin(), scene.meshes.end(),
                                      [](const SceneMesh& part) { return !part.colours.empty(); })) {
    format = "ply";
  }
  const bool faceNormals = format == "stlb";
  // The X3D importer reads no texture its exporter writes (it takes the url
  // for numbers), so an X3D file with one would not load again.
  const bool withTextures = format != "x3d";
  const bool straightToDisk = format == "3mf";
  const std::vector<Point3> turned =
      format == "3ds" ? turnedFor3ds(modelMesh.positions) : std::vector<Point3>();
  const std::vector<Point3>& positions = format == "3ds" ? turned : modelMesh.positions;
  const bool gltf = format == "glb2" || format == "gltf2";
  prepareTexturesForSave(scene, path, format);
  const EmbeddedImages images = embeddedImages(scene, format, path);
  FileBytes files;
  {
    // The scene (and the exporter's copy of it) are gone before the files are handed over.
    std::vector<std::vector<TextureSet>> textureSets;
    std::unique_ptr<aiScene> exported =
        assimpScene(scene, positions, modelMesh.triangles, faceNormals, withTextures,
                    format == "3ds", straightToDisk, gltf, images, textureSets);
    makeExportNamesSafe(*exported, format, path);
    if (format == "obj") {
      // Our own writer: Assimp's takes four times as long (a map lookup for
      // every corner's position, normal and texture coordinate, and the
      // stream's number formatting).
      ObjFiles obj = writeObjFiles(*exported, path);
      files[path] = std::move(obj.objText);
      files[obj.materialName] = std::move(obj.materialText);
    } else {
      Assimp::Exporter exporter;
      exporter.SetIOHandler(new MemoryFiles(files));  // the exporter owns it
      const MemoryFile memory;
      if (straightToDisk && !memory.open()) return encodeFailure("no memory file");
      const std::string written = straightToDisk ? memory.path() : path;
      if (exporter.Export(exported.get(), std::string(format).c_str(), written) != AI_SUCCESS) {
        return encodeFailure(exporter.GetErrorString());
      }
      if (straightToDisk) {
        files.clear();
        if (!memory.read(files[path])) return encodeFailure("the file cannot be read back");
      }
      if (files.count(path) == 0) return encodeFailure(exporter.GetErrorString());
      if (gltf) files[path] = withTextureSets(files[path], format == "glb2", textureSets);
    }
  }
  std::vector<TransferFile> made;
  for (auto& [name, bytes] : files) made.push_back({name, std::move(bytes)});
  if (withTextures) {
    for (const TransferFile& image : images.sideFiles) made.push_back(image);
  }
  files.clear();
  return encodeFiles(made);
}
