// What the fuzz targets require of a model transfer the modeller takes: only
// what the save and the session can use (meshes covering the mesh in order,
// indices inside their mesh, materials in range, finite numbers, sizes within
// the limits). A broken rule aborts with a sentence on standard error.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "meshio/model_transfer.h"

// Walks a transfer once and ends the process at the first broken rule, so a failure names one
// fault and nothing after it runs. The stored counts and limits come first, then each scene mesh
// against running vertex and triangle totals, and those totals against the full mesh. Positions,
// materials, the node tree and the fit follow.
inline void failTransfer(const char* what) {
  std::fprintf(stderr, "model transfer: %s\n", what);
  std::abort();
}

inline void checkTransferModel(const ModelTransfer& transfer, const TransferLimits& limits) {
  const FullMesh& mesh = transfer.mesh;
  const ModelScene& scene = transfer.scene;
  if (mesh.positions.size() != transfer.vertexCount) failTransfer("vertex count");
  if (mesh.triangles.size() != 3 * transfer.triangleCount) failTransfer("triangle count");
  if (mesh.positions.size() > limits.maxVertices) failTransfer("vertices beyond the limit");
  if (mesh.triangles.size() > 3 * limits.maxTriangles) failTransfer("triangles beyond the limit");
  std::uint64_t vertex = 0;
  std::uint64_t triangle = 0;
  for (const SceneMesh& part : scene.meshes) {
    // Each mesh must start where the one before it ended: after meshes of 4 and 3 vertices, the
    // third starts at vertex 7. A gap, an overlap or a changed order fails here.
    if (part.firstVertex != vertex || part.firstTriangle != triangle) failTransfer("mesh ranges");
    if (part.triangleCount == 0) failTransfer("mesh without triangles");
    if (part.materialIndex >= scene.materials.size()) failTransfer("material index");
    if (!part.texCoords.empty() && part.texCoords.size() != part.vertexCount) {
      failTransfer("uv count");
    }
    for (const TexCoord2& uv : part.texCoords) {
      if (!std::isfinite(uv.u) || !std::isfinite(uv.v)) failTransfer("uv not finite");
    }
    if (!part.moreTexCoords.empty() && part.texCoords.empty()) failTransfer("second set alone");
    // The extra sets leave out the first one, held in texCoords, hence the + 1.
    if (part.moreTexCoords.size() + 1 > maxTexCoordSets || part.colours.size() > maxColourSets) {
      failTransfer("too many sets");
    }
    for (const auto& set : part.moreTexCoords) {
      if (set.size() != part.vertexCount) failTransfer("uv set count");
      for (const TexCoord2& uv : set) {
        if (!std::isfinite(uv.u) || !std::isfinite(uv.v)) failTransfer("uv not finite");
      }
    }
    for (const auto& set : part.colours) {
      if (set.size() != part.vertexCount) failTransfer("colour count");
      for (const VertexColour& c : set) {
        if (!std::isfinite(c.red) || !std::isfinite(c.green) || !std::isfinite(c.blue) ||
            !std::isfinite(c.alpha)) {
          failTransfer("colour not finite");
        }
      }
    }
    if (!part.normals.empty() && part.normals.size() != part.vertexCount) failTransfer("normal count");
    for (const Point3& n : part.normals) {
      if (!isFinitePoint(n)) failTransfer("normal not finite");
    }
    vertex += part.vertexCount;
    triangle += part.triangleCount;
    // Both totals already include this mesh, so they mark its ends. Indices count from the start
    // of the full mesh: with firstVertex 4 and 3 vertices, only 4, 5 and 6 pass.
    for (std::uint64_t k = 3 * part.firstTriangle; k < 3 * triangle; ++k) {
      if (mesh.triangles[k] < part.firstVertex || mesh.triangles[k] >= vertex) {
        failTransfer("index");
      }
    }
  }
  // Catches vertices or triangles left over after the last mesh, which the checks inside the loop
  // don't notice.
  if (vertex != mesh.positions.size() || 3 * triangle != mesh.triangles.size()) {
    failTransfer("coverage");
  }
  for (const Point3& p : mesh.positions) {
    if (!isFinitePoint(p)) failTransfer("position not finite");
  }
  for (const SceneMaterial& material : scene.materials) {
    if (material.name.size() > maxTransferText ||
        material.diffuseTexture.size() > maxTransferText) {
      failTransfer("text length");
    }
  }
  std::vector<unsigned> held(scene.meshes.size(), 0);
  for (std::size_t k = 0; k < scene.nodes.size(); ++k) {
    const SceneNode& node = scene.nodes[k];
    // Node 0 is the root; a later node must name a parent of lower index, so parent links can't
    // form a loop.
    if (k == 0 ? node.parent != noParent : node.parent >= k) failTransfer("node parent");
    // Here `mesh` is an index into scene.meshes and hides the full mesh of the same name.
    for (const std::uint32_t mesh : node.meshes) {
      if (mesh >= held.size()) failTransfer("node mesh");
      ++held[mesh];
    }
  }
  // With nodes present, a count of 0 is a mesh no node holds and 2 one held twice; a scene without
  // nodes is exempt.
  for (const unsigned uses : held) {
    if (!scene.nodes.empty() && uses != 1) failTransfer("mesh not held once");
  }
  if (scene.fit.scale != 1.0 || scene.fit.centreX != 0.0) failTransfer("fit not the identity");
}
