// The straightforward deformation the fast paths are held to: every one of
// the 64 weights formed afresh from bernstein3 (192 calls a point), one
// vertex at a time. For the tests, the benchmarks and the fuzz targets only.
#pragma once

#include <cstddef>
#include <functional>
#include <span>

#include "deform/control_grid.h"
#include "geometry/point3.h"

// The blend of the 64 live nodes (world coordinates) for box parameters s
// (X, col), t (Y, patch), u (Z, row), each 0..1.
Point3 deformPointStraightforward(const ControlGrid& grid, float s, float t, float u);

// Deforms `vertices` (world coordinates) in place as deformVertices does,
// one vertex at a time through deformPointStraightforward; progress(i), when
// given, for each element i inside the box, before it is moved. Returns how
// many were inside.
std::size_t deformVerticesStraightforward(const ControlGrid& grid, Point3 meshCentre,
                                          std::span<Point3> vertices,
                                          const std::function<void(std::size_t)>& progress = {});
