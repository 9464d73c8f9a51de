// The "i" and "o" commands: ask for a factor, zoom view record 0's world
// window about the world origin, apply it to the screen and rewrite the
// world-limit rows of the panel. The caller redraws afterwards.
#pragma once

class Screen;
struct ModellerState;

// An empty answer means 2; an answer that reads as 0 changes and prints nothing.
void zoomIn(ModellerState& state, Screen& screen);
void zoomOut(ModellerState& state, Screen& screen);
