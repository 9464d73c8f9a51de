// FullMesh: a triangle mesh of any size, as the modeller edits it and as the
// file formats read and write it.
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
