/*
 * Fills a view record and projects points through it. setWorldLimits and setViewport check before
 * they store, so a refusal leaves the record unchanged. setViewAngles must run before
 * projectPoint: the cached products start at zero and would send every point to the origin.
 */
#include "view/view.h"

#include <cmath>

#include "screen/screen.h"

float setWorldLimits(View& view, float hmin, float vmin, float hmax, float vmax) {
  // Widths in double, so that a window wider than the float range still counts
  // as finite and only a true zero width is refused.
  const double width = static_cast<double>(hmax) - static_cast<double>(hmin);
  const double height = static_cast<double>(vmax) - static_cast<double>(vmin);
  // A NaN edge passes this test, since NaN never equals zero, and is caught by the next. A
  // reversed window, such as 5 to -5, has width -10 and is accepted.
  if (width == 0.0 || height == 0.0) return 0.0F;
  // A window with an infinite or undefined edge cannot be shown: refused like a
  // zero-width one, so the old limits stay.
  if (!std::isfinite(hmin) || !std::isfinite(vmin) || !std::isfinite(hmax) ||
      !std::isfinite(vmax) || !std::isfinite(width) || !std::isfinite(height)) {
    return 0.0F;
  }
  view.Hmin = hmin;
  view.Vmin = vmin;
  view.Hmax = hmax;
  view.Vmax = vmax;
  return 1.0F;
}

float setViewport(View& view, std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2) {
  // Only equality is refused; x2 below x1 is stored as given.
  if (x2 == x1 || y2 == y1) return 0.0F;
  view.viewX1 = x1;
  view.viewY1 = y1;
  view.viewX2 = x2;
  view.viewY2 = y2;
  return 1.0F;
}

void setViewAngles(View& view, float ax, float ay, float az) {
  // Writing the angles anywhere else would leave the products below stale, as projectPoint never
  // reads the angles.
  view.angleX = ax;
  view.angleY = ay;
  view.angleZ = az;
  const double sinA = std::sin(static_cast<double>(view.angleX));
  const double cosA = std::cos(static_cast<double>(view.angleX));
  const double sinB = std::sin(static_cast<double>(view.angleY));
  const double cosB = std::cos(static_cast<double>(view.angleY));
  const double sinC = std::sin(static_cast<double>(view.angleZ));
  const double cosC = std::cos(static_cast<double>(view.angleZ));
  // Products are formed in double and rounded once. With all angles 0, cosYcosZ, cosXcosZ and
  // cosXcosY are 1 and the rest 0, so projectPoint returns the point unchanged.
  view.sinY = static_cast<float>(sinB);
  view.sinXcosY = static_cast<float>(sinA * cosB);
  view.cosYcosZ = static_cast<float>(cosB * cosC);
  view.cosYsinZ = static_cast<float>(cosB * sinC);
  view.cosXsinZ = static_cast<float>(cosA * sinC);
  view.sinXsinYcosZ = static_cast<float>(sinA * sinB * cosC);
  view.cosXcosZ = static_cast<float>(cosA * cosC);
  view.sinXsinYsinZ = static_cast<float>(sinA * sinB * sinC);
  view.sinXsinZ = static_cast<float>(sinA * sinC);
  view.sinXcosZ = static_cast<float>(sinA * cosC);
  view.cosXsinYcosZ = static_cast<float>(cosA * sinB * cosC);
  view.cosXcosY = static_cast<float>(cosA * cosB);
  view.cosXsinYsinZ = static_cast<float>(cosA * sinB * sinC);
}

// Later changes to the record need another call to reach the screen.
void applyView(const View& view, Screen& screen) {
  screen.setScreenViewport(view.viewX1, view.viewY1, view.viewX2, view.viewY2);
  screen.setScreenWindow(view.Hmin, view.Vmin, view.Hmax, view.Vmax);
}

Point3 projectPoint(const View& view, Point3 p) {
  const double x = p.x;
  const double y = p.y;
  const double z = p.z;
  // A parallel projection: nothing is divided by depth. With only angleZ set, to a quarter turn,
  // (1, 0, 0) lands at about H 0, V 1.
  const double h = static_cast<double>(view.cosYcosZ) * x - static_cast<double>(view.cosYsinZ) * y -
                   static_cast<double>(view.sinY) * z;
  const double v =
      (static_cast<double>(view.cosXsinZ) - static_cast<double>(view.sinXsinYcosZ)) * x +
      (static_cast<double>(view.cosXcosZ) + static_cast<double>(view.sinXsinYsinZ)) * y -
      static_cast<double>(view.sinXcosY) * z;
  const double d =
      (static_cast<double>(view.sinXsinZ) + static_cast<double>(view.cosXsinYcosZ)) * x +
      (static_cast<double>(view.sinXcosZ) - static_cast<double>(view.cosXsinYsinZ)) * y +
      static_cast<double>(view.cosXcosY) * z;
  return Point3{static_cast<float>(h), static_cast<float>(v), static_cast<float>(d)};
}

ViewAxes viewAxesOf(float ax, float ay, float az) {
  View view;
  setViewAngles(view, ax, ay, az);
  ViewAxes axes;
  // The projection is linear with no offset, so the image of unit vector k is the weight of
  // coordinate k in H and V. The z unit goes in without the sign change drawLine3D makes.
  const Point3 units[3] = {{1.0F, 0.0F, 0.0F}, {0.0F, 1.0F, 0.0F}, {0.0F, 0.0F, 1.0F}};
  for (std::size_t k = 0; k < 3; ++k) {
    const Point3 projected = projectPoint(view, units[k]);
    axes.h[k] = projected.x;
    axes.v[k] = projected.y;
  }
  return axes;
}
