/*
 * Installs a loaded mesh as the state's single mesh record and tells how much of it is drawn.
 * adoptMesh first passes the old mesh to the undo history, then fills the record and resets the
 * centre and the grid scales; it does not rebuild the grid's nodes.
 */
#include "shell/mesh_record.h"

#include <cassert>

#include "shell/modeller_state.h"
#include "shell/undo_history.h"

std::string adoptMesh(ModellerState& state, FullMesh geometry, ModelScene scene, Point3 centre,
                      MeshCounting counting, ProxyPositions positions) {
  assert(!geometry.triangles.empty() && "a loaded mesh has at least one triangle");
  // Has to run while state.mesh still holds the old mesh.
  keepReplacedMesh(state);  // for the undo of the load
  MeshRecord& mesh = state.mesh;
  // Needs `geometry` whole, so it precedes the move.
  mesh.proxy = buildMeshProxy(geometry, maxDrawnTriangles, positions);
  mesh.geometry = std::move(geometry);
  mesh.scene = std::move(scene);
  mesh.counting = counting;
  state.meshCentre = centre;
  state.grid.gridScale = {1.0F, 1.0F, 1.0F};
  state.grid.frozenGridScale = {1.0F, 1.0F, 1.0F};
  const std::size_t total = mesh.geometry.triangles.size() / 3;
  if (mesh.proxy.triangleCount() == total) return "";
  return "Showing " + std::to_string(mesh.proxy.triangleCount()) + " of " + std::to_string(total) +
         " triangles";
}

std::int16_t drawnTriangleCount(const MeshRecord& mesh) {
  assert(mesh.proxy.triangleCount() <= maxDrawnTriangles && "the proxy fits the drawing's bound");
  // The bound of 1666 is far below 32767, so the cast loses nothing.
  return static_cast<std::int16_t>(mesh.proxy.triangleCount());
}
