// The corners of a triangle soup joined where their positions are the same
// to the bit: a RAW file stores each position of a real model once for every
// triangle around it (some six times), and a mesh that keeps each distinct
// position once lets F and the object edits compute it once. Equal inputs
// give equal outputs, so every corner ends where it would have in the soup.
#pragma once

#include <span>

#include "geometry/full_mesh.h"
#include "geometry/point3.h"

// The soup `corners` (world coordinates, corner n of triangle n / 3; a
// multiple of 3 of them, fewer than 2^32 - 1) as a mesh of its distinct
// positions, in the order of their first corner, and three indices a
// triangle into them: positions[triangles[n]] is corners[n], bit for bit.
// Only bit-identical positions are joined (0 and -0 are not). The result is
// the same for any number of threads.
FullMesh joinEqualPositions(std::span<const Point3> corners);

// The mesh as the soup of its corners (world coordinates): position n is
// mesh.positions[mesh.triangles[n]], the triangles 0, 1, 2, ... (what a RAW
// file's reading gives before the join).
FullMesh cornerSoup(const FullMesh& mesh);
