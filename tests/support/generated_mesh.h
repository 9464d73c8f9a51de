// Generated big meshes for the tests and the benchmarks: a closed torus of
// shared vertices (as an imported model holds it) and its RAW soup (as a RAW
// file holds it: every corner its own vertex, in triangle order).
#pragma once

#include <cmath>
#include <cstdint>
#include <numbers>

#include "geometry/full_mesh.h"

// A torus in the +-1 box (world coordinates), `around` x `tube` quads, two
// triangles each: 2 x around x tube triangles, around x tube vertices. The
// radii wobble a little so that no two vertices share a coordinate by symmetry.
inline FullMesh generatedTorus(std::uint32_t around, std::uint32_t tube) {
  FullMesh mesh;
  mesh.positions.reserve(static_cast<std::size_t>(around) * tube);
  for (std::uint32_t i = 0; i < around; ++i) {
    const double u = 2.0 * std::numbers::pi * i / around;
    for (std::uint32_t j = 0; j < tube; ++j) {
      const double v = 2.0 * std::numbers::pi * j / tube;
      const double r = 0.3 + 0.02 * std::sin(5.0 * u + 3.0 * v);
      const double ring = 0.65 + r * std::cos(v);
      mesh.positions.push_back({static_cast<float>(ring * std::cos(u)),
                                static_cast<float>(r * std::sin(v) * 1.1),
                                static_cast<float>(ring * std::sin(u))});
    }
  }
  mesh.triangles.reserve(6 * static_cast<std::size_t>(around) * tube);
  for (std::uint32_t i = 0; i < around; ++i) {
    for (std::uint32_t j = 0; j < tube; ++j) {
      const std::uint32_t a = i * tube + j;
      const std::uint32_t b = ((i + 1) % around) * tube + j;
      const std::uint32_t c = ((i + 1) % around) * tube + (j + 1) % tube;
      const std::uint32_t d = i * tube + (j + 1) % tube;
      for (std::uint32_t k : {a, b, c, a, c, d}) mesh.triangles.push_back(k);
    }
  }
  return mesh;
}

// The same triangles as a soup: corner n of the mesh is position n.
inline FullMesh soupOf(const FullMesh& mesh) {
  FullMesh soup;
  soup.positions.reserve(mesh.triangles.size());
  for (std::uint32_t index : mesh.triangles) soup.positions.push_back(mesh.positions[index]);
  soup.triangles.resize(mesh.triangles.size());
  for (std::uint32_t n = 0; n < soup.triangles.size(); ++n) soup.triangles[n] = n;
  return soup;
}
