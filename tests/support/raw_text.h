// RAW texts for tests, made by the program's own writer: a list of corners,
// three a triangle in order (world coordinates), as a soup and as its text.
#pragma once

#include <cstdint>
#include <numeric>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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

// The whole text writeRawMesh writes, in one string.
inline std::string rawMeshText(const FullMesh& mesh) {
  std::string text;
  writeRawMesh(mesh, [&text](std::string_view piece) { text.append(piece); });
  return text;
}

// The RAW text of the triangles `corners` holds (a multiple of three of them).
inline std::string rawTrianglesText(std::span<const Point3> corners) {
  return rawMeshText(cornerSoup(corners));
}

// The line of one triangle (world coordinates) as the writer writes it.
inline std::string rawTriangleLine(const Point3& a, const Point3& b, const Point3& c) {
  return rawTrianglesText(std::vector<Point3>{a, b, c});
}
