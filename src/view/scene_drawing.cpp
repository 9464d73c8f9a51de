// Scene drawing: the full redraw of the drawing area (axes, mesh wire frame,
// control grid in its style, selected node marker) and the two primitives
// under it, a 3-D line and a 3-D circle marker, both projecting the world
// point with its z negated through a view record.
#include "view/scene_drawing.h"

#include <cassert>
#include <cmath>
#include <cstddef>

#include "deform/control_grid.h"
#include "screen/screen.h"
#include "shell/modeller_state.h"
#include "view/view.h"

namespace {

constexpr int meshColour = 7;
constexpr int selectionColour = 14;
constexpr int gridColour = 15;

const View& currentViewOf(const ModellerState& state) {
  assert(state.currentView >= 0 && state.currentView < static_cast<int>(state.views.size()) &&
         "currentView names one of the view records");
  return state.views[static_cast<std::size_t>(state.currentView)];
}

// Radius of a node marker in horizontal world units: |Hmax of record 0| / 100.
float markerRadius(const ModellerState& state) {
  return static_cast<float>(std::fabs(static_cast<double>(state.views[0].Hmax)) / 100.0);
}

// The 96 lines inside the four patches; the selected patch in yellow in Patch mode.
void drawPatchSheets(Screen& screen, const ModellerState& state, const View& view) {
  const ControlGrid& grid = state.grid;
  for (int p = 0; p <= 3; ++p) {
    for (int b = 0; b <= 3; ++b) {
      for (int a = 0; a <= 2; ++a) {
        const bool selected = state.editMode == EditMode::Patch && p == state.selectedPatch;
        screen.setColour(selected ? selectionColour : gridColour);
        drawLine3D(screen, view, node(grid, a, b, p), node(grid, a + 1, b, p));
        drawLine3D(screen, view, node(grid, b, a, p), node(grid, b, a + 1, p));
      }
    }
  }
}

}  // namespace

void redrawScene(Screen& screen, const ModellerState& state, std::int16_t style) {
  screen.clearViewport();
  drawAxes(screen, currentViewOf(state));
  screen.setColour(meshColour);
  drawMesh(screen, currentViewOf(state), state.mesh, state.triangleCount);
  screen.setColour(gridColour);
  drawControlGrid(screen, state, style);
}

void drawAxes(Screen& screen, const View& view) {
  // Signed: a negative Hmax turns the axes toward the negative ends.
  const float h = static_cast<float>(static_cast<double>(view.Hmax) * 0.5);
  const Point3 origin{0.0F, 0.0F, 0.0F};
  drawLine3D(screen, view, origin, Point3{h, 0.0F, 0.0F});
  drawLine3D(screen, view, origin, Point3{0.0F, h, 0.0F});
  drawLine3D(screen, view, origin, Point3{0.0F, 0.0F, h});
}

void drawMesh(Screen& screen, const View& view, const Mesh& mesh, std::int16_t triangleCount) {
  assert(triangleCount <= maxTriangles && "the mesh holds at most 1666 triangles");
  for (int t = 1; t <= triangleCount; ++t) {
    const auto k = static_cast<std::size_t>(3 * t - 2);
    drawLine3D(screen, view, mesh[k], mesh[k + 1]);
    drawLine3D(screen, view, mesh[k + 1], mesh[k + 2]);
    drawLine3D(screen, view, mesh[k + 2], mesh[k]);
  }
}

void drawControlGrid(Screen& screen, const ModellerState& state, std::int16_t style) {
  const View& view = currentViewOf(state);
  const float radius = markerRadius(state);
  const ControlGrid& grid = state.grid;
  switch (style) {
    case 1:
      screen.setColour(gridColour);
      for (int col = 0; col <= 3; ++col) {
        for (int row = 0; row <= 3; ++row) {
          for (int patch = 0; patch <= 3; ++patch) {
            drawMarker(screen, view, radius, node(grid, col, row, patch));
          }
        }
      }
      break;
    case 2:
      screen.setColour(gridColour);
      drawPatchSheets(screen, state, view);
      screen.setColour(gridColour);
      break;
    case 3:
      screen.setColour(selectionColour);
      drawPatchSheets(screen, state, view);
      screen.setColour(gridColour);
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
  if (state.editMode == EditMode::Node) {
    screen.setColour(selectionColour);
    drawMarker(screen, view, radius,
               node(grid, state.selectedCol, state.selectedRow, state.selectedPatch));
    screen.setColour(gridColour);
  }
}

void drawLine3D(Screen& screen, const View& view, Point3 a, Point3 b) {
  a.z = -a.z;
  b.z = -b.z;
  const Point3 pa = projectPoint(view, a);
  const Point3 pb = projectPoint(view, b);
  screen.drawLine(pa.x, pa.y, pb.x, pb.y);
}

void drawMarker(Screen& screen, const View& view, float radius, Point3 p) {
  p.z = -p.z;
  const Point3 centre = projectPoint(view, p);
  screen.drawCircle(centre.x, centre.y, radius);
}
