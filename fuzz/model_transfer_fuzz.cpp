// Fuzz target: the reading of what the Assimp children and the modeller hand
// each other (models, failures, sizes, exported files), on arbitrary bytes. A transfer that is
// taken must hold only what the save and the session can use (meshes covering the mesh in order,
// indices inside their mesh, materials in range, finite numbers, sizes within the limits), and
// encoding it again must give the very bytes that were read.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "meshio/model_transfer.h"

namespace {

constexpr TransferLimits limits{5000, 10000, 4096};

void fail(const char* what) {
  std::fprintf(stderr, "model transfer: %s\n", what);
  std::abort();
}

void checkModel(const ModelTransfer& transfer) {
  const FullMesh& mesh = transfer.mesh;
  const ModelScene& scene = transfer.scene;
  if (mesh.positions.size() != transfer.vertexCount) fail("vertex count");
  if (mesh.triangles.size() != 3 * transfer.triangleCount) fail("triangle count");
  if (mesh.positions.size() > limits.maxVertices) fail("vertices beyond the limit");
  if (mesh.triangles.size() > 3 * limits.maxTriangles) fail("triangles beyond the limit");
  std::uint64_t vertex = 0;
  std::uint64_t triangle = 0;
  for (const SceneMesh& part : scene.meshes) {
    if (part.firstVertex != vertex || part.firstTriangle != triangle) fail("mesh ranges");
    if (part.triangleCount == 0) fail("mesh without triangles");
    if (part.materialIndex >= scene.materials.size()) fail("material index");
    if (!part.texCoords.empty() && part.texCoords.size() != part.vertexCount) fail("uv count");
    for (const TexCoord2& uv : part.texCoords) {
      if (!std::isfinite(uv.u) || !std::isfinite(uv.v)) fail("uv not finite");
    }
    vertex += part.vertexCount;
    triangle += part.triangleCount;
    for (std::uint64_t k = 3 * part.firstTriangle; k < 3 * triangle; ++k) {
      if (mesh.triangles[k] < part.firstVertex || mesh.triangles[k] >= vertex) fail("index");
    }
  }
  if (vertex != mesh.positions.size() || 3 * triangle != mesh.triangles.size()) fail("coverage");
  for (const Point3& p : mesh.positions) {
    if (!isFinitePoint(p)) fail("position not finite");
  }
  for (const SceneMaterial& material : scene.materials) {
    if (material.name.size() > maxTransferText ||
        material.diffuseTexture.size() > maxTransferText) {
      fail("text length");
    }
  }
  if (scene.fit.scale != 1.0 || scene.fit.centreX != 0.0) fail("fit not the identity");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto transfer = decodeModelTransfer(bytes, limits);
  if (!transfer) return 0;
  std::string again;
  switch (transfer->kind) {
    case TransferKind::Model:
      checkModel(*transfer);
      again = encodeModelTransfer(transfer->mesh, transfer->scene, transfer->reason);
      break;
    case TransferKind::Files: {
      std::uint64_t total = 0;
      if (transfer->files.size() > maxTransferFiles) fail("file count");
      for (const TransferFile& file : transfer->files) {
        if (file.name.empty() || file.name.size() > maxTransferFileName) fail("file name");
        total += file.bytes.size();
      }
      if (total > limits.maxFileBytes) fail("file bytes beyond the limit");
      again = encodeFiles(transfer->files);
      break;
    }
    case TransferKind::Failure:
      if (transfer->reason.size() > maxTransferText) fail("reason length");
      again = encodeFailure(transfer->reason);
      break;
    case TransferKind::TooBig:
      // A model header beyond the limits is refused unread: no encoding to compare.
      if (transfer->vertexCount <= limits.maxVertices &&
          transfer->triangleCount <= limits.maxTriangles) {
        again = encodeTooBig(transfer->vertexCount, transfer->triangleCount);
      } else {
        return 0;
      }
      break;
  }
  if (again != bytes) fail("encoding again gives other bytes");
  return 0;
}
