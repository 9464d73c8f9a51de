/*
 * Finds one shift and one factor that bring a point set into the box from -1 to 1 about the
 * origin, and moves points there and back. fitToUnitBox only measures; applyFit and undoFit
 * overwrite the points they get, so a round trip needs the same ModelFit for both and can still
 * differ by float rounding.
 */
#include "geometry/model_fit.h"

#include <algorithm>
#include <cmath>

#include "geometry/bounding_box.h"

ModelFit fitToUnitBox(std::span<const Point3> modelPoints, std::span<const ViewAxes> views) {
  ModelFit fit;
  if (modelPoints.empty()) return fit;
  const BoundingBox box = boundingBox(modelPoints);
  const double low[3] = {box.smallest.x, box.smallest.y, box.smallest.z};
  const double high[3] = {box.largest.x, box.largest.y, box.largest.z};
  // In double, float sums and differences cannot overflow.
  fit.centreX = (low[0] + high[0]) / 2.0;
  fit.centreY = (low[1] + high[1]) / 2.0;
  fit.centreZ = (low[2] + high[2]) / 2.0;
  double half[3] = {};
  double reach = 0.0;
  for (int axis = 0; axis < 3; ++axis) {
    half[axis] = (high[axis] - low[axis]) / 2.0;
    reach = std::max(reach, half[axis]);
  }
  // The farthest corner along an axis a of a box of half-extents e about its
  // centre: |a0| e0 + |a1| e1 + |a2| e2.
  for (const ViewAxes& view : views) {
    // With half (2, 1, 1) and an axis (0.8, 0.6, 0) the corner reaches 0.8 x 2 + 0.6 x 1 = 2.2,
    // beyond the largest half-extent 2, so the scale becomes 2.2.
    for (const std::array<double, 3>& a : {view.h, view.v}) {
      reach = std::max(
          reach, std::fabs(a[0]) * half[0] + std::fabs(a[1]) * half[1] + std::fabs(a[2]) * half[2]);
    }
  }
  // When all points coincide, reach is 0 and applyFit would divide 0 by 0.
  fit.scale = reach > 0.0 ? reach : 1.0;
  return fit;
}

void applyFit(const ModelFit& fit, std::span<Point3> points) {
  for (Point3& p : points) {
    p.x = static_cast<float>((static_cast<double>(p.x) - fit.centreX) / fit.scale);
    p.y = static_cast<float>((static_cast<double>(p.y) - fit.centreY) / fit.scale);
    p.z = static_cast<float>((static_cast<double>(p.z) - fit.centreZ) / fit.scale);
  }
}

void undoFit(const ModelFit& fit, std::span<Point3> points) {
  for (Point3& p : points) {
    p.x = static_cast<float>(static_cast<double>(p.x) * fit.scale + fit.centreX);
    p.y = static_cast<float>(static_cast<double>(p.y) * fit.scale + fit.centreY);
    p.z = static_cast<float>(static_cast<double>(p.z) * fit.scale + fit.centreZ);
  }
}
