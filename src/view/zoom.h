// Zoom: the world window of a view record scaled about the world origin, as
// the "i" and "o" commands do with their typed factor.
#pragma once

struct View;

enum class ZoomDirection { In, Out };

// Divides (In) or multiplies (Out) the four world limits of `view` by
// `factor` (each evaluated in double, rounded to float). A window that would
// have a zero or non-finite width or height is refused: the old limits stay.
void zoomWorldWindow(View& view, ZoomDirection direction, double factor);
