// RAW texts for tests, made by the program's own writer: a list of corners,
// three a triangle in order (world coordinates), as a soup and as its text.
#pragma once

#include <cstdint>
#include <numeric>
#include <span>
#include <string>

#include "geometry/full_mesh.h"
#include "meshio/raw_format.h"

// The soup of `corners`: positions in order, triangle t is corners 3t .. 3t + 2.
inline FullMesh cornerSoup(std::span<const Point3> corners) {
  FullMesh soup;
  soup.positions.assign(corners.begin(), corners.end());
  soup.triangles.resize(corners.size());
  std::iota(soup.triangles.begin(), soup.triangles.end(), std::uint32_t{0});
  return soup;
}

// The RAW text of the triangles `corners` holds (a multiple of three of them).
inline std::string rawTrianglesText(std::span<const Point3> corners) {
  return rawMeshText(cornerSoup(corners));
}
