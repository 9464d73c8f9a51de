// Generated big meshes for the tests and the benchmarks: a closed torus of
// shared vertices (as an imported model holds it) and its RAW soup (as a RAW
// file holds it: every corner its own vertex, in triangle order).
#pragma once

#include <cmath>
#include <cstdint>
#include <numbers>

#include "geometry/full_mesh.h"
#include "geometry/position_join.h"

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
inline FullMesh soupOf(const FullMesh& mesh) { return cornerSoup(mesh); }

// Shapes that are legal but hard on a simplifier, as a RAW file or a model
// holds them (world coordinates, within the +-1 box).

// One triangle repeated `count` times, as a soup (a RAW file or an STL of
// identical facets): 3 x count vertices at three positions.
inline FullMesh repeatedTriangle(std::uint32_t count) {
  FullMesh one;
  one.positions = {{-0.5F, -0.4F, 0.1F}, {0.6F, -0.3F, -0.2F}, {0.1F, 0.7F, 0.3F}};
  one.triangles.reserve(3 * static_cast<std::size_t>(count));
  for (std::uint32_t t = 0; t < count; ++t) {
    for (std::uint32_t k : {0U, 1U, 2U}) one.triangles.push_back(k);
  }
  return soupOf(one);
}

// `count` triangles whose corners all stand at one point, as a soup (a RAW
// file of one line repeated).
inline FullMesh pointTriangles(std::uint32_t count) {
  FullMesh mesh;
  mesh.positions.assign(3 * static_cast<std::size_t>(count), Point3{0.25F, -0.5F, 0.75F});
  mesh.triangles.resize(mesh.positions.size());
  for (std::uint32_t n = 0; n < mesh.triangles.size(); ++n) mesh.triangles[n] = n;
  return mesh;
}

// A small deterministic generator of coordinates in [-1, 1).
class ShapeRandom {
 public:
  explicit ShapeRandom(std::uint64_t seed) : state_(seed) {}
  float next() {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<float>(static_cast<double>(state_ >> 40) / 8388608.0 - 1.0);
  }
  Point3 point() {
    const float x = next();
    const float y = next();
    return {x, y, next()};
  }

 private:
  std::uint64_t state_;
};

// `count` zero-area triangles at random places, as a soup: each has its third
// corner at the midpoint of the other two, or on one of them.
inline FullMesh flatTriangles(std::uint32_t count, std::uint64_t seed = 7) {
  ShapeRandom random(seed);
  FullMesh mesh;
  mesh.positions.reserve(3 * static_cast<std::size_t>(count));
  for (std::uint32_t t = 0; t < count; ++t) {
    const Point3 a = random.point();
    const Point3 b = t % 2 == 0 ? random.point() : a;
    mesh.positions.push_back(a);
    mesh.positions.push_back(b);
    mesh.positions.push_back({(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2});
  }
  mesh.triangles.resize(mesh.positions.size());
  for (std::uint32_t n = 0; n < mesh.triangles.size(); ++n) mesh.triangles[n] = n;
  return mesh;
}

// A disc of `count` triangles that all share its centre (vertex 0): a fan
// whose rim has count + 1 vertices, shared by neighbouring triangles.
inline FullMesh fan(std::uint32_t count) {
  FullMesh mesh;
  mesh.positions.reserve(static_cast<std::size_t>(count) + 2);
  mesh.positions.push_back({0.0F, 0.0F, 0.0F});
  for (std::uint32_t k = 0; k <= count; ++k) {
    const double angle = 2.0 * std::numbers::pi * k / (count + 1.0);
    mesh.positions.push_back(
        {static_cast<float>(std::cos(angle)), 0.0F, static_cast<float>(std::sin(angle))});
  }
  mesh.triangles.reserve(3 * static_cast<std::size_t>(count));
  for (std::uint32_t k = 0; k < count; ++k) {
    for (std::uint32_t i : {0U, k + 2, k + 1}) mesh.triangles.push_back(i);
  }
  return mesh;
}

// `count` disconnected triangles with random corners, as a soup.
inline FullMesh randomSoup(std::uint32_t count, std::uint64_t seed = 11) {
  ShapeRandom random(seed);
  FullMesh mesh;
  mesh.positions.reserve(3 * static_cast<std::size_t>(count));
  for (std::size_t n = 0; n < 3 * static_cast<std::size_t>(count); ++n) {
    mesh.positions.push_back(random.point());
  }
  mesh.triangles.resize(mesh.positions.size());
  for (std::uint32_t n = 0; n < mesh.triangles.size(); ++n) mesh.triangles[n] = n;
  return mesh;
}

// A square sheet cut into `count` (even) long slivers: count / 2 strips that
// run the sheet's whole width, two triangles each, with shared vertices.
inline FullMesh slivers(std::uint32_t count) {
  FullMesh mesh;
  const std::uint32_t strips = count / 2;
  mesh.positions.reserve(2 * (static_cast<std::size_t>(strips) + 1));
  for (std::uint32_t k = 0; k <= strips; ++k) {
    const auto z = static_cast<float>(-1.0 + 2.0 * k / strips);
    mesh.positions.push_back({-1.0F, 0.0F, z});
    mesh.positions.push_back({1.0F, 0.0F, z});
  }
  mesh.triangles.reserve(6 * static_cast<std::size_t>(strips));
  for (std::uint32_t k = 0; k < strips; ++k) {
    const std::uint32_t a = 2 * k;
    for (std::uint32_t i : {a, a + 1, a + 3, a, a + 3, a + 2}) mesh.triangles.push_back(i);
  }
  return mesh;
}

// `count` books of `pages` triangles each: all pages of a book share its
// spine, the edge from (x, 0, z) to (x, 0.2, z). No edge of a book can
// collapse, so meshopt_simplify keeps every triangle. The books stand in rows
// of 40.
inline FullMesh books(std::uint32_t count, std::uint32_t pages) {
  FullMesh mesh;
  for (std::uint32_t b = 0; b < count; ++b) {
    const float x = -1.0F + 0.05F * static_cast<float>(b % 40);
    const float z = -1.0F + 0.05F * static_cast<float>(b / 40);
    const auto spine = static_cast<std::uint32_t>(mesh.positions.size());
    mesh.positions.push_back({x, 0.0F, z});
    mesh.positions.push_back({x, 0.2F, z});
    for (std::uint32_t p = 0; p < pages; ++p) {
      const double angle = 6.0 * p / pages;
      mesh.positions.push_back({x + static_cast<float>(0.02 * std::cos(angle)), 0.1F,
                                z + static_cast<float>(0.02 * std::sin(angle))});
      for (std::uint32_t k : {spine, spine + 1, spine + 2 + p}) mesh.triangles.push_back(k);
    }
  }
  return mesh;
}
