#include "geometry/model_fit.h"

#include <algorithm>

#include "geometry/bounding_box.h"

ModelFit fitToUnitBox(std::span<const Point3> modelPoints) {
  ModelFit fit;
  if (modelPoints.empty()) return fit;
  const BoundingBox box = boundingBox(modelPoints);
  const double low[3] = {box.smallest.x, box.smallest.y, box.smallest.z};
  const double high[3] = {box.largest.x, box.largest.y, box.largest.z};
  // In double, float sums and differences cannot overflow.
  fit.centreX = (low[0] + high[0]) / 2.0;
  fit.centreY = (low[1] + high[1]) / 2.0;
  fit.centreZ = (low[2] + high[2]) / 2.0;
  double halfExtent = 0.0;
  for (int axis = 0; axis < 3; ++axis) {
    halfExtent = std::max(halfExtent, (high[axis] - low[axis]) / 2.0);
  }
  fit.scale = halfExtent > 0.0 ? halfExtent : 1.0;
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
