// Normals under the free-form deformation: a surface normal n at a point
// the deformation moves with Jacobian J becomes J^-T n, normalised. J comes
// exactly from the derivatives of the cubic Bernstein weights of the 64 live
// nodes, evaluated in double and rounded once when stored.
#pragma once

#include <span>

#include "deform/control_grid.h"
#include "geometry/point3.h"

// The Jacobian of the deformation at box parameters s (X, col), t (Y,
// patch), u (Z, row), each 0..1, in world units per world unit: column
// `axis` (0 X, 1 Y, 2 Z) is the derivative of the deformed point along that
// world axis, the box having half-size `halfSize` (world units). Row-major:
// jacobian[row * 3 + column]. In double, not rounded.
struct DeformJacobian {
  double entries[9];
};
DeformJacobian deformJacobian(const ControlGrid& grid, Point3 halfSize, double s, double t,
                              double u);

// Moves normals[k] (a unit direction, world axes) with the deformation of
// positions[k] (world coordinates, before the deformation; both spans the
// same size) as deformVertices moves the position: a vertex outside the box
// (bounds inclusive), one whose box parameter cannot be formed, and one
// where J is singular (the lattice folds flat there) keeps its normal.
// Every other becomes J^-T n normalised, also where J turns the space inside
// out (det J < 0: the surface folds over there, and its triangles turn
// against their normals). Each result is of length 1 to float rounding. Runs on all cores from parallelVertexThreshold
// vertices up; the result does not depend on it.
void deformNormals(const ControlGrid& grid, std::span<const Point3> positions,
                   std::span<Point3> normals);
