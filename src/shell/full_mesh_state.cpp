/*
 * Keeps a full mesh beside the fixed vertex array and moves positions between the two. A load ends
 * in adoptFullMesh, which fills state.fullMesh and then copies the proxy's corners into the array.
 * An edit changes the vertices that editableVertices returns; with a full mesh in use,
 * refreshProxyVertices must follow, or the array keeps the old corners. Live array elements start
 * at 1, hence the offsets by one.
 */
#include "shell/full_mesh_state.h"

#include <algorithm>
#include <cassert>
#include <numeric>

#include "geometry/mesh.h"
#include "shell/modeller_state.h"

Point3 boundingBoxCentre(std::span<const Point3> points) {
  if (points.empty()) return {};
  // Both corners start at a real point, not at zero, so a box that lies away from the origin does
  // not grow to include it.
  Point3 smallest = points.front();
  Point3 largest = points.front();
  for (const Point3& p : points) {
    smallest = {std::min(smallest.x, p.x), std::min(smallest.y, p.y), std::min(smallest.z, p.z)};
    largest = {std::max(largest.x, p.x), std::max(largest.y, p.y), std::max(largest.z, p.z)};
  }
  auto mid = [](float low, float high) {
    // The sum is formed in double, so two floats near the float maximum do not overflow; 1 and 4
    // give 2.5.
    return static_cast<float>((static_cast<double>(high) + static_cast<double>(low)) / 2.0);
  };
  return {mid(smallest.x, largest.x), mid(smallest.y, largest.y), mid(smallest.z, largest.z)};
}

std::string adoptFullMesh(ModellerState& state, FullMesh full, ModelScene scene, Point3 centre) {
  assert(!full.triangles.empty() && "a full mesh has at least one triangle");
  FullMeshState& held = state.fullMesh;
  // Built before the move on the next line, which takes the triangles out of `full`.
  held.proxy = buildMeshProxy(full, maxTriangles);
  held.full = std::move(full);
  held.scene = std::move(scene);
  // Set before the refresh, which checks the corner count against it.
  state.triangleCount = static_cast<std::int16_t>(held.proxy.triangleCount());
  refreshProxyVertices(state);
  state.meshCentre = centre;
  state.grid.gridScale = {1.0F, 1.0F, 1.0F};
  state.grid.frozenGridScale = {1.0F, 1.0F, 1.0F};
  const std::size_t total = held.full.triangles.size() / 3;
  if (held.proxy.triangleCount() == total) return "";
  return "Showing " + std::to_string(held.proxy.triangleCount()) + " of " + std::to_string(total) +
         " triangles";
}

// The fresh state has no triangles, so inUse() turns false; the array and triangleCount stay as
// they are.
void dropFullMesh(ModellerState& state) { state.fullMesh = FullMeshState{}; }

void refreshProxyVertices(ModellerState& state) {
  if (!state.fullMesh.inUse()) return;
  const MeshProxy& proxy = state.fullMesh.proxy;
  assert(proxy.corners.size() == 3 * static_cast<std::size_t>(state.triangleCount) &&
         "the array's live elements are the proxy's corners");
  proxyPositions(proxy, state.fullMesh.full.positions,
                 std::span<Point3>(state.mesh).subspan(1, proxy.corners.size()));
}

std::span<Point3> editableVertices(ModellerState& state) {
  if (state.fullMesh.inUse()) return state.fullMesh.full.positions;
  return std::span<Point3>(state.mesh)
      .subspan(1, 3 * static_cast<std::size_t>(state.triangleCount));
}

FullMesh arraySoup(const ModellerState& state) {
  FullMesh soup;
  const std::size_t live = 3 * static_cast<std::size_t>(state.triangleCount);
  soup.positions.assign(state.mesh.begin() + 1, state.mesh.begin() + 1 + static_cast<long>(live));
  // No corner is shared: a triangleCount of 2 gives six positions and the indices 0 to 5.
  soup.triangles.resize(live);
  std::iota(soup.triangles.begin(), soup.triangles.end(), 0U);
  return soup;
}
