// The menu panel in text columns 62 to 80: the command keys, the mode lines
// (rows 7 and 8), the world limits (rows 15 to 18) and the Info rows (27, 28;
// row 28 is also the prompt line, which ends before column 62). Each row group
// has one writer here; text is written from column 62 and never clears the
// rest of a row. The Info name is cut to the panel: a longer name shows its
// end behind "...".
#pragma once

#include <cstdint>

class Screen;
struct ModellerState;
struct View;
enum class EditMode;

inline constexpr int panelColumn = 62;
inline constexpr int panelWidth = 19;       // columns 62 to 80
inline constexpr int modeRow = 7;           // rows 7 and 8
inline constexpr int worldLimitsRow = 15;   // rows 15 to 18
inline constexpr int infoNameRow = 27;      // "<" name ">"
inline constexpr int infoTriangleRow = 28;  // "<" count "> poly's"

// Writes rows 1 to 26 in row order and leaves the cursor at row 28, column 62.
void drawMenuPanel(const ModellerState& state, Screen& screen);
// Rows 15 to 18: "Hmin ", "Vmin ", "Hmax ", "Vmax " and the world limits of `view`.
void writeWorldLimits(const View& view, Screen& screen);
// The two mode lines of `mode` at rows 7 and 8.
void writeModeLines(EditMode mode, Screen& screen);
// Info row 28: "<" triangleCount "> poly's".
void writeTriangleCountLine(std::int16_t triangleCount, Screen& screen);
// Info rows 27 and 28: "<" meshFileName ">" (the name's end when it is longer
// than the 17 columns between the brackets) and the triangle count line.
void writeInfoLines(const ModellerState& state, Screen& screen);
