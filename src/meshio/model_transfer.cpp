// Layout, in the host's byte order (both ends run on the same machine):
//   "FFDT", one kind byte, then
//   Model:         u32 materialCount, u32 meshCount, u64 vertexCount, u64 triangleCount,
//                  the materials (text name, f32 red, green, blue, text texture,
//                  u32 propertyCount, a property: text key, u32 semantic,
//                  u32 index, u32 type, text data),
//                  the meshes (text name, u32 materialIndex, u32 vertexCount,
//                  u32 triangleCount, u8 texCoordSets, u8 colourSets,
//                  u8 hasNormals, f32 x y z a vertex, f32 u v a vertex for
//                  each set, f32 r g b a a vertex for each colour set,
//                  f32 x y z a vertex for the normals, u32 three indices a
//                  triangle, counted from the mesh's first vertex),
//                  u32 textureCount, a texture: text formatHint, text
//                  fileName, u64 size, that many bytes;
//                  u32 nodeCount, a node: text name, u32 parent, u32
//                  meshCount, u32 a mesh; text sourceFolder, then text note;
//   Failure:       text reason;
//   TooBig:        u64 vertexCount, u64 triangleCount;
//   Files:         u32 count, then a file: text name, u64 size, that many bytes.
// A text is a u32 length and that many bytes.
#include "meshio/model_transfer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace {

constexpr char magic[4] = {'F', 'F', 'D', 'T'};
constexpr std::size_t headerBytes = sizeof(magic) + 1;
static_assert(sizeof(Point3) == 12 && std::is_trivially_copyable_v<Point3>,
              "Point3 is three packed floats");
static_assert(sizeof(TexCoord2) == 8 && std::is_trivially_copyable_v<TexCoord2>,
              "TexCoord2 is two packed floats");
static_assert(sizeof(VertexColour) == 16 && std::is_trivially_copyable_v<VertexColour>,
              "VertexColour is four packed floats");

template <class T>
void putArray(std::string& out, const std::vector<T>& values) {
  if (values.empty()) return;  // no data() to copy from
  out.append(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(T));
}

// ---- Writing ----

template <class T>
void put(std::string& out, const T& value) {
  out.append(reinterpret_cast<const char*>(&value), sizeof(T));
}

void putText(std::string& out, std::string_view text) {
  put(out, static_cast<std::uint32_t>(text.size()));
  out += text;
}

void putHeader(std::string& out, TransferKind kind) {
  out.append(magic, sizeof(magic));
  out += static_cast<char>(kind);
}

// ---- Reading ----

// A cursor over the bytes; every take fails (and stays failed) rather than
// read past the end.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}

  template <class T>
  bool take(T& value) {
    if (!has(sizeof(T))) return false;
    std::memcpy(&value, bytes_.data() + position_, sizeof(T));
    position_ += sizeof(T);
    return true;
  }

  bool takeText(std::string& text, std::size_t longest = maxTransferText) {
    std::uint32_t length = 0;
    if (!take(length) || length > longest || !has(length)) return false;
    text.assign(bytes_.data() + position_, length);
    position_ += length;
    return true;
  }

  // Copies `count` elements of T into `out` (resized), when that many bytes are there.
  template <class T>
  bool takeArray(std::vector<T>& out, std::size_t offset, std::uint64_t count) {
    if (count > remaining() / sizeof(T)) return false;
    const auto bytes = static_cast<std::size_t>(count) * sizeof(T);
    if (bytes == 0) return true;  // an empty vector has no data() to copy to
    std::memcpy(out.data() + offset, bytes_.data() + position_, bytes);
    position_ += bytes;
    return true;
  }

  // `size` bytes as they are.
  bool takeBytes(std::string& out, std::uint64_t size) {
    if (!has(size)) return false;
    out.assign(bytes_.data() + position_, static_cast<std::size_t>(size));
    position_ += static_cast<std::size_t>(size);
    return true;
  }

  bool has(std::uint64_t size) const { return size <= remaining(); }
  std::size_t remaining() const { return bytes_.size() - position_; }
  bool atEnd() const { return position_ == bytes_.size(); }

 private:
  std::string_view bytes_;
  std::size_t position_ = 0;
};

