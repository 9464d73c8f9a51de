// The menu panel in text columns 62 to 80: the command keys, the mode lines
// (rows 7 and 8), the world limits (rows 15 to 18) and the Info rows (27, 28).
#pragma once

#include <string_view>

class Screen;
struct ModellerState;
struct View;
enum class EditMode;

inline constexpr int panelColumn = 62;

// Writes rows 1 to 26 in row order and leaves the cursor at row 28, column 62.
void drawMenuPanel(const ModellerState& state, Screen& screen);
// Rows 15 to 18: "Hmin ", "Vmin ", "Hmax ", "Vmax " and the world limits of `view`.
void writeWorldLimits(const View& view, Screen& screen);
// The two mode lines of `mode` at rows 7 and 8.
void writeModeLines(EditMode mode, Screen& screen);
// Info rows 27 and 28: "<" name ">" and "<" count "> poly's".
void writeInfoLines(const ModellerState& state, Screen& screen);
