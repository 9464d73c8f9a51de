// The control grid: 4 x 4 x 4 nodes (col along X, row along Z, patch along Y
// in an unedited grid), the per-patch transform triples, and the whole-grid
// and frozen scales. All
// coordinates are world coordinates; every transform acts about the origin,
// and each result is evaluated in double and rounded to float once.
#pragma once

#include <array>
#include <cassert>
#include <string_view>

#include "geometry/point3.h"

struct ControlGrid {
  // (col, row, patch), each 0..3, col fastest: element col + 4 row + 16 patch.
  std::array<Point3, 64> nodes{};
  std::array<Point3, 4> patchRotation{};     // degrees about X, Y, Z, per patch 0..3
  std::array<Point3, 4> patchTranslation{};  // world offsets, per patch 0..3
  std::array<Point3, 4> patchScale{};        // factors, per patch 0..3
  Point3 gridScale;                          // half-size of the unedited grid box along X, Y, Z
  Point3 frozenGridScale;  // half-size of the deformation box (copy taken by freezeGrid)
};

inline int nodeIndex(int col, int row, int patch) {
  assert(col >= 0 && col <= 3 && row >= 0 && row <= 3 && patch >= 0 && patch <= 3 &&
         "node subscripts lie in 0..3");
  return col + 4 * row + 16 * patch;
}
inline Point3& node(ControlGrid& grid, int col, int row, int patch) {
  return grid.nodes[static_cast<std::size_t>(nodeIndex(col, row, patch))];
}
inline const Point3& node(const ControlGrid& grid, int col, int row, int patch) {
  return grid.nodes[static_cast<std::size_t>(nodeIndex(col, row, patch))];
}

// Every patch: rotation (0, 0, 0), translation (0, 0, 0), scale (1, 1, 1).
void resetPatchTransforms(ControlGrid& grid);
// Applies patch p's scale (0 and 1 skipped), rotation X, Y, Z (0 skipped) and
// translation (0 skipped) to its 16 live nodes, row outer, col inner. p in 0..3.
void transformPatch(ControlGrid& grid, int patch);
// Rebuilds the 64 nodes from the unscaled grid (-1, -0.3, 0.3, 1 along each
// axis), gridScale and meshCentre
// (world coordinates); every edit is lost.
void buildGrid(ControlGrid& grid, Point3 meshCentre);
// |factor| multiplies gridScale along "X", "Y", "Z" or all three for "A"; any
// other axis text changes none. A factor of 0 does nothing and returns false;
// otherwise buildGrid, and true.
[[nodiscard]] bool scaleWholeGrid(ControlGrid& grid, std::string_view axis, float factor,
                                  Point3 meshCentre);
// frozenGridScale = gridScale.
void freezeGrid(ControlGrid& grid);

// Node edits on node (col, row, patch), each 0..3; axis is 'X', 'Y' or 'Z'.
void rotateNode(ControlGrid& grid, int col, int row, int patch, char axis, float degrees);
void translateNode(ControlGrid& grid, int col, int row, int patch, char axis, float distance);
// Coordinate x factor in double (the 64-bit amount), rounded once; 0 applies.
void scaleNode(ControlGrid& grid, int col, int row, int patch, char axis, double factor);

// Patch edits on patch 0..3: resetPatchTransforms, set one component, transformPatch.
void rotatePatch(ControlGrid& grid, int patch, char axis, float degrees);
void translatePatch(ControlGrid& grid, int patch, char axis, float distance);
void scalePatch(ControlGrid& grid, int patch, char axis, float factor);  // 0 and 1 change nothing