// The fewest bytes a material and a mesh take (empty texts, no data).
constexpr std::size_t leastMaterialBytes = 4 + 12 + 4 + 4;
constexpr std::size_t leastMeshBytes = 4 + 4 + 4 + 4 + 3;
constexpr std::size_t leastPropertyBytes = 4 + 12 + 4;
constexpr std::size_t leastTextureBytes = 4 + 4 + 8;
constexpr std::size_t leastNodeBytes = 4 + 4 + 4;

bool isFinite(float value) { return std::isfinite(value); }

// `room`: the bytes of properties, images and nodes the scene may still take.
bool readMaterial(Reader& reader, SceneMaterial& material, std::uint64_t& room) {
  std::uint32_t count = 0;
  if (!reader.takeText(material.name) || !reader.take(material.diffuseRed) ||
      !reader.take(material.diffuseGreen) || !reader.take(material.diffuseBlue) ||
      !isFinite(material.diffuseRed) || !isFinite(material.diffuseGreen) ||
      !isFinite(material.diffuseBlue) || !reader.takeText(material.diffuseTexture) ||
      !reader.take(count) || count > maxTransferProperties ||
      !reader.has(std::uint64_t{count} * leastPropertyBytes)) {
    return false;
  }
  material.properties.resize(count);
  for (MaterialProperty& property : material.properties) {
    if (!reader.takeText(property.key) || !reader.take(property.semantic) ||
        !reader.take(property.index) || !reader.take(property.type) ||
        !reader.takeText(property.data, maxTransferPropertyBytes) || property.key.empty()) {
      return false;
    }
    const std::uint64_t size = property.key.size() + property.data.size() + leastPropertyBytes;
    if (size > room) return false;
    room -= size;
  }
  return true;
}

template <class T>
bool readAttribute(Reader& reader, std::vector<T>& values, std::uint32_t count) {
  values.resize(count);
  if (!reader.takeArray(values, 0, count)) return false;
  const auto* numbers = reinterpret_cast<const float*>(values.data());
  for (std::size_t k = 0; k < values.size() * (sizeof(T) / sizeof(float)); ++k) {
    if (!isFinite(numbers[k])) return false;
  }
  return true;
}

// One mesh appended to `mesh`; `vertexRoom` and `triangleRoom` are what the
// header's totals leave.
// `room`: what the further texture coordinate and colour sets may still take
// (they count with the properties, images and nodes).
bool readMesh(Reader& reader, std::size_t materialCount, FullMesh& mesh, SceneMesh& part,
              std::uint64_t& vertexRoom, std::uint64_t& triangleRoom, std::uint64_t& room) {
  std::uint8_t texCoordSets = 0;
  std::uint8_t colourSets = 0;
  std::uint8_t hasNormals = 0;
  if (!reader.takeText(part.name) || !reader.take(part.materialIndex) ||
      !reader.take(part.vertexCount) || !reader.take(part.triangleCount) ||
      !reader.take(texCoordSets) || !reader.take(colourSets) || !reader.take(hasNormals)) {
    return false;
  }
  if (part.materialIndex >= materialCount || part.triangleCount == 0 || part.vertexCount == 0 ||
      texCoordSets > maxTexCoordSets || colourSets > maxColourSets || hasNormals > 1 ||
      part.vertexCount > vertexRoom || part.triangleCount > triangleRoom) {
    return false;
  }
  // The bytes must be there before anything is allocated for them.
  const std::uint64_t vertexBytes = 12 + 8 * texCoordSets + 16 * colourSets + 12 * hasNormals;
  const std::uint64_t dataBytes =
      std::uint64_t{part.vertexCount} * vertexBytes + std::uint64_t{part.triangleCount} * 12;
  if (!reader.has(dataBytes)) return false;
  const std::uint64_t furtherBytes =
      std::uint64_t{part.vertexCount} *
      (8 * (texCoordSets > 1 ? texCoordSets - 1U : 0U) + 16 * (colourSets > 1 ? colourSets - 1U : 0U));
  if (furtherBytes > room) return false;
  room -= furtherBytes;
  vertexRoom -= part.vertexCount;
  triangleRoom -= part.triangleCount;

  part.firstVertex = static_cast<std::uint32_t>(mesh.positions.size());
  part.firstTriangle = static_cast<std::uint32_t>(mesh.triangles.size() / 3);
  mesh.positions.resize(mesh.positions.size() + part.vertexCount);
  if (!reader.takeArray(mesh.positions, part.firstVertex, part.vertexCount)) return false;
  for (std::size_t k = part.firstVertex; k < mesh.positions.size(); ++k) {
    if (!isFinitePoint(mesh.positions[k])) return false;
  }
  if (texCoordSets > 0 && !readAttribute(reader, part.texCoords, part.vertexCount)) return false;
  part.moreTexCoords.resize(texCoordSets > 1 ? texCoordSets - 1U : 0U);
  for (std::vector<TexCoord2>& set : part.moreTexCoords) {
    if (!readAttribute(reader, set, part.vertexCount)) return false;
  }
  part.colours.resize(colourSets);
  for (std::vector<VertexColour>& set : part.colours) {
    if (!readAttribute(reader, set, part.vertexCount)) return false;
  }
  if (hasNormals != 0 && !readAttribute(reader, part.normals, part.vertexCount)) return false;
  const std::size_t firstIndex = mesh.triangles.size();
  mesh.triangles.resize(firstIndex + std::size_t{3} * part.triangleCount);
  if (!reader.takeArray(mesh.triangles, firstIndex, std::uint64_t{3} * part.triangleCount)) {
    return false;
  }
  for (std::size_t k = firstIndex; k < mesh.triangles.size(); ++k) {
    if (mesh.triangles[k] >= part.vertexCount) return false;
    mesh.triangles[k] += part.firstVertex;
  }
  return true;
}

