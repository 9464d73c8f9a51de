// The object placement transform: one elementary rotation, scaling or
// translation of the whole mesh about the world origin, as set by one
// rotate, translate or scale command in Object mode.
#pragma once

#include <span>

#include "geometry/point3.h"

struct ObjectTransform {
  Point3 rotation;     // degrees about X, Y, Z
  Point3 scale;        // factors along X, Y, Z
  Point3 translation;  // world offsets along X, Y, Z
};

// rotation (0, 0, 0), scale (1, 1, 1), translation (0, 0, 0).
void resetObjectTransform(ObjectTransform& record);

// Transforms every element of `vertices` (world coordinates, any number of
// them) in place: scale (factor 1 skipped, 0 applied), rotate X, Y, Z (angle 0
// skipped), translate (offset 0 skipped). Arrays from parallelVertexThreshold
// vertices up run on all cores, same results.
void applyObjectTransform(const ObjectTransform& record, std::span<Point3> vertices);
// Turns unit normals (world axes) with the transform of the positions: the
// scaling by its inverse transpose (each normal n to (n.x sy sz, n.y sx sz,
// n.z sx sy), negated when the scaling mirrors: sx sy sz < 0), the rotation
// as the positions turn, the translation not at all; each result of length 1
// to float rounding. A normal the scaling flattens to zero (two factors 0)
// keeps its direction through the rotation only.
void transformNormals(const ObjectTransform& record, std::span<Point3> normals);

// The same when every result is finite; when any would be an infinity or a
// NaN, changes nothing and returns false. The results are first formed
// without being written (no copy of the vertices is kept).
[[nodiscard]] bool applyObjectTransformWithinRange(const ObjectTransform& record,
                                                   std::span<Point3> vertices);
