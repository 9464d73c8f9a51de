#include "geometry/object_transform.h"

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
    Point3 p = vertex;
    if (scale.x != 1.0F) p.x = static_cast<float>(static_cast<double>(p.x) * scale.x);
    if (scale.y != 1.0F) p.y = static_cast<float>(static_cast<double>(p.y) * scale.y);
    if (scale.z != 1.0F) p.z = static_cast<float>(static_cast<double>(p.z) * scale.z);
    if (rotation.x != 0.0F) p = rotateX(p, turnX);
    if (rotation.y != 0.0F) p = rotateY(p, turnY);
    if (rotation.z != 0.0F) p = rotateZ(p, turnZ);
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

bool applyObjectTransformWithinRange(const ObjectTransform& record, std::span<Point3> vertices) {
  const std::size_t nonFinite =
      forEachVertexPiece(vertices.size(), [&](std::size_t first, std::size_t count) {
        return transformPiece<false>(record, vertices.subspan(first, count));
      });
  if (nonFinite != 0) return false;
  applyObjectTransform(record, vertices);
  return true;
}
