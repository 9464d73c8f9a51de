// Zoom: the "i" and "o" commands scale view record 0's world window about the
// world origin by a typed factor and rewrite the world-limit lines of the panel.
#pragma once

class Screen;
struct ModellerState;

void zoomIn(ModellerState& state, Screen& screen);
void zoomOut(ModellerState& state, Screen& screen);
// Rows 15 to 18 at column 62: "Hmin ", "Vmin ", "Hmax ", "Vmax " and the values of record 0.
void writeWorldLimits(const ModellerState& state, Screen& screen);
