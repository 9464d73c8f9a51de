// Scene drawing: the wire frame of axes, mesh and control grid through a view
// record, with the selected patch or node in yellow. Drawing is never
// incremental: redrawScene clears the drawing area and draws it all. The
// drawing reads the records it is given and keeps none of them.
#pragma once

#include <cstdint>
#include <span>

#include "deform/control_grid.h"
#include "geometry/point3.h"

class Screen;
struct View;

// What the drawing shows in yellow: the sheet lines of the selected patch
// (Patch, grid styles 2 and 3), the circle of the selected node (Node, every
// style), or nothing.
enum class Highlight { None, Patch, Node };

struct GridSelection {
  Highlight highlight = Highlight::None;
  std::int16_t patch = 0;  // 0..3
  std::int16_t col = 0;    // 0..3, read for Node only
  std::int16_t row = 0;    // 0..3, read for Node only
};

// The records one redraw reads.
struct Scene {
  const View& view;                        // the view drawn through
  std::span<const Point3> positions;       // the mesh's, world coordinates
  std::span<const std::uint32_t> corners;  // three indices into positions a drawn triangle
  const ControlGrid& grid;                 // live nodes (0..3 each), world coordinates
  GridSelection selection;
};

// |Hmax| / 100 of `view`: the radius of the node circles in horizontal world units.
float nodeMarkerRadius(const View& view);

// Clears the drawing area; axes in 15, mesh in 7, grid in `style` (0..3) in
// 15/14; leaves colour 15.
void redrawScene(Screen& screen, const Scene& scene, std::int16_t style);

void drawAxes(Screen& screen, const View& view);
// The triangles whose corners `corners` names, three a triangle, from `positions`
// (world coordinates): each as the lines a-b, b-c, c-a.
void drawMesh(Screen& screen, const View& view, std::span<const Point3> positions,
              std::span<const std::uint32_t> corners);
// The grid in `style` (0 none, 1 node circles, 2 patch sheets, 3 full lattice,
// any other none), then the selected node's circle in Node mode; the node
// circles are nodeMarkerRadius(view) wide.
void drawControlGrid(Screen& screen, const View& view, const ControlGrid& grid,
                     const GridSelection& selection, std::int16_t style);
// Line between the projections of (a.x, a.y, -a.z) and (b.x, b.y, -b.z), world coordinates.
void drawLine3D(Screen& screen, const View& view, Point3 a, Point3 b);
// Circle of `radius` (horizontal world units) around the projection of (p.x, p.y, -p.z).
void drawMarker(Screen& screen, const View& view, float radius, Point3 p);
