// Clipping of a line segment to a rectangle in floating point (Liang-Barsky),
// done before a line is rasterised so that huge, infinite or NaN coordinates
// never reach integer pixel arithmetic. Coordinates are screen pixels (double).
// Infinite ends are first replaced by very large finite ones, so the segment
// keeps its direction; a clipped end on a rectangle edge takes that edge's
// value exactly, even for ends as far out as 1e300.
#pragma once

// Inclusive bounds of the clipping rectangle, in screen pixels.
struct ClipRect {
  double xmin;
  double ymin;
  double xmax;
  double ymax;
};

// The part of the segment inside the rectangle; `visible` is false when none is
// (or when a coordinate is NaN). Visible ends lie inside the rectangle.
struct ClippedSegment {
  bool visible = false;
  double x1 = 0.0;
  double y1 = 0.0;
  double x2 = 0.0;
  double y2 = 0.0;
};

ClippedSegment clipSegment(double x1, double y1, double x2, double y2, const ClipRect& rect);
