/*
 * Turns a scene into projected lines and circles, with the screen's current colour as shared
 * state. redrawScene clears, then paints axes, mesh and grid in that order, so later parts cover
 * earlier ones. All shapes end in drawLine3D or drawMarker, which negate z, call projectPoint and
 * drop the depth. No hidden lines are removed.
 */
#include "view/scene_drawing.h"

#include <cassert>
#include <cmath>
#include <cstddef>

#include "deform/control_grid.h"
#include "screen/screen.h"
#include "view/view.h"

namespace {

constexpr int meshColour = 7;
constexpr int selectionColour = 14;
constexpr int gridColour = 15;

// The 96 lines inside the four patches; the selected patch in yellow when highlighted.
void drawPatchSheets(Screen& screen, const View& view, const ControlGrid& grid,
                     const GridSelection& selection) {
  for (int p = 0; p <= 3; ++p) {
    for (int b = 0; b <= 3; ++b) {
      for (int a = 0; a <= 2; ++a) {
        // Chosen per segment, so whatever colour the caller set is replaced before the first line.
        const bool selected = selection.highlight == Highlight::Patch && p == selection.patch;
        screen.setColour(selected ? selectionColour : gridColour);
        drawLine3D(screen, view, node(grid, a, b, p), node(grid, a + 1, b, p));
        // Swapping the indices covers the other direction in the same loops: b = 3, a = 2 draws
        // (2,3)-(3,3) above and (3,2)-(3,3) here.
        drawLine3D(screen, view, node(grid, b, a, p), node(grid, b, a + 1, p));
      }
    }
  }
}

}  // namespace

float nodeMarkerRadius(const View& view) {
  return static_cast<float>(std::fabs(static_cast<double>(view.Hmax)) / 100.0);
}

void redrawScene(Screen& screen, const Scene& scene, std::int16_t style) {
  screen.clearViewport();
  // drawAxes sets no colour itself; the axes take the one current at this point.
  drawAxes(screen, scene.view);
  screen.setColour(meshColour);
  drawMesh(screen, scene.view, scene.positions, scene.corners);
  screen.setColour(gridColour);
  drawControlGrid(screen, scene.view, scene.grid, scene.selection, style);
}

void drawAxes(Screen& screen, const View& view) {
  // Signed: a negative Hmax turns the axes toward the negative ends.
  const float h = static_cast<float>(static_cast<double>(view.Hmax) * 0.5);
  const Point3 origin{0.0F, 0.0F, 0.0F};
  drawLine3D(screen, view, origin, Point3{h, 0.0F, 0.0F});
  drawLine3D(screen, view, origin, Point3{0.0F, h, 0.0F});
  drawLine3D(screen, view, origin, Point3{0.0F, 0.0F, h});
}

void drawMesh(Screen& screen, const View& view, std::span<const Point3> positions,
              std::span<const std::uint32_t> corners) {
  assert(corners.size() % 3 == 0 && "three corners a triangle");
  // Testing k + 2 rather than size() - 2 keeps an empty span from wrapping the unsigned size, and
  // skips an incomplete last triangle.
  for (std::size_t k = 0; k + 2 < corners.size(); k += 3) {
    assert(corners[k] < positions.size() && corners[k + 1] < positions.size() &&
           corners[k + 2] < positions.size() && "every corner names a position");
    const Point3 a = positions[corners[k]];
    const Point3 b = positions[corners[k + 1]];
    const Point3 c = positions[corners[k + 2]];
    drawLine3D(screen, view, a, b);
    drawLine3D(screen, view, b, c);
    drawLine3D(screen, view, c, a);
  }
}

void drawControlGrid(Screen& screen, const View& view, const ControlGrid& grid,
                     const GridSelection& selection, std::int16_t style) {
  const float markerRadius = nodeMarkerRadius(view);
  switch (style) {
    case 1:
      screen.setColour(gridColour);
      for (int col = 0; col <= 3; ++col) {
        for (int row = 0; row <= 3; ++row) {
          for (int patch = 0; patch <= 3; ++patch) {
            drawMarker(screen, view, markerRadius, node(grid, col, row, patch));
          }
        }
      }
      break;
    case 2:
      screen.setColour(gridColour);
      drawPatchSheets(screen, view, grid, selection);
      // Patch 3 is drawn last, so highlighting it leaves the colour at 14.
      screen.setColour(gridColour);
      break;
    case 3:
      screen.setColour(selectionColour);
      drawPatchSheets(screen, view, grid, selection);
      screen.setColour(gridColour);
      // Joins equal nodes of neighbouring patches: 4 x 3 x 4 = 48 lines on top of the 96 in the
      // sheets.
      for (int b = 0; b <= 3; ++b) {
        for (int p = 0; p <= 2; ++p) {
          for (int a = 0; a <= 3; ++a) {
            drawLine3D(screen, view, node(grid, a, b, p), node(grid, a, b, p + 1));
          }
        }
      }
      break;
    default:
      break;  // no grid
  }
  // Comes after the switch so that the yellow circle lies over the grid and shows even in style 0.
  if (selection.highlight == Highlight::Node) {
    screen.setColour(selectionColour);
    drawMarker(screen, view, markerRadius,
               node(grid, selection.col, selection.row, selection.patch));
    screen.setColour(gridColour);
  }
}

void drawLine3D(Screen& screen, const View& view, Point3 a, Point3 b) {
  // Changes only the by-value copies. projectPoint does not flip z, so every point must be flipped
  // exactly once, here or in drawMarker, or circles would leave their line ends.
  a.z = -a.z;
  b.z = -b.z;
  const Point3 pa = projectPoint(view, a);
  const Point3 pb = projectPoint(view, b);
  screen.drawLine(pa.x, pa.y, pb.x, pb.y);
}

void drawMarker(Screen& screen, const View& view, float radius, Point3 p) {
  p.z = -p.z;
  const Point3 centre = projectPoint(view, p);
  // The radius is not projected, so it does not vary with depth.
  screen.drawCircle(centre.x, centre.y, radius);
}
