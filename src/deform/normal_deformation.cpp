#include "deform/normal_deformation.h"

#include <cassert>
#include <cmath>

#include "geometry/point_transforms.h"
#include "geometry/vertex_pieces.h"

namespace {

// The four cubic Bernstein values and their derivatives at t.
void basisWithDerivatives(double t, double value[4], double slope[4]) {
  const double x = 1.0 - t;
  value[0] = x * x * x;
  value[1] = 3.0 * t * x * x;
  value[2] = 3.0 * t * t * x;
  value[3] = t * t * t;
  slope[0] = -3.0 * x * x;
  slope[1] = 3.0 * x * x - 6.0 * t * x;
  slope[2] = 6.0 * t * x - 3.0 * t * t;
  slope[3] = 3.0 * t * t;
}

struct Vector3d {
  double x;
  double y;
  double z;
};

Vector3d cross(const Vector3d& a, const Vector3d& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

double dot(const Vector3d& a, const Vector3d& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// The new normal of `normal` under J, or `normal` itself where J is singular.
Point3 movedNormal(const DeformJacobian& jacobian, Point3 normal) {
  const double* m = jacobian.entries;
  const Vector3d a{m[0], m[3], m[6]};  // columns: derivatives along X, Y, Z
  const Vector3d b{m[1], m[4], m[7]};
  const Vector3d c{m[2], m[5], m[8]};
  const double det = dot(a, cross(b, c));
  if (!(det != 0.0) || !std::isfinite(det)) return normal;
  // det J^-T = [b x c, c x a, a x b] as columns.
  const Vector3d bc = cross(b, c);
  const Vector3d ca = cross(c, a);
  const Vector3d ab = cross(a, b);
  const double nx = normal.x;
  const double ny = normal.y;
  const double nz = normal.z;
  Vector3d moved{nx * bc.x + ny * ca.x + nz * ab.x, nx * bc.y + ny * ca.y + nz * ab.y,
                 nx * bc.z + ny * ca.z + nz * ab.z};
  const double length = std::sqrt(dot(moved, moved)) * (det < 0.0 ? -1.0 : 1.0);
  if (!(length != 0.0) || !std::isfinite(length)) return normal;
  return {static_cast<float>(moved.x / length), static_cast<float>(moved.y / length),
          static_cast<float>(moved.z / length)};
}

}  // namespace

DeformJacobian deformJacobian(const ControlGrid& grid, Point3 halfSize, double s, double t,
                              double u) {
  double bs[4];
  double ds[4];
  double bt[4];
  double dt[4];
  double bu[4];
  double du[4];
  basisWithDerivatives(s, bs, ds);
  basisWithDerivatives(t, bt, dt);
  basisWithDerivatives(u, bu, du);
  // Derivatives along s, t, u; node (i, j, k) has weight bs[i] bu[j] bt[k].
  Vector3d along[3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
  for (int i = 0; i <= 3; ++i) {
    for (int j = 0; j <= 3; ++j) {
      for (int k = 0; k <= 3; ++k) {
        const Point3& n = node(grid, i, j, k);
        const double w[3] = {ds[i] * bu[j] * bt[k], bs[i] * bu[j] * dt[k], bs[i] * du[j] * bt[k]};
        for (int a = 0; a < 3; ++a) {
          along[a].x += w[a] * n.x;
          along[a].y += w[a] * n.y;
          along[a].z += w[a] * n.z;
        }
      }
    }
  }
  // s = (x + h) / 2h: d/dx = (d/ds) / 2h, and so on.
  const double scale[3] = {0.5 / halfSize.x, 0.5 / halfSize.y, 0.5 / halfSize.z};
  DeformJacobian out{};
  for (int column = 0; column < 3; ++column) {
    out.entries[0 * 3 + column] = along[column].x * scale[column];
    out.entries[1 * 3 + column] = along[column].y * scale[column];
    out.entries[2 * 3 + column] = along[column].z * scale[column];
  }
  return out;
}

void deformNormals(const ControlGrid& grid, std::span<const Point3> positions,
                   std::span<Point3> normals) {
  assert(positions.size() == normals.size() && "one normal a position");
  const Point3 h = grid.frozenGridScale;
  forEachVertexPiece(normals.size(), [&](std::size_t first, std::size_t count) {
    for (std::size_t n = first; n < first + count; ++n) {
      const Point3& p = positions[n];
      if (!(-h.x <= p.x && p.x <= h.x && -h.y <= p.y && p.y <= h.y && -h.z <= p.z && p.z <= h.z)) {
        continue;
      }
      // The parameters deformVertices forms for the position.
      const float s = inverseLerp(-h.x, h.x, p.x);
      const float t = inverseLerp(-h.y, h.y, p.y);
      const float u = inverseLerp(-h.z, h.z, p.z);
      if (std::isnan(s) || std::isnan(t) || std::isnan(u)) continue;
      normals[n] = movedNormal(deformJacobian(grid, h, s, t, u), normals[n]);
    }
    return std::size_t{0};
  });
}
