// The redraw of the drawing area from the state: the current view record,
// the mesh, the grid and the selection of the edit mode, as the scene drawing
// reads them.
#pragma once

#include <cstdint>

#include "view/scene_drawing.h"

class Screen;
struct ModellerState;

// The scene of the state; it refers to the state's records, so it lives no
// longer than the state. Node circles take their radius from view record 0.
Scene sceneOf(const ModellerState& state);
// Clears the drawing area and draws the scene with the grid in `style`.
void redraw(const ModellerState& state, Screen& screen, std::int16_t style);
// The same in the state's grid style.
void redraw(const ModellerState& state, Screen& screen);
