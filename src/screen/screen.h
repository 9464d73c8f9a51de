// The screen and keyboard services: a 640 x 480 frame of palette indices with
// an 80 x 30 text grid of 8 x 16 cells over it, a clipping viewport with an
// optional world window (V upwards), lines, circles, text output with wrap and
// scroll, the line prompt, key polling and the bell. One object, passed to
// whatever draws or prompts; it reaches the platform only through a Backend.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "screen/backend.h"
#include "screen/line_clipping.h"

enum class AnswerKind { Text, Integer, Float };

// The answer of one line prompt: `text` for Text answers (blanks trimmed),
// `integer` for Integer answers, `number` for Float answers.
struct PromptAnswer {
  std::string text;
  std::int16_t integer = 0;
  float number = 0.0F;
};

// Thrown out of a wait when no key will ever come again: the program stops
// where it stands, as if the machine were switched off.
struct InputEnded {};

// How text output reaches the frame's pixels. Deferred (the program's way):
// a write only records the cell (its character and colour), and the glyphs
// are painted when anything reads the frame or draws on it, so a cell
// overwritten many times in between (a progress counter) is painted once.
// Immediate paints each glyph as it is written: the straightforward way, which
// the tests hold the deferred one to, frame for frame.
enum class TextPainting { Deferred, Immediate };

class Screen : private FrameSource {
 public:
  static constexpr int width = Frame::width;    // pixels
  static constexpr int height = Frame::height;  // pixels
  static constexpr int columns = 80;            // text columns 1..80
  static constexpr int rows = 30;               // text rows 1..30

  explicit Screen(Backend& backend, TextPainting painting = TextPainting::Deferred);

  // 640 x 480, colours 0..15, viewport = whole screen, no world window
  // (pixel coordinates), frame and text grid cleared, cursor at (1, 1), colour 15.
  void setGraphicsMode();
  // Clipping rectangle in inclusive screen pixels, either order of each pair;
  // drawing coordinates become relative to it. No fill, no border.
  void setScreenViewport(int x1, int y1, int x2, int y2);
  // World window over the viewport: H from left to right, V from the bottom
  // edge up; each pair is ordered, so the picture is never mirrored.
  void setScreenWindow(float hmin, float vmin, float hmax, float vmax);
  void setColour(int colour);  // 0..15, for later lines, circles and text
  int colour() const;

  // A solid line in the current colour; world coordinates while a window is
  // set, viewport pixels otherwise. Clipped to the viewport in floating point
  // before it is rasterised, so any finite or infinite input is safe.
  void drawLine(double x1, double y1, double x2, double y2);
  // A circle; radius in horizontal world units (pixels while no window is set).
  void drawCircle(double cx, double cy, double radius);
  // Only the viewport becomes colour 0, and the text cells wholly inside it
  // blank; everything outside it, and the cursor, stay.
  void clearViewport();

  void moveCursor(int row, int column);  // row 1..30, column 1..80
  int cursorRow() const;
  int cursorColumn() const;  // 1..80, or 81 after column 80 was written (the next output wraps)
  // Writes a text unchanged at the cursor (wrap before column 80 is passed,
  // line end, scrolling of rows 1..29 with the graphics at row 29).
  void printItem(std::string_view text, bool lineEnd);
  void printInteger(std::int16_t value, bool lineEnd);  // its print form
  void printFloat(float value, bool lineEnd);           // its print form

  // Writes prompt and "? ", reads one echoed line (Backspace edits) until Enter,
  // moves to column 1 of the next row, and re-asks after "Redo from start"
  // (with "Overflow" first for an out-of-range number) on a bad number answer.
  PromptAnswer promptLine(std::string_view prompt, AnswerKind kind);
  std::string promptText(std::string_view prompt);
  std::int16_t promptInteger(std::string_view prompt);
  float promptFloat(std::string_view prompt);

  // Returns at once: empty when no key waits, else one character, or a zero
  // byte and the scan code of an extended key. No echo.
  std::string pollKey();
  // Presents the frame and blocks until pollKey has a key (or a close request
  // is pending, or a dropped file waits); throws InputEnded when no key will ever come.
  void waitForKey();
  // True once for each request to close the program.
  bool takeCloseRequest();
  // Called again and again while the program waits on work the user may give
  // up (an import in its child): shows the frame and takes the window's
  // events as a progress report does. False when the user gave the work up
  // (Esc) or asked to close the program (the request is then kept for
  // takeCloseRequest).
  bool workMayGoOn();
  // The path of a file dropped on the window while no prompt was open, once;
  // empty when none waits. Files dropped while a prompt waits are ignored.
  std::string takeDroppedFile();

  void beep();
  // `message` in full to the platform's log (Backend::logMessage).
  void logMessage(std::string_view message);
  // Tells the platform whether the work differs from what was last saved.
  void reportUnsavedWork(bool unsaved);
  void endProgram();  // marks the program as ended (exit code 0)
  bool programEnded() const;

  const Frame& frame() const;                // with every written cell painted
  int pixel(int x, int y) const;             // screen pixel, 0..639, 0..479
  char textCell(int row, int column) const;  // ' ' where nothing stands
  // The text grid as 30 lines of exactly 80 characters, each ended by LF.
  std::string textGrid() const;

 private:
  // Screen-pixel position of a drawing coordinate (world or viewport pixels), unrounded.
  double pixelX(double x) const;
  double pixelY(double y) const;
  void putPixel(int x, int y);  // the one clipped pixel write: inside the viewport only
  // Writes c to the cell; its glyph, in the colour on 0 and not clipped, is
  // painted by paintWrittenCells.
  void paintCell(int row, int column, char c);
  // Paints the glyphs of the cells written since the last call, each once, in
  // the colour it was last written in. Called before anything reads or
  // changes the frame's pixels.
  void paintWrittenCells() const;
  const Frame& currentFrame() override;
  void newLine();  // column 1 of the next row; scrolls rows 1..29 at row 29
  void scrollUp();
  void echoChar(char c);
  void eraseLastEcho();
  // One line of keys up to Enter, echoed; at most 255 characters (a key past
  // them rings the bell and is not taken).
  std::string readAnswer();

  static constexpr int cellCount = columns * rows;
  static constexpr std::uint8_t notWritten = 0xFF;  // writtenInk_ of a cell painted already

  Backend& backend_;
  TextPainting painting_;
  // The frame and the cells written but not yet painted into it: a cache that
  // const readers bring up to date.
  mutable Frame frame_;
  mutable std::array<std::uint8_t, cellCount> writtenInk_;       // colour, or notWritten
  mutable std::array<std::uint16_t, cellCount> writtenCells_{};  // cell indices, in writing order
  mutable int writtenCount_ = 0;
  std::array<char, cellCount> cells_{};                         // row-major, row 1 first
  int vx1_ = 0, vy1_ = 0, vx2_ = width - 1, vy2_ = height - 1;  // viewport, inclusive
  ClipRect viewportArea_;  // what the viewport's pixels cover, for clipping lines
  bool hasWindow_ = false;
  double hlo_ = 0.0, vlo_ = 0.0, hhi_ = 1.0, vhi_ = 1.0;  // world window, ordered
  int colour_ = 15;
  int row_ = 1;       // 1..30
  int column_ = 1;    // 1..81; 81 means the next character wraps to the next row
  long scrolls_ = 0;  // number of scrolls so far (keeps echo positions valid)
  struct EchoCell {
    int row;
    int column;
    long scrolls;
  };
  std::array<EchoCell, 256> echoes_{};  // where each echoed answer character stands
  int echoCount_ = 0;
  bool pendingClose_ = false;
  bool ended_ = false;
};
