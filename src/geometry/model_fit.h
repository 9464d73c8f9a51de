// The fit that moves an imported model into the modeller's world box: its
// bounding-box centre to the origin and its largest half-extent to 1, the same
// factor on every axis, or smaller where the box's corners would stand
// outside a view's window. The save applies the inverse to go back to the
// model's own coordinates.
#pragma once

#include <array>
#include <span>

#include "geometry/point3.h"

// world = (model - centre) / scale, evaluated in double and rounded once to
// float a coordinate; model = world * scale + centre likewise. centre is in
// model coordinates, scale is model units per world unit (the largest
// half-extent of the bounding box, 1 when every point is the same).
// The identity fit (centre 0, scale 1) is the fit of a RAW mesh.
struct ModelFit {
  double centreX = 0.0;
  double centreY = 0.0;
  double centreZ = 0.0;
  double scale = 1.0;
};

// The screen axes of a view: a world point p stands at H = h . p, V = v . p
// in the view's window (world units; the rows of the view's projection).
struct ViewAxes {
  std::array<double, 3> h{};
  std::array<double, 3> v{};
};

// The fit of `modelPoints` (model coordinates, all finite): the midpoint of
// their bounding box, and as scale its largest half-extent or, when larger,
// the farthest that a corner of the box (world, about its centre) stands
// from the centre along the H or V axis of one of `views`, so that the whole
// box is inside each view's window of -1 to 1. Computed in double. No points
// gives the identity fit.
ModelFit fitToUnitBox(std::span<const Point3> modelPoints, std::span<const ViewAxes> views = {});

// Model coordinates to world coordinates, in place.
void applyFit(const ModelFit& fit, std::span<Point3> points);

// The inverse: world coordinates to model coordinates, in place. A result
// beyond the float range is stored as an infinity (callers check isFinitePoint).
void undoFit(const ModelFit& fit, std::span<Point3> points);