bool readTextures(Reader& reader, ModelScene& scene, std::uint64_t& room) {
  std::uint32_t count = 0;
  if (!reader.take(count) || count > maxTransferTextures ||
      !reader.has(std::uint64_t{count} * leastTextureBytes)) {
    return false;
  }
  scene.textures.resize(count);
  for (SceneTexture& texture : scene.textures) {
    std::uint64_t size = 0;
    if (!reader.takeText(texture.formatHint) || !reader.takeText(texture.fileName) ||
        !reader.take(size) || size > room || !reader.takeBytes(texture.bytes, size)) {
      return false;
    }
    const std::uint64_t taken =
        size + texture.formatHint.size() + texture.fileName.size() + leastTextureBytes;
    if (taken > room) return false;
    room -= taken;
  }
  return true;
}

// Every parent is an earlier node (the first node alone has none), every
// mesh is held by exactly one node.
bool readNodes(Reader& reader, ModelScene& scene, std::uint64_t& room) {
  std::uint32_t count = 0;
  if (!reader.take(count) || count > maxTransferNodes ||
      !reader.has(std::uint64_t{count} * leastNodeBytes)) {
    return false;
  }
  std::vector<bool> held(scene.meshes.size(), false);
  scene.nodes.resize(count);
  for (std::uint32_t k = 0; k < count; ++k) {
    SceneNode& node = scene.nodes[k];
    std::uint32_t meshCount = 0;
    if (!reader.takeText(node.name) || !reader.take(node.parent) || !reader.take(meshCount) ||
        meshCount > scene.meshes.size() || !reader.has(std::uint64_t{meshCount} * 4)) {
      return false;
    }
    if (k == 0 ? node.parent != noParent : node.parent >= k) return false;
    const std::uint64_t size = node.name.size() + std::uint64_t{meshCount} * 4 + leastNodeBytes;
    if (size > room) return false;
    room -= size;
    node.meshes.resize(meshCount);
    if (!reader.takeArray(node.meshes, 0, meshCount)) return false;
    for (const std::uint32_t mesh : node.meshes) {
      if (mesh >= held.size() || held[mesh]) return false;
      held[mesh] = true;
    }
  }
  return count == 0 || std::all_of(held.begin(), held.end(), [](bool h) { return h; });
}

