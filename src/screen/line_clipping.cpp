/*
 * Narrows the segment's parameter range against the four edges in turn, then turns the two
 * surviving parameters back into points. The range starts as [0, 1], from the first end to the
 * second, and remembers which edge last moved each end.
 */
#include "screen/line_clipping.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double farAway = 1e300;  // differences of two such values stay finite

double tame(double v) { return std::clamp(v, -farAway, farAway); }

}  // namespace

ClippedSegment clipSegment(double x1, double y1, double x2, double y2, const ClipRect& rect) {
  ClippedSegment out;
  if (std::isnan(x1) || std::isnan(y1) || std::isnan(x2) || std::isnan(y2)) return out;
  x1 = tame(x1);
  y1 = tame(y1);
  x2 = tame(x2);
  y2 = tame(y2);
  const double dx = x2 - x1;
  const double dy = y2 - y1;

  // Parameter range [t0, t1] of the visible part; which edge fixed each end.
  double t0 = 0.0;
  double t1 = 1.0;
  int edge0 = -1;
  int edge1 = -1;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {x1 - rect.xmin, rect.xmax - x1, y1 - rect.ymin, rect.ymax - y1};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0.0) {
      if (q[i] < 0.0) return out;  // parallel to this edge and outside it
      continue;
    }
    // A negative p enters across the edge and may raise t0, a positive one leaves and may lower
    // t1. From x = -10 to x = 10 with bounds 0 and 5, edge 0 gives -10 / -20 = 0.5 and edge 1
    // gives 15 / 20 = 0.75.
    const double t = q[i] / p[i];
    if (p[i] < 0.0) {
      if (t > t1) return out;
      if (t > t0) {
        t0 = t;
        edge0 = i;
      }
    } else {
      if (t < t0) return out;
      if (t < t1) {
        t1 = t;
        edge1 = i;
      }
    }
  }

  const double edgeValue[4] = {rect.xmin, rect.xmax, rect.ymin, rect.ymax};
  auto endAt = [&](double t, int edge, double& x, double& y) {
    // An unclipped end takes its input value, since x1 + 1.0 * dx could round away from x2.
    x = t == 0.0 ? x1 : t == 1.0 ? x2 : x1 + t * dx;
    y = t == 0.0 ? y1 : t == 1.0 ? y2 : y1 + t * dy;
    if (edge == 0 || edge == 1) x = edgeValue[edge];
    if (edge == 2 || edge == 3) y = edgeValue[edge];
    x = std::clamp(x, rect.xmin, rect.xmax);
    y = std::clamp(y, rect.ymin, rect.ymax);
  };
  endAt(t0, edge0, out.x1, out.y1);
  endAt(t1, edge1, out.x2, out.y2);
  out.visible = true;
  return out;
}
