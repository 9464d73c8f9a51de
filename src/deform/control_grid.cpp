/*
 * Builds a 4 x 4 x 4 lattice of nodes around a mesh centre and edits it by node, by patch (the 16
 * nodes sharing a patch index) or as a whole. Patch edits and the build itself go through
 * per-patch scale, rotation and translation records, which transformPatch applies to the nodes in
 * place. Single-node edits bypass those records. Rebuilding starts again from the template, so it
 * discards earlier node and patch edits and keeps only the grid scale.
 */
#include "deform/control_grid.h"

#include <cmath>

#include "geometry/point_transforms.h"

namespace {

// Template coordinates of the unscaled grid along each axis: index 0..3.
constexpr std::array<float, 4> templateValue = {-1.0F, -0.3F, 0.3F, 1.0F};

std::size_t patchSlot(int patch) {
  // Checked before the cast, because a negative index would become a huge unsigned one.
  assert(patch >= 0 && patch <= 3 && "patch index lies in 0..3");
  return static_cast<std::size_t>(patch);
}

Point3& liveNode(ControlGrid& grid, int col, int row, int patch) {
  assert(col >= 0 && col <= 3 && row >= 0 && row <= 3 && patch >= 0 && patch <= 3 &&
         "edited node subscripts lie in 0..3");
  return node(grid, col, row, patch);
}

// factor x coordinate, skipped for a factor of exactly 0 or 1.
void scaleComponent(float& coordinate, float factor) {
  if (factor != 0.0F && factor != 1.0F) {
    coordinate = static_cast<float>(static_cast<double>(factor) * coordinate);
  }
}

// offset + coordinate, skipped for an offset of exactly 0.
void translateComponent(float& coordinate, float offset) {
  if (offset != 0.0F) {
    coordinate = static_cast<float>(static_cast<double>(offset) + coordinate);
  }
}

}  // namespace

void resetPatchTransforms(ControlGrid& grid) {
  for (std::size_t p = 0; p < 4; ++p) {
    grid.patchRotation[p] = Point3{0.0F, 0.0F, 0.0F};
    grid.patchTranslation[p] = Point3{0.0F, 0.0F, 0.0F};
    grid.patchScale[p] = Point3{1.0F, 1.0F, 1.0F};
  }
}

// Applies the patch's records in a fixed order: scale, rotation about X, Y, then Z, and
// translation last. The result overwrites the live nodes, so a second call with the same records
// compounds the change.
void transformPatch(ControlGrid& grid, int patch) {
  const std::size_t p = patchSlot(patch);
  const Point3 scale = grid.patchScale[p];
  const Point3 rotation = grid.patchRotation[p];
  const Point3 translation = grid.patchTranslation[p];
  for (int row = 0; row <= 3; ++row) {
    for (int col = 0; col <= 3; ++col) {
      Point3 n = node(grid, col, row, patch);
      scaleComponent(n.x, scale.x);
      scaleComponent(n.y, scale.y);
      scaleComponent(n.z, scale.z);
      // A zero angle is skipped, so an unrotated node picks up no rounding from the trigonometry.
      if (rotation.x != 0.0F) n = rotateX(n, degreesToRadians(rotation.x));
      if (rotation.y != 0.0F) n = rotateY(n, degreesToRadians(rotation.y));
      if (rotation.z != 0.0F) n = rotateZ(n, degreesToRadians(rotation.z));
      translateComponent(n.x, translation.x);
      translateComponent(n.y, translation.y);
      translateComponent(n.z, translation.z);
      node(grid, col, row, patch) = n;
    }
  }
}

