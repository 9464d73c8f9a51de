// FullMesh: a triangle mesh of any size, kept beside the modeller's fixed
// vertex array when a loaded mesh does not fit in it.
#pragma once

#include <cstdint>
#include <vector>

#include "geometry/point3.h"

// positions: world coordinates. triangles: three indices into positions a
// triangle (for a RAW file the soup in file order: 0, 1, 2, 3, ...).
struct FullMesh {
  std::vector<Point3> positions;
  std::vector<std::uint32_t> triangles;
};
