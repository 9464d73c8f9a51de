/*
 * Moves the vertices inside the grid's box by summing all 64 nodes with cubic Bernstein weights.
 * The outer function filters vertices, turns each into box parameters and passes them to the inner
 * one, whose result it shifts by the mesh centre.
 */
#include "reference/deformation_reference.h"

#include <cmath>
#include <cstdint>

#include "deform/ffd.h"
#include "geometry/point_transforms.h"

Point3 deformPointStraightforward(const ControlGrid& grid, float s, float t, float u) {
  Point3 q{0.0F, 0.0F, 0.0F};
  for (std::int16_t i = 0; i <= 3; ++i) {
    for (std::int16_t j = 0; j <= 3; ++j) {
      for (std::int16_t k = 0; k <= 3; ++k) {
        // The indices do not follow the order of the parameters: i goes with s, j with u and k
        // with t, matching node(grid, i, j, k).
        const float a = bernstein3(s, i);
        const float b = bernstein3(u, j);
        const float c = bernstein3(t, k);
        // The product is formed in double and rounded to float once; another order or precision
        // could change the last bits.
        const float w = static_cast<float>(static_cast<double>(a) * b * c);
        const Point3& n = node(grid, i, j, k);
        q.x = static_cast<float>(static_cast<double>(n.x) * w + q.x);
        q.y = static_cast<float>(static_cast<double>(q.y) + static_cast<double>(n.y) * w);
        q.z = static_cast<float>(static_cast<double>(q.z) + static_cast<double>(n.z) * w);
      }
    }
  }
  return q;
}

std::size_t deformVerticesStraightforward(const ControlGrid& grid, Point3 meshCentre,
                                          std::span<Point3> vertices,
                                          const std::function<void(std::size_t)>& progress) {
  const Point3 h = grid.frozenGridScale;
  std::size_t inside = 0;
  for (std::size_t n = 0; n < vertices.size(); ++n) {
    Point3& p = vertices[n];
    // The faces count as inside. Written as a negation, so that a NaN coordinate fails the test
    // and the vertex is skipped.
    if (!(-h.x <= p.x && p.x <= h.x && -h.y <= p.y && p.y <= h.y && -h.z <= p.z && p.z <= h.z)) {
      continue;
    }
    ++inside;
    if (progress) progress(n);
    const float s = inverseLerp(-h.x, h.x, p.x);
    const float t = inverseLerp(-h.y, h.y, p.y);
    const float u = inverseLerp(-h.z, h.z, p.z);
    // Such a vertex stays where it is, although it has been counted and reported already.
    if (std::isnan(s) || std::isnan(t) || std::isnan(u)) continue;
    const Point3 q = deformPointStraightforward(grid, s, t, u);
    p = {static_cast<float>(static_cast<double>(q.x) - meshCentre.x),
         static_cast<float>(static_cast<double>(q.y) - meshCentre.y),
         static_cast<float>(static_cast<double>(q.z) - meshCentre.z)};
  }
  return inside;
}
