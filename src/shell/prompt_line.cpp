/*
 * Places the cursor first and then hands the question or text to the screen, so callers do no
 * cursor handling of their own. Questions and messages share one row, and both counters overwrite
 * one spot at the top.
 */
#include "shell/prompt_line.h"

#include <algorithm>
#include <string>

#include "meshio/model_names.h"
#include "screen/screen.h"

void moveToPromptLine(Screen& screen) { screen.moveCursor(promptRow, 1); }

std::string askText(Screen& screen, std::string_view prompt) {
  moveToPromptLine(screen);
  return screen.promptText(prompt);
}

std::int16_t askInteger(Screen& screen, std::string_view prompt) {
  moveToPromptLine(screen);
  return screen.promptInteger(prompt);
}

float askFloat(Screen& screen, std::string_view prompt) {
  moveToPromptLine(screen);
  return screen.promptFloat(prompt);
}

void showMessage(Screen& screen, std::string_view message) {
  // Returns before the cursor moves, so a caller can pass an empty failure text after success.
  if (message.empty()) return;
  moveToPromptLine(screen);
  screen.printItem(message.substr(0, std::min(message.size(), maxMessageLength)), true);
}

void showProgress(Screen& screen, std::int16_t index) {
  screen.moveCursor(progressRow, 1);
  screen.printInteger(index, true);
}

void showCount(Screen& screen, std::size_t count) {
  // A count of 98302 prints as " 98302 ", past the 32767 an int16_t can hold.
  screen.moveCursor(progressRow, 1);
  screen.printItem(std::string(" ").append(std::to_string(count)).append(" "), true);
}
