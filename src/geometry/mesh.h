// The Mesh: one fixed array of vertices, indices 0 to 5000, world coordinates.
// Vertices are stored from element 1; triangle t (1 .. triangleCount) is
// elements 3t - 2, 3t - 1 and 3t; element 0 holds no vertex.
#pragma once

#include <array>

#include "geometry/point3.h"

inline constexpr int meshLastIndex = 5000;  // highest element of the array
inline constexpr int maxTriangles = 1666;   // 3 x 1666 = 4998 live vertices at most

using Mesh = std::array<Point3, meshLastIndex + 1>;
