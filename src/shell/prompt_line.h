// The prompt line and the progress counter, the two text places outside the
// menu panel: every question of a command is asked on row 28 from column 1,
// and a failure or "Overflow" is shown there after the redraw that ends the
// command (it stands until the next redraw). Long commands count at row 1,
// column 1.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class Screen;

inline constexpr int promptRow = 28;
inline constexpr int progressRow = 1;

// Puts the cursor at the start of the prompt line, for a question written in pieces.
void moveToPromptLine(Screen& screen);
// Asks `prompt` on the prompt line; the answer text, blanks trimmed.
std::string askText(Screen& screen, std::string_view prompt);
// Asks `prompt` on the prompt line for an integer (re-asked until it reads as one).
std::int16_t askInteger(Screen& screen, std::string_view prompt);
// Asks `prompt` on the prompt line for a number (re-asked until it reads as one).
float askFloat(Screen& screen, std::string_view prompt);
// Writes `message` on the prompt line, cut to its first maxMessageLength
// characters (model_names.h), and ends the line; an empty message writes nothing.
void showMessage(Screen& screen, std::string_view message);
// The index of the element being worked on, at row 1, column 1, in its print form.
void showProgress(Screen& screen, std::int16_t index);
// A count of any size at row 1, column 1, in the print form of an integer (a
// blank, the digits, a blank): the progress of F and the save on a full mesh,
// written once, where a 16-bit index would overflow.
void showCount(Screen& screen, std::size_t count);
