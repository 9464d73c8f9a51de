// View records: the world window, the pixel viewport, three view angles in
// radians and thirteen cached sine and cosine products, and the projection of a
// world point to the window coordinates H (right), V (up) and a depth D (from
// the cached products: no trigonometry per point).
#pragma once

#include <cstdint>

#include "geometry/model_fit.h"
#include "geometry/point3.h"

class Screen;

// The field names (Hmin, viewX1, sinXcosY, ...) and the 1 / 0 float results
// of setWorldLimits and setViewport are kept as they are on purpose, although
// they read unlike the rest of the code: they are the view record's own names
// and results, used as they stand by the drawing, the commands and the tests.
struct View {
  float Hmin = 0.0F;        // world window: H at the left edge of the viewport
  float Vmin = 0.0F;        // world window: V at the bottom edge
  float Hmax = 0.0F;        // world window: H at the right edge
  float Vmax = 0.0F;        // world window: V at the top edge
  std::int16_t viewX1 = 0;  // viewport, inclusive screen pixels
  std::int16_t viewY1 = 0;
  std::int16_t viewX2 = 0;
  std::int16_t viewY2 = 0;
  float angleX = 0.0F;  // radians
  float angleY = 0.0F;  // radians, enters the rotation with negative sense
  float angleZ = 0.0F;  // radians
  float sinY = 0.0F;
  float sinXcosY = 0.0F;
  float cosYcosZ = 0.0F;
  float cosYsinZ = 0.0F;
  float cosXsinZ = 0.0F;
  float sinXsinYcosZ = 0.0F;
  float cosXcosZ = 0.0F;
  float sinXsinYsinZ = 0.0F;
  float sinXsinZ = 0.0F;
  float sinXcosZ = 0.0F;
  float cosXsinYcosZ = 0.0F;
  float cosXcosY = 0.0F;
  float cosXsinYsinZ = 0.0F;
};

// The angles of the isometric view (I), the view the modeller starts in: radians.
inline constexpr float isometricAngleX = 0.4F;
inline constexpr float isometricAngleY = 0.4F;

// The screen axes (H and V rows of the projection) of a view of `angles`
// (radians), for a fit that keeps a model inside its window.
ViewAxes viewAxesOf(float ax, float ay, float az);

// Stores the window unless refused; 1 stored, 0 refused (zero or non-finite width or height).
float setWorldLimits(View& view, float hmin, float vmin, float hmax, float vmax);
// Stores the viewport unless x2 == x1 or y2 == y1; 1 stored, 0 refused.
float setViewport(View& view, std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2);
// Stores the angles (radians) and recomputes the thirteen products once.
void setViewAngles(View& view, float ax, float ay, float az);
// The record's viewport and world window become the screen's.
void applyView(const View& view, Screen& screen);
// (H, V, D) of world point p from the cached products only.
Point3 projectPoint(const View& view, Point3 p);
