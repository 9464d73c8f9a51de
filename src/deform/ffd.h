// Free-form deformation: cubic Bernstein weights of the 64 live grid nodes,
// applied in place to the mesh vertices inside the deformation box, which is
// centred on the world origin with half-size frozenGridScale.
#pragma once

#include <cstdint>
#include <functional>

#include "deform/control_grid.h"
#include "geometry/point3.h"
#include "meshio/mesh.h"

// Cubic Bernstein basis value of index i (3 and any other: t^3) at t in 0..1,
// evaluated in double with the power operation and rounded to float.
float bernstein3(float t, std::int16_t i);

// Blend of the 64 live nodes for box parameters s (X, col), t (Y, patch), u (Z, row).
Point3 deformPoint(const ControlGrid& grid, float s, float t, float u);

// Deforms live vertices 1 .. 3 x triangleCount inside the box (bounds
// inclusive): vertex = deformPoint(params) - meshCentre. `progress` is called
// with the vertex index for each vertex inside the box, before it is moved.
void deformMesh(const ControlGrid& grid, Point3 meshCentre, Mesh& mesh, std::int16_t triangleCount,
                const std::function<void(std::int16_t)>& progress);