void buildGrid(ControlGrid& grid, Point3 meshCentre) {
  for (std::size_t k = 0; k <= 3; ++k) {
    for (std::size_t j = 0; j <= 3; ++j) {
      for (std::size_t i = 0; i <= 3; ++i) {
        // The patch index runs along y and the row along z: column 3, row 0, patch 2 starts at (1,
        // 0.3, -1).
        node(grid, static_cast<int>(i), static_cast<int>(j), static_cast<int>(k)) =
            Point3{templateValue[i], templateValue[k], templateValue[j]};
      }
    }
  }
  for (std::size_t p = 0; p < 4; ++p) {
    grid.patchRotation[p] = Point3{0.0F, 0.0F, 0.0F};
    // With grid scale 2 and centre 5 in x, column 0 lands at -1 x 2 + 5 = 3 and column 3 at 7.
    grid.patchTranslation[p] = meshCentre;
    grid.patchScale[p] = grid.gridScale;
  }
  for (int k = 0; k <= 3; ++k) transformPatch(grid, k);
}

bool scaleWholeGrid(ControlGrid& grid, std::string_view axis, float factor, Point3 meshCentre) {
  // Only the magnitude counts, so -2 scales like 2; zero is refused before anything changes.
  const double used = std::fabs(static_cast<double>(factor));
  if (used == 0.0) return false;
  const auto scaled = [used](float component) {
    return static_cast<float>(static_cast<double>(component) * used);
  };
  Point3& scale = grid.gridScale;
  if (axis == "X") scale.x = scaled(scale.x);
  if (axis == "Y") scale.y = scaled(scale.y);
  if (axis == "Z") scale.z = scaled(scale.z);
  if (axis == "A") {
    scale.x = scaled(scale.x);
    scale.y = scaled(scale.y);
    scale.z = scaled(scale.z);
  }
  buildGrid(grid, meshCentre);
  return true;
}

// Records the scale alone; node positions are not copied.
void freezeGrid(ControlGrid& grid) { grid.frozenGridScale = grid.gridScale; }

void rotateNode(ControlGrid& grid, int col, int row, int patch, char axis, float degrees) {
  assert((axis == 'X' || axis == 'Y' || axis == 'Z') && "axis letter is X, Y or Z");
  Point3& target = liveNode(grid, col, row, patch);
  // The angle is in degrees and no centre is passed, so the mesh centre plays no part in the turn.
  Point3 scratch = target;
  const float radians = degreesToRadians(degrees);
  if (axis == 'X') scratch = rotateX(scratch, radians);
  if (axis == 'Y') scratch = rotateY(scratch, radians);
  if (axis == 'Z') scratch = rotateZ(scratch, radians);
  target = scratch;
}

void translateNode(ControlGrid& grid, int col, int row, int patch, char axis, float distance) {
  Point3& target = liveNode(grid, col, row, patch);
  Point3 offset{0.0F, 0.0F, 0.0F};
  axisComponent(offset, axis) = distance;
  const Point3 scratch = translatePoint(target, offset.x, offset.y, offset.z);
  target = scratch;
}

void scaleNode(ControlGrid& grid, int col, int row, int patch, char axis, double factor) {
  Point3& target = liveNode(grid, col, row, patch);
  Point3 scratch = target;
  float& coordinate = axisComponent(scratch, axis);
  // Multiplies directly, so unlike a patch scale a factor of 0 does take effect and sets the
  // coordinate to 0.
  coordinate = static_cast<float>(static_cast<double>(coordinate) * factor);
  target = scratch;
}

void rotatePatch(ControlGrid& grid, int patch, char axis, float degrees) {
  // Must come first: buildGrid leaves the grid scale and mesh centre in the records, and they
  // would be applied to the nodes a second time.
  resetPatchTransforms(grid);
  axisComponent(grid.patchRotation[patchSlot(patch)], axis) = degrees;
  transformPatch(grid, patch);
}

void translatePatch(ControlGrid& grid, int patch, char axis, float distance) {
  resetPatchTransforms(grid);
  axisComponent(grid.patchTranslation[patchSlot(patch)], axis) = distance;
  transformPatch(grid, patch);
}

void scalePatch(ControlGrid& grid, int patch, char axis, float factor) {
  resetPatchTransforms(grid);
  // The other two axes keep factor 1 from the reset and are skipped; a factor of 0 leaves the
  // patch as it was.
  axisComponent(grid.patchScale[patchSlot(patch)], axis) = factor;
  transformPatch(grid, patch);
}