bool readModel(Reader& reader, const TransferLimits& limits, ModelTransfer& transfer) {
  std::uint32_t materialCount = 0;
  std::uint32_t meshCount = 0;
  if (!reader.take(materialCount) || !reader.take(meshCount) ||
      !reader.take(transfer.vertexCount) || !reader.take(transfer.triangleCount)) {
    return false;
  }
  if (transfer.vertexCount > limits.maxVertices || transfer.triangleCount > limits.maxTriangles) {
    transfer.kind = TransferKind::TooBig;
    return true;  // the size is all the parent needs; the rest is not read
  }
  if (materialCount > maxTransferMaterials || meshCount > maxTransferMeshes ||
      !reader.has(std::uint64_t{materialCount} * leastMaterialBytes +
                  std::uint64_t{meshCount} * leastMeshBytes)) {
    return false;
  }
  std::uint64_t room = transferSceneRoom(limits);
  transfer.scene.materials.resize(materialCount);
  for (SceneMaterial& material : transfer.scene.materials) {
    if (!readMaterial(reader, material, room)) return false;
  }
  // The totals are within the limits and the bytes hold them: reserve once.
  if (!reader.has(transfer.vertexCount * 12 + transfer.triangleCount * 12)) return false;
  transfer.mesh.positions.reserve(static_cast<std::size_t>(transfer.vertexCount));
  transfer.mesh.triangles.reserve(static_cast<std::size_t>(transfer.triangleCount) * 3);
  std::uint64_t vertexRoom = transfer.vertexCount;
  std::uint64_t triangleRoom = transfer.triangleCount;
  transfer.scene.meshes.resize(meshCount);
  for (SceneMesh& part : transfer.scene.meshes) {
    if (!readMesh(reader, materialCount, transfer.mesh, part, vertexRoom, triangleRoom, room)) {
      return false;
    }
  }
  return vertexRoom == 0 && triangleRoom == 0 && readTextures(reader, transfer.scene, room) &&
         readNodes(reader, transfer.scene, room) &&
         reader.takeText(transfer.scene.sourceFolder, maxTransferFileName) &&
         reader.takeText(transfer.reason);
}

bool readFiles(Reader& reader, const TransferLimits& limits, ModelTransfer& transfer) {
  std::uint32_t count = 0;
  if (!reader.take(count) || count > maxTransferFiles) return false;
  std::uint64_t room = limits.maxFileBytes;
  transfer.files.resize(count);
  for (TransferFile& file : transfer.files) {
    std::uint64_t size = 0;
    if (!reader.takeText(file.name, maxTransferFileName) || file.name.empty() ||
        !reader.take(size) || size > room || !reader.has(size)) {
      return false;
    }
    room -= size;
    if (!reader.takeBytes(file.bytes, size)) return false;
  }
  return true;
}

}  // namespace

std::string encodeFiles(const std::vector<TransferFile>& files) {
  std::size_t size = 64;
  for (const TransferFile& file : files) size += file.name.size() + file.bytes.size() + 12;
  std::string out;
  out.reserve(size);
  putHeader(out, TransferKind::Files);
  put(out, static_cast<std::uint32_t>(files.size()));
  for (const TransferFile& file : files) {
    putText(out, file.name);
    put(out, static_cast<std::uint64_t>(file.bytes.size()));
    out += file.bytes;
  }
  return out;
}

