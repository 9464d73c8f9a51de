// The full mesh kept beside the fixed vertex array: a model file of any size,
// or a RAW file of more than 4998 vertices. While it is in use the array's
// live elements hold its proxy (at most 1666 triangles whose corners are
// full-mesh vertices), which is what the scene drawing shows; every edit
// moves the full mesh, and the proxy is copied from it again afterwards.
#pragma once

#include <cstddef>
#include <span>
#include <string>

#include "geometry/full_mesh.h"
#include "geometry/mesh_proxy.h"
#include "geometry/point3.h"
#include "meshio/model_scene.h"

struct ModellerState;

// The most vertices a full mesh may hold (about 240 MB of positions); a file
// with more is refused and nothing changes. The model import uses the same bound.
inline constexpr std::size_t maxFullMeshVertices = 20'000'000;

struct FullMeshState {
  FullMesh full;     // world coordinates, as edited
  ModelScene scene;  // what a save to a mesh format needs; no meshes for a RAW file
  MeshProxy proxy;   // array element k + 1 is full.positions[proxy.corners[k]]

  bool inUse() const { return !full.triangles.empty(); }
};

// Midpoint of the bounding box of `points` (world coordinates), per axis
// (largest + smallest) / 2 rounded to float once, as the RAW loader forms it.
// (0, 0, 0) for no points.
Point3 boundingBoxCentre(std::span<const Point3> points);

// Makes `full` (world coordinates, at least one triangle) the state's mesh:
// builds its proxy and copies it into the array, sets triangleCount to the
// proxy's triangle count, meshCentre to `centre` and both grid scales to
// (1, 1, 1). Returns the note for the prompt line, "Showing P of T
// triangles", or "" when the proxy is the whole mesh.
std::string adoptFullMesh(ModellerState& state, FullMesh full, ModelScene scene, Point3 centre);

// Leaves the full mesh (a load into the array): the array alone is the mesh.
void dropFullMesh(ModellerState& state);

// Copies the proxy's corners from the full mesh into array elements 1 ..
// 3 x triangleCount. Nothing to do when no full mesh is in use.
void refreshProxyVertices(ModellerState& state);

// The vertices an object edit or a deformation moves: every full-mesh
// position when a full mesh is in use, else live elements 1 .. 3 x
// triangleCount of the array.
std::span<Point3> editableVertices(ModellerState& state);

// The array's live elements as a soup (world coordinates): corner n is
// element n + 1, triangle t is elements 3t - 2 .. 3t.
FullMesh arraySoup(const ModellerState& state);
