/*
 * Applies a scale, rotate, translate record to positions and to normals, piece by piece through
 * forEachVertexPiece. One template holds the position arithmetic for both the trial pass and the
 * writing pass, so the two cannot disagree about a result. Normals take their own route, since a
 * scaling with unequal factors tilts them differently from the surface points.
 */
#include "geometry/object_transform.h"

#include <cmath>

#include "geometry/point_transforms.h"
#include "geometry/vertex_pieces.h"

void resetObjectTransform(ObjectTransform& record) {
  record.rotation = {0.0F, 0.0F, 0.0F};
  record.scale = {1.0F, 1.0F, 1.0F};
  record.translation = {0.0F, 0.0F, 0.0F};
}

namespace {

// Transforms the vertices of a piece; with `commit` false writes nothing and
// returns how many results are not finite.
template <bool commit>
std::size_t transformPiece(const ObjectTransform& record, std::span<Point3> vertices) {
  const Point3& scale = record.scale;
  const Point3& rotation = record.rotation;
  const Point3& offset = record.translation;
  // The same cosines and sines every vertex would form, formed once.
  const Turn turnX = turnOf(degreesToRadians(rotation.x));
  const Turn turnY = turnOf(degreesToRadians(rotation.y));
  const Turn turnZ = turnOf(degreesToRadians(rotation.z));
  std::size_t nonFinite = 0;
  for (Point3& vertex : vertices) {
    // Each step works on the float result of the one before, so the order matters: with scale.x 2
    // and a quarter turn about Z, (1, 0, 0) becomes (2, 0, 0) and then about (0, 2, 0); turning
    // first would leave it at (0, 1, 0).
    Point3 p = vertex;
    if (scale.x != 1.0F) p.x = static_cast<float>(static_cast<double>(p.x) * scale.x);
    if (scale.y != 1.0F) p.y = static_cast<float>(static_cast<double>(p.y) * scale.y);
    if (scale.z != 1.0F) p.z = static_cast<float>(static_cast<double>(p.z) * scale.z);
    if (rotation.x != 0.0F) p = rotateX(p, turnX);
    if (rotation.y != 0.0F) p = rotateY(p, turnY);
    if (rotation.z != 0.0F) p = rotateZ(p, turnZ);
    // Adding 0 would turn a -0 into +0; the skip keeps the coordinate's bits.
    if (offset.x != 0.0F) p.x = static_cast<float>(static_cast<double>(p.x) + offset.x);
    if (offset.y != 0.0F) p.y = static_cast<float>(static_cast<double>(p.y) + offset.y);
    if (offset.z != 0.0F) p.z = static_cast<float>(static_cast<double>(p.z) + offset.z);
    if constexpr (commit) {
      vertex = p;
    } else {
      nonFinite += isFinitePoint(p) ? 0 : 1;
    }
  }
  return nonFinite;
}

}  // namespace

void applyObjectTransform(const ObjectTransform& record, std::span<Point3> vertices) {
  forEachVertexPiece(vertices.size(), [&](std::size_t first, std::size_t count) {
    return transformPiece<true>(record, vertices.subspan(first, count));
  });
}

void transformNormals(const ObjectTransform& record, std::span<Point3> normals) {
  const double sx = record.scale.x;
  const double sy = record.scale.y;
  const double sz = record.scale.z;
  const bool scaled = sx != 1.0 || sy != 1.0 || sz != 1.0;
  // With factors (-1, 1, 1) the products below leave the normal (1, 0, 0) as it is, though its
  // surface now faces -X; the sign turns it to (-1, 0, 0).
  const double sign = sx * sy * sz < 0.0 ? -1.0 : 1.0;
  const Turn turnX = turnOf(degreesToRadians(record.rotation.x));
  const Turn turnY = turnOf(degreesToRadians(record.rotation.y));
  const Turn turnZ = turnOf(degreesToRadians(record.rotation.z));
  forEachVertexPiece(normals.size(), [&](std::size_t first, std::size_t count) {
    for (Point3& normal : normals.subspan(first, count)) {
      Point3 n = normal;
      if (scaled) {
        // Multiplying by the other two factors instead of dividing by its own gives the same
        // direction after normalising, and a factor 0 needs no division. With factors (2, 1, 1),
        // (0.6, 0.8, 0) becomes (0.6, 1.6, 0), of length about 1.709, and so about (0.351, 0.936,
        // 0).
        const double x = sign * n.x * sy * sz;
        const double y = sign * n.y * sx * sz;
        const double z = sign * n.z * sx * sy;
        const double length = std::sqrt(x * x + y * y + z * z);
        // A length of zero, infinity or NaN cannot normalise anything; n then goes on to the
        // rotations unscaled.
        if (length > 0.0 && std::isfinite(length)) {
          n = {static_cast<float>(x / length), static_cast<float>(y / length),
               static_cast<float>(z / length)};
        }
      }
      if (record.rotation.x != 0.0F) n = rotateX(n, turnX);
      if (record.rotation.y != 0.0F) n = rotateY(n, turnY);
      if (record.rotation.z != 0.0F) n = rotateZ(n, turnZ);
      normal = n;
    }
    return std::size_t{0};
  });
}

bool applyObjectTransformWithinRange(const ObjectTransform& record, std::span<Point3> vertices) {
  const std::size_t nonFinite =
      forEachVertexPiece(vertices.size(), [&](std::size_t first, std::size_t count) {
        return transformPiece<false>(record, vertices.subspan(first, count));
      });
  if (nonFinite != 0) return false;
  // The trial pass left the vertices untouched, so this pass repeats the same arithmetic on the
  // same input and writes only finite values. The price is transforming everything twice.
  applyObjectTransform(record, vertices);
  return true;
}
