// The text of one screen row as the text grid holds it, for checks of prompts,
// messages and panel rows.
#pragma once

#include <algorithm>
#include <string>

#include "screen/screen.h"

// Row `row` from column `column` on: `length` characters, or to column 80
// when `length` is negative; a part past column 80 is left off.
inline std::string rowText(const Screen& screen, int row, int column = 1, int length = -1) {
  const int last = length < 0 ? Screen::columns : std::min(Screen::columns, column + length - 1);
  std::string text;
  for (int c = column; c <= last; ++c) text.push_back(screen.textCell(row, c));
  return text;
}
