// Scene drawing: the wire frame of axes, mesh and control grid through the
// current view record, with the selected patch or node in yellow. Drawing is
// never incremental: redrawScene clears the drawing area and draws it all.
#pragma once

#include <cstdint>

#include "geometry/point3.h"
#include "meshio/mesh.h"

class Screen;
struct ModellerState;
struct View;

// Clears the drawing area; axes in 15, mesh in 7, grid in `style` (0..3) in
// 15/14; leaves colour 15. Reads state.grid.nodes, mesh, triangleCount, views,
// editMode and the selection.
void redrawScene(Screen& screen, const ModellerState& state, std::int16_t style);

void drawAxes(Screen& screen, const View& view);
void drawMesh(Screen& screen, const View& view, const Mesh& mesh, std::int16_t triangleCount);
void drawControlGrid(Screen& screen, const ModellerState& state, std::int16_t style);
// Line between the projections of (a.x, a.y, -a.z) and (b.x, b.y, -b.z).
void drawLine3D(Screen& screen, const View& view, Point3 a, Point3 b);
// Circle of radius |Hmax of record 0| / 100 around the projection of (p.x, p.y, -p.z).
void drawMarker(Screen& screen, const View& view, float radius, Point3 p);
