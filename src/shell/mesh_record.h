// The mesh the modeller edits, one record whatever file it came from: the
// positions and triangles as edited, the scene a model file brought with it,
// the proxy the drawing shows (the whole mesh when it has at most
// maxDrawnTriangles triangles) and how F and the save count their progress,
// which a load sets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "geometry/full_mesh.h"
#include "geometry/mesh_proxy.h"
#include "geometry/point3.h"
#include "meshio/model_scene.h"

struct ModellerState;

// The most vertices a mesh may hold (about 240 MB of positions); a file with
// more is refused and nothing changes. The model import uses the same bound.
inline constexpr std::size_t maxMeshVertices = 20'000'000;

// The most triangles the drawing shows: a mesh with more is drawn through a proxy.
inline constexpr std::size_t maxDrawnTriangles = 1666;

// The RAW files of at most this many vertices (3 x maxDrawnTriangles) count
// F and the save element by element.
inline constexpr std::size_t eachElementCountedVertices = 3 * maxDrawnTriangles;

// How F and the save show their progress at row 1.
enum class MeshCounting {
  // A RAW file of at most eachElementCountedVertices vertices, and the empty
  // mesh of the start: F shows the number (1, 2, ...) of each vertex inside
  // the box, the save 3t - 2 for each triangle t, each in a 16-bit print form.
  EachElement,
  // Every other mesh: F shows once how many vertices were inside the box, the
  // save once 3t - 2 of the last triangle t.
  Once,
};

struct MeshRecord {
  FullMesh geometry;  // positions in world coordinates, as edited; three indices a triangle
  ModelScene scene;   // what a save to a mesh format needs; no meshes for a RAW file
  MeshProxy proxy;    // the drawn triangles, corners index geometry.positions
  MeshCounting counting = MeshCounting::EachElement;
};

// Makes `geometry` (world coordinates, at least one triangle) the state's
// mesh with `scene` and `counting`: builds its proxy (`positions` as
// buildMeshProxy takes it), sets meshCentre to `centre` and both grid scales
// to (1, 1, 1). Returns the note for the prompt line, "Showing P of T
// triangles", or "" when the proxy is the whole mesh.
std::string adoptMesh(ModellerState& state, FullMesh geometry, ModelScene scene, Point3 centre,
                      MeshCounting counting, ProxyPositions positions = ProxyPositions::Unknown);

// The number of triangles drawn (the proxy's), as the Info row shows it: 0 .. 1666.
std::int16_t drawnTriangleCount(const MeshRecord& mesh);
