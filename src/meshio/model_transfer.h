// The bytes the modeller and its Assimp children hand each other through
// pipes: a model (its meshes with positions, texture coordinates and
// triangles, and its materials), the reason for a failure, the counts of a
// model beyond the limits, or the files an export made. The importer child
// encodes a model and the parent decodes it; the parent encodes the model it
// saves and the export child decodes it and hands back the files. A reader
// trusts nothing: every count, index, number and length is checked, and
// nothing is allocated before the bytes that would fill it are known to be
// there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "geometry/full_mesh.h"
#include "meshio/model_scene.h"

// The longest name, texture path or reason that is handed over, in bytes (the
// child cuts longer ones).
inline constexpr std::size_t maxTransferText = 1024;
// The most meshes and materials a transfer holds (the child refuses more).
inline constexpr std::size_t maxTransferMeshes = 16384;
inline constexpr std::size_t maxTransferMaterials = 16384;
// The most texture coordinate and colour sets a mesh hands over (Assimp's own bounds).
inline constexpr std::size_t maxTexCoordSets = 8;
inline constexpr std::size_t maxColourSets = 8;
// The most properties of one material, the longest property's data, the
// most embedded images and nodes, and the bytes all the properties, images,
// nodes and the texture coordinate and colour sets after the first of a
// model may take together: maxTransferSceneBytes and 16 a vertex of the
// limit (transferSceneRoom).
inline constexpr std::size_t maxTransferProperties = 1024;
inline constexpr std::size_t maxTransferPropertyBytes = 65536;
inline constexpr std::size_t maxTransferTextures = 4096;
inline constexpr std::size_t maxTransferNodes = 1U << 20;
inline constexpr std::uint64_t maxTransferSceneBytes = std::uint64_t{128} << 20;

// The reason a child gives when it ran out of the memory it may use.
inline constexpr std::string_view outOfMemoryReason = "out of memory";
// The reason of a file whose meshes hold lines or points and no surface.
inline constexpr std::string_view onlyLinesOrPointsReason = "only lines or points";

// The longest file name and the most files an export hands back.
inline constexpr std::size_t maxTransferFileName = 4096;
inline constexpr std::size_t maxTransferFiles = 16;

enum class TransferKind {
  Model,    // mesh and scene hold the model
  Failure,  // reason holds why the child could not do its work
  TooBig,   // vertexCount and triangleCount hold the model's size
  Files,    // files holds the files an export wrote, names and bytes
};

// One file an export made: its name (a path) and its whole contents.
struct TransferFile {
  std::string name;
  std::string bytes;
};

// What the parent takes from the child. For Model, mesh holds every mesh's
// vertices and triangles in order (model coordinates, indices into the whole
// mesh), scene.meshes their ranges, texture coordinate sets, colours and
// normals, scene.materials the materials with their properties,
// scene.textures the embedded images, scene.nodes the node tree, and
// scene.fit is the identity (the fit is the caller's).
struct ModelTransfer {
  TransferKind kind = TransferKind::Model;
  std::string reason;               // for Model, a note on what was left out ("" when nothing was)
  std::uint64_t vertexCount = 0;    // over all meshes
  std::uint64_t triangleCount = 0;  // over all meshes
  FullMesh mesh;
  ModelScene scene;
  std::vector<TransferFile> files;
};

// The bounds a reader holds the writer to; a model beyond them is TooBig,
// files of more bytes in all are refused.
struct TransferLimits {
  std::uint64_t maxVertices = 0;
  std::uint64_t maxTriangles = 0;
  std::uint64_t maxFileBytes = 0;
};

// The encodings the child writes. `modelMesh` and `scene` must be as decode
// gives them (meshes covering the mesh in order, indices inside their mesh,
// texts of at most maxTransferText bytes, every number finite, every set
// of vertex data one element a vertex, at most maxTexCoordSets and
// maxColourSets sets, no further texture coordinate set without a first,
// nodes each after its parent and holding every mesh once); `note` is
// the model's note (ModelTransfer::reason), cut to maxTransferText bytes.
std::string encodeModelTransfer(const FullMesh& modelMesh, const ModelScene& scene,
                                std::string_view note = {});
std::string encodeFailure(std::string_view reason);
std::string encodeTooBig(std::uint64_t vertexCount, std::uint64_t triangleCount);
// At most maxTransferFiles files, names of at most maxTransferFileName bytes.
std::string encodeFiles(const std::vector<TransferFile>& files);

// Reads what the child wrote. nullopt when the bytes are not exactly one
// well-formed transfer: a wrong header, a count that the bytes cannot hold, a
// vertex index outside its mesh, a material index outside the materials, a
// number that is an infinity or a NaN, a text too long, a mesh without
// triangles, a node whose parent is not before it, a mesh held by no node or
// by two, properties, images, nodes and further sets beyond transferSceneRoom in all, bytes left over.
// A model with more vertices or triangles than `limits` is TooBig, without
// reading its data; files of more than limits.maxFileBytes bytes in all, more
// than maxTransferFiles files or an empty name are refused.
[[nodiscard]] std::optional<ModelTransfer> decodeModelTransfer(std::string_view bytes,
                                                               const TransferLimits& limits);

// The room of the properties, images, nodes and further sets of a model within `limits`.
std::uint64_t transferSceneRoom(const TransferLimits& limits);

// The most bytes a well-formed model transfer within `limits` can take, for
// bounding what a reader takes from the pipe.
std::uint64_t maxTransferBytes(const TransferLimits& limits);