std::string encodeModelTransfer(const FullMesh& modelMesh, const ModelScene& scene,
                                std::string_view note) {
  std::string out;
  out.reserve(64 + modelMesh.positions.size() * 20 + modelMesh.triangles.size() * 4);
  putHeader(out, TransferKind::Model);
  put(out, static_cast<std::uint32_t>(scene.materials.size()));
  put(out, static_cast<std::uint32_t>(scene.meshes.size()));
  put(out, static_cast<std::uint64_t>(modelMesh.positions.size()));
  put(out, static_cast<std::uint64_t>(modelMesh.triangles.size() / 3));
  for (const SceneMaterial& material : scene.materials) {
    putText(out, material.name);
    put(out, material.diffuseRed);
    put(out, material.diffuseGreen);
    put(out, material.diffuseBlue);
    putText(out, material.diffuseTexture);
    put(out, static_cast<std::uint32_t>(material.properties.size()));
    for (const MaterialProperty& property : material.properties) {
      putText(out, property.key);
      put(out, property.semantic);
      put(out, property.index);
      put(out, property.type);
      putText(out, property.data);
    }
  }
  for (const SceneMesh& part : scene.meshes) {
    putText(out, part.name);
    put(out, part.materialIndex);
    put(out, part.vertexCount);
    put(out, part.triangleCount);
    const std::size_t texCoordSets = part.texCoords.empty() ? 0 : 1 + part.moreTexCoords.size();
    put(out, static_cast<std::uint8_t>(texCoordSets));
    put(out, static_cast<std::uint8_t>(part.colours.size()));
    put(out, static_cast<std::uint8_t>(part.normals.empty() ? 0 : 1));
    out.append(reinterpret_cast<const char*>(modelMesh.positions.data() + part.firstVertex),
               std::size_t{part.vertexCount} * sizeof(Point3));
    if (texCoordSets > 0) {
      putArray(out, part.texCoords);
      for (const std::vector<TexCoord2>& set : part.moreTexCoords) putArray(out, set);
    }
    for (const std::vector<VertexColour>& set : part.colours) putArray(out, set);
    putArray(out, part.normals);
    const std::size_t first = std::size_t{3} * part.firstTriangle;
    for (std::size_t k = first; k < first + std::size_t{3} * part.triangleCount; ++k) {
      put(out, static_cast<std::uint32_t>(modelMesh.triangles[k] - part.firstVertex));
    }
  }
  put(out, static_cast<std::uint32_t>(scene.textures.size()));
  for (const SceneTexture& texture : scene.textures) {
    putText(out, texture.formatHint);
    putText(out, texture.fileName);
    put(out, static_cast<std::uint64_t>(texture.bytes.size()));
    out += texture.bytes;
  }
  put(out, static_cast<std::uint32_t>(scene.nodes.size()));
  for (const SceneNode& node : scene.nodes) {
    putText(out, node.name);
    put(out, node.parent);
    put(out, static_cast<std::uint32_t>(node.meshes.size()));
    putArray(out, node.meshes);
  }
  putText(out, std::string_view(scene.sourceFolder).substr(0, maxTransferFileName));
  putText(out, note.substr(0, maxTransferText));
  return out;
}

std::string encodeFailure(std::string_view reason) {
  std::string out;
  putHeader(out, TransferKind::Failure);
  putText(out, reason.substr(0, maxTransferText));
  return out;
}

std::string encodeTooBig(std::uint64_t vertexCount, std::uint64_t triangleCount) {
  std::string out;
  putHeader(out, TransferKind::TooBig);
  put(out, vertexCount);
  put(out, triangleCount);
  return out;
}

std::optional<ModelTransfer> decodeModelTransfer(std::string_view bytes,
                                                 const TransferLimits& limits) {
  if (bytes.size() < headerBytes || std::memcmp(bytes.data(), magic, sizeof(magic)) != 0) {
    return std::nullopt;
  }
  Reader reader(bytes.substr(headerBytes));
  ModelTransfer transfer;
  switch (static_cast<unsigned char>(bytes[sizeof(magic)])) {
    case static_cast<unsigned char>(TransferKind::Model):
      if (!readModel(reader, limits, transfer)) return std::nullopt;
      if (transfer.kind == TransferKind::TooBig) {
        transfer.mesh = {};
        transfer.scene = {};
        return transfer;
      }
      break;
    case static_cast<unsigned char>(TransferKind::Failure):
      transfer.kind = TransferKind::Failure;
      if (!reader.takeText(transfer.reason)) return std::nullopt;
      break;
    case static_cast<unsigned char>(TransferKind::TooBig):
      transfer.kind = TransferKind::TooBig;
      if (!reader.take(transfer.vertexCount) || !reader.take(transfer.triangleCount)) {
        return std::nullopt;
      }
      break;
    case static_cast<unsigned char>(TransferKind::Files):
      transfer.kind = TransferKind::Files;
      if (!readFiles(reader, limits, transfer)) return std::nullopt;
      break;
    default:
      return std::nullopt;
  }
  if (!reader.atEnd()) return std::nullopt;
  return transfer;
}

std::uint64_t transferSceneRoom(const TransferLimits& limits) {
  return maxTransferSceneBytes + 16 * limits.maxVertices;
}

std::uint64_t maxTransferBytes(const TransferLimits& limits) {
  constexpr std::uint64_t textBytes = 4 + maxTransferText;
  // A vertex: position, first texture coordinate and colour sets, normal.
  constexpr std::uint64_t vertexBytes = 12 + 8 + 16 + 12;
  return headerBytes + 24 + textBytes + maxTransferMaterials * (2 * textBytes + 16) +
         maxTransferMeshes * (textBytes + 15) + limits.maxVertices * vertexBytes +
         limits.maxTriangles * 12 + transferSceneRoom(limits) + 8 + (4 + maxTransferFileName);
}
