/*
 * Keeps a paletted frame and a grid of text characters side by side, and runs the prompts that
 * read answers from the backend. Printed characters enter the grid at once, but their glyphs may
 * wait in a list of written cells, so whatever draws on, moves or reads the pixels must first call
 * paintWrittenCells. Drawing maps window coordinates to viewport pixels and clips them there.
 * Prompts echo keys through the same text printing, and a close request that arrives during a
 * prompt or during work is held in pendingClose_ until the caller takes it.
 */
#include "screen/screen.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <utility>

#include "screen/font/font_data.h"
#include "screen/key_codes.h"
#include "screen/line_clipping.h"
#include "text/number_text.h"

namespace {

constexpr int scrollRows = 29;  // text rows 1..29 scroll; row 30 never does
constexpr std::size_t maxAnswerLength = 255;

// Nearest pixel of a finite coordinate (halves go up).
double nearest(double v) { return std::floor(v + 0.5); }

bool isBlank(char c) { return c == ' '; }

// The pixels of an inclusive rectangle cover [x1 - 0.5, x2 + 0.5) across and
// the same down: the rectangle lines are clipped to.
ClipRect pixelArea(int x1, int y1, int x2, int y2) {
  const double below = -std::numeric_limits<double>::infinity();
  // The upper bounds stop just below the half: 639.5 itself would round up to 640, one pixel
  // outside the area.
  return {x1 - 0.5, y1 - 0.5, std::nextafter(x2 + 0.5, below), std::nextafter(y2 + 0.5, below)};
}

std::string_view trimBlanks(std::string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
}

// A prompt refuses an answer with a comma that stands outside double quotes.
bool hasBareComma(std::string_view s) {
  // Each quote flips the state, so after an unclosed quote every later comma counts as quoted.
  bool quoted = false;
  for (char c : s) {
    if (c == '"') quoted = !quoted;
    if (c == ',' && !quoted) return true;
  }
  return false;
}

// True for an empty text as well, which lets a number end exactly at the end of the answer.
bool onlyBlanks(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return isBlank(c); });
}

}  // namespace

Screen::Screen(Backend& backend, TextPainting painting)
    : backend_(backend),
      painting_(painting),
      viewportArea_(pixelArea(0, 0, width - 1, height - 1)) {
  cells_.fill(' ');
  writtenInk_.fill(notWritten);
}

void Screen::setGraphicsMode() {
  // The whole frame becomes 0: glyphs not yet painted would be painted over.
  for (int i = 0; i < writtenCount_; ++i) writtenInk_[writtenCells_[i]] = notWritten;
  writtenCount_ = 0;
  frame_.pixels.fill(0);
  cells_.fill(' ');
  vx1_ = 0;
  vy1_ = 0;
  vx2_ = width - 1;
  vy2_ = height - 1;
  viewportArea_ = pixelArea(vx1_, vy1_, vx2_, vy2_);
  hasWindow_ = false;
  hlo_ = 0.0;
  vlo_ = 0.0;
  hhi_ = 1.0;
  vhi_ = 1.0;
  colour_ = 15;
  row_ = 1;
  column_ = 1;
  echoCount_ = 0;
}

// Takes the corners in any order and clamps them to the frame: x values 700 and -5 become 0..639.
// Drawing code relies on this, as a pixel inside the viewport is then a valid index into the
// frame.
void Screen::setScreenViewport(int x1, int y1, int x2, int y2) {
  vx1_ = std::clamp(std::min(x1, x2), 0, width - 1);
  vx2_ = std::clamp(std::max(x1, x2), 0, width - 1);
  vy1_ = std::clamp(std::min(y1, y2), 0, height - 1);
  vy2_ = std::clamp(std::max(y1, y2), 0, height - 1);
  viewportArea_ = pixelArea(vx1_, vy1_, vx2_, vy2_);
}

void Screen::setScreenWindow(float hmin, float vmin, float hmax, float vmax) {
  hasWindow_ = true;
  hlo_ = std::min<double>(hmin, hmax);
  hhi_ = std::max<double>(hmin, hmax);
  vlo_ = std::min<double>(vmin, vmax);
  vhi_ = std::max<double>(vmin, vmax);
}

void Screen::setColour(int colour) {
  assert(colour >= 0 && colour <= 15 && "a colour is a palette index 0..15");
  colour_ = colour;
}

int Screen::colour() const { return colour_; }

// Maps hlo_ to the viewport's left column and hhi_ to its right one. With a window of 0..1 on
// columns 0..639, 0.5 gives 319.5, which later rounds to 320. Without a window, x is a plain
// offset from the left edge. A window of zero width divides by zero, so callers must cope with
// infinity and NaN.
double Screen::pixelX(double x) const {
  if (!hasWindow_) return vx1_ + x;
  return vx1_ + (x - hlo_) * (vx2_ - vx1_) / (hhi_ - hlo_);
}

// With a window the vertical axis points up: vlo_ falls on the bottom row and vhi_ on the top one.
// Without a window y counts down from the viewport's top.
double Screen::pixelY(double y) const {
  if (!hasWindow_) return vy1_ + y;
  return vy2_ - (y - vlo_) * (vy2_ - vy1_) / (vhi_ - vlo_);
}

// Drops pixels outside the viewport. It does not paint waiting glyphs, so callers do that once
// beforehand.
void Screen::putPixel(int x, int y) {
  if (x < vx1_ || x > vx2_ || y < vy1_ || y > vy2_) return;
  frame_.pixels[static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)] =
      static_cast<std::uint8_t>(colour_);
}

void Screen::drawLine(double x1, double y1, double x2, double y2) {
  // Waiting glyphs go first; painted later, they would cover the line.
  paintWrittenCells();
  // The pixels of the viewport cover [vx1 - 0.5, vx2 + 0.5) across and the same down.
  ClippedSegment seg = clipSegment(pixelX(x1), pixelY(y1), pixelX(x2), pixelY(y2), viewportArea_);
  if (!seg.visible) return;
  // The clipped ends lie within half a pixel of the viewport: round and keep them inside.
  auto toX = [&](double v) {
    return static_cast<int>(std::clamp(nearest(v), 1.0 * vx1_, 1.0 * vx2_));
  };
  auto toY = [&](double v) {
    return static_cast<int>(std::clamp(nearest(v), 1.0 * vy1_, 1.0 * vy2_));
  };
  int x = toX(seg.x1);
  int y = toY(seg.y1);
  const int xEnd = toX(seg.x2);
  const int yEnd = toY(seg.y2);
  // Bresenham, both ends drawn. Every pixel lies in the box of the two ends,
  // so inside the viewport: written without putPixel's test.
  const int dx = std::abs(xEnd - x);
  const int dy = -std::abs(yEnd - y);
  const int sx = x < xEnd ? 1 : -1;
  const int sy = y < yEnd ? 1 : -1;
  const std::ptrdiff_t rowStep = sy * static_cast<std::ptrdiff_t>(width);
  std::uint8_t* pixel =
      frame_.pixels.data() + static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x);
  const auto ink = static_cast<std::uint8_t>(colour_);
  // err decides which axis steps next. From (0, 0) to (3, 1), dx is 3, dy is -1 and err starts at
  // 2, and the pixels are (0, 0), (1, 0), (2, 1) and (3, 1). Since the end test follows the write,
  // a line whose ends coincide still draws one pixel.
  int err = dx + dy;
  for (;;) {
    assert(x >= vx1_ && x <= vx2_ && y >= vy1_ && y <= vy2_ && "a line pixel lies in the viewport");
    *pixel = ink;
    if (x == xEnd && y == yEnd) break;
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
      pixel += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
      pixel += rowStep;
    }
  }
}

// Rounds centre and radius to whole pixels, discards circles that cannot touch the viewport, then
// picks one of two outline methods by radius.
void Screen::drawCircle(double cx, double cy, double radius) {
  paintWrittenCells();
  const double px = pixelX(cx);
  const double py = pixelY(cy);
  // The radius is scaled by the horizontal window alone, so the outline stays round in pixels even
  // when the two axes have different scales.
  const double scale = hasWindow_ ? (vx2_ - vx1_ + 1) / std::abs(hhi_ - hlo_) : 1.0;
  const double r = nearest(std::abs(radius) * scale);
  // Also stops the results of a zero-width or zero-height window before any conversion to int.
  if (!std::isfinite(px) || !std::isfinite(py) || !std::isfinite(r)) return;
  const double ccx = nearest(px);
  const double ccy = nearest(py);
  // Nothing to do when the circle's box misses the viewport ...
  if (ccx + r < vx1_ || ccx - r > vx2_ || ccy + r < vy1_ || ccy - r > vy2_) return;
  // ... or the viewport lies wholly inside the circle, clear of its outline.
  const double farX = std::max(std::abs(vx1_ - ccx), std::abs(vx2_ - ccx));
  const double farY = std::max(std::abs(vy1_ - ccy), std::abs(vy2_ - ccy));
  // Compares the viewport corner farthest from the centre with the radius; the 1 pixel margin
  // allows for rounding of the outline.
  if (std::hypot(farX, farY) < r - 1.0) return;

  constexpr double midpointLimit = 65536.0;  // pixels; beyond it the outline is found per column
  if (r <= midpointLimit) {
    // Midpoint circle; the centre lies within 65536 pixels of the viewport here.
    const int x0 = static_cast<int>(ccx);
    const int y0 = static_cast<int>(ccy);
    int x = static_cast<int>(r);
    int y = 0;
    // One eighth of the outline is computed and mirrored eight ways. For r = 3, err starts at -2
    // and the offsets are (3, 0), (3, 1) and (2, 2), after which x < y ends the loop. A radius of
    // 0 plots just the centre.
    int err = 1 - x;
    while (x >= y) {
      putPixel(x0 + x, y0 + y);
      putPixel(x0 + y, y0 + x);
      putPixel(x0 - y, y0 + x);
      putPixel(x0 - x, y0 + y);
      putPixel(x0 - x, y0 - y);
      putPixel(x0 - y, y0 - x);
      putPixel(x0 + y, y0 - x);
      putPixel(x0 + x, y0 - y);
      ++y;
      if (err < 0) {
        err += 2 * y + 1;
      } else {
        --x;
        err += 2 * (y - x) + 1;
      }
    }
    return;
  }
  // A huge circle: only the viewport's columns and rows are visited.
  auto plot = [&](double x, double y) {
    // The range is tested as double because converting a value that does not fit an int is
    // undefined.
    if (x >= vx1_ && x <= vx2_ && y >= vy1_ && y <= vy2_) {
      putPixel(static_cast<int>(x), static_cast<int>(y));
    }
  };
  for (int x = vx1_; x <= vx2_; ++x) {
    const double d = x - ccx;
    // The factored form of r * r - d * d keeps precision when r is huge and d is close to it.
    const double h2 = (r - d) * (r + d);
    // Written as a negation so that NaN is skipped too.
    if (!(h2 >= 0.0)) continue;
    const double h = std::sqrt(h2);
    plot(x, nearest(ccy - h));
    plot(x, nearest(ccy + h));
  }
  // Where the outline is steep, one column step passes over many rows; this second pass fills
  // those gaps.
  for (int y = vy1_; y <= vy2_; ++y) {
    const double d = y - ccy;
    const double w2 = (r - d) * (r + d);
    if (!(w2 >= 0.0)) continue;
    const double w = std::sqrt(w2);
    plot(nearest(ccx - w), y);
    plot(nearest(ccx + w), y);
  }
}

void Screen::clearViewport() {
  // Otherwise a glyph still waiting would reappear over the cleared area.
  paintWrittenCells();
  for (int y = vy1_; y <= vy2_; ++y) {
    std::uint8_t* line = frame_.pixels.data() + static_cast<std::size_t>(y) * width;
    std::fill(line + vx1_, line + vx2_ + 1, std::uint8_t{0});
  }
  for (int row = 1; row <= rows; ++row) {
    const int top = (row - 1) * glyphHeight;
    // Only cells wholly inside the viewport lose their character. With vy1_ = 8, row 1 starts at
    // pixel 0 and keeps its text, while row 2 starts at 16 and can be cleared.
    if (top < vy1_ || top + glyphHeight - 1 > vy2_) continue;
    for (int column = 1; column <= columns; ++column) {
      const int left = (column - 1) * glyphWidth;
      if (left < vx1_ || left + glyphWidth - 1 > vx2_) continue;
      cells_[static_cast<std::size_t>((row - 1) * columns + column - 1)] = ' ';
    }
  }
}

void Screen::moveCursor(int row, int column) {
  assert(row >= 1 && row <= rows && "a text row is 1..30");
  assert(column >= 1 && column <= columns && "a text column is 1..80");
  row_ = row;
  column_ = column;
}

int Screen::cursorRow() const { return row_; }

int Screen::cursorColumn() const { return column_; }

// Stores the character at once and notes the cell for painting. A cell is listed only if it is not
// already waiting, so the list never outgrows the grid; writing it again just replaces character
// and ink. The ink is recorded now, so a later setColour does not alter it.
void Screen::paintCell(int row, int column, char c) {
  const auto cell = static_cast<std::size_t>((row - 1) * columns + column - 1);
  cells_[cell] = c;
  if (writtenInk_[cell] == notWritten)
    writtenCells_[writtenCount_++] = static_cast<std::uint16_t>(cell);
  writtenInk_[cell] = static_cast<std::uint8_t>(colour_);
  if (painting_ == TextPainting::Immediate) paintWrittenCells();
}

// Const because the reading accessors call it too; it brings the pixels up to date with text
// already printed. Each glyph fills its whole cell, with 0 as the background.
void Screen::paintWrittenCells() const {
  for (int i = 0; i < writtenCount_; ++i) {
    const std::size_t cell = writtenCells_[i];
    const std::uint8_t* bits = glyphBits(static_cast<unsigned char>(cells_[cell]));
    // Cells count from 0 along the rows: cell 81 is the second cell of the second row, so left is
    // 8 and top is 16.
    const std::size_t left = cell % columns * glyphWidth;
    const std::size_t top = cell / columns * glyphHeight;
    const std::uint8_t ink = writtenInk_[cell];
    // Marks the cell as no longer waiting, so that the next write lists it again.
    writtenInk_[cell] = notWritten;
    for (int dy = 0; dy < glyphHeight; ++dy) {
      std::uint8_t* line = frame_.pixels.data() + (top + dy) * width + left;
      for (int dx = 0; dx < glyphWidth; ++dx) {
        line[dx] = (bits[dy] >> (7 - dx)) & 1U ? ink : std::uint8_t{0};
      }
    }
  }
  writtenCount_ = 0;
}

const Frame& Screen::currentFrame() {
  paintWrittenCells();
  return frame_;
}

void Screen::scrollUp() {
  // Waiting cells are known by position, so they must be painted before the text under those
  // positions moves.
  paintWrittenCells();
  // Pixel rows 16..463 move up by one text row; 448..463 become 0.
  const std::size_t rowBytes = static_cast<std::size_t>(width) * glyphHeight;
  std::uint8_t* base = frame_.pixels.data();
  // A text row at a time, into the row above, which its bytes do not overlap
  // (AddressSanitizer runs an overlapping move byte by byte).
  for (int row = 1; row < scrollRows; ++row) {
    std::memcpy(base + rowBytes * static_cast<std::size_t>(row - 1),
                base + rowBytes * static_cast<std::size_t>(row), rowBytes);
  }
  std::fill(base + rowBytes * (scrollRows - 1), base + rowBytes * scrollRows, std::uint8_t{0});
  // Copying forwards is valid although the ranges overlap, because the destination starts before
  // the source.
  std::copy(cells_.begin() + columns, cells_.begin() + columns * scrollRows, cells_.begin());
  std::fill(cells_.begin() + columns * (scrollRows - 1), cells_.begin() + columns * scrollRows,
            ' ');
  // eraseLastEcho uses this count to find characters that have moved since they were echoed.
  ++scrolls_;
}

void Screen::newLine() {
  column_ = 1;
  if (row_ < scrollRows) {
    ++row_;
  } else if (row_ == scrollRows) {
    scrollUp();
  }
  // Row 30 stays where it is.
}

void Screen::printItem(std::string_view text, bool lineEnd) {
  const int length = static_cast<int>(text.size());
  // An item that does not fit in the rest of the row starts on a new one: at column 76, 5
  // characters fit but 6 do not. At column 1 there is nothing to gain, so a longer item is split
  // by the loop below.
  if (column_ != 1 && column_ - 1 + length > columns) newLine();
  for (char c : text) {
    // After a character in column 80 the cursor rests at 81; the row changes only when another
    // character comes.
    if (column_ > columns) newLine();
    paintCell(row_, column_, c);
    ++column_;
  }
  if (lineEnd) {
    newLine();
    // Passes the screen rather than a finished frame, so glyphs need painting only if the backend
    // asks for the picture.
    backend_.progress(*this);
  }
}

void Screen::printInteger(std::int16_t value, bool lineEnd) {
  // The extra character is for the blank that follows the number, which also counts towards the
  // line width in printItem.
  char text[maxNumberTextLength + 1];
  char* end = writeIntegerText(text, value);
  *end++ = ' ';
  printItem(std::string_view(text, static_cast<std::size_t>(end - text)), lineEnd);
}

void Screen::printFloat(float value, bool lineEnd) {
  char text[maxNumberTextLength + 1];
  char* end = writeFloatText(text, value);
  *end++ = ' ';
  printItem(std::string_view(text, static_cast<std::size_t>(end - text)), lineEnd);
}

void Screen::echoChar(char c) {
  // Wraps before recording, so that the noted row, column and scroll count are those of the cell
  // actually written.
  if (column_ > columns) newLine();
  echoes_[static_cast<std::size_t>(echoCount_)] = EchoCell{row_, column_, scrolls_};
  ++echoCount_;
  printItem(std::string_view(&c, 1), false);
}

// Needs at least one recorded echo. readAnswer ensures this by calling it only after removing a
// character from the answer, which grows and shrinks in step with the echoes.
void Screen::eraseLastEcho() {
  --echoCount_;
  const EchoCell cell = echoes_[static_cast<std::size_t>(echoCount_)];
  // Rows 1..29 have moved up once per scroll since the character was written.
  const long moved = cell.row <= scrollRows ? scrolls_ - cell.scrolls : 0;
  const long row = cell.row - moved;
  // The cursor stays where it is, though the character has already left the answer.
  if (row < 1) return;  // scrolled off the top
  paintCell(static_cast<int>(row), cell.column, ' ');
  row_ = static_cast<int>(row);
  column_ = cell.column;
}

// Collects printable keys until Enter, showing the frame again before each wait. When the input
// ends it throws InputEnded, and the half-typed answer is lost.
std::string Screen::readAnswer() {
  std::string answer;
  echoCount_ = 0;
  // The backend hears when the answer is open, however the reading ends.
  struct AnswerOpen {
    Backend& backend;
    explicit AnswerOpen(Backend& b) : backend(b) { backend.answerOpen(true); }
    ~AnswerOpen() { backend.answerOpen(false); }
    AnswerOpen(const AnswerOpen&) = delete;
    AnswerOpen& operator=(const AnswerOpen&) = delete;
  } open(backend_);
  for (;;) {
    backend_.present(currentFrame());
    if (!backend_.waitForKey()) throw InputEnded{};
    // Files dropped while the prompt waits are not taken.
    while (!backend_.takeDroppedFile().empty()) {
    }
    const std::string key = backend_.takeKey();
    // A wait can end without a key, so an empty one is not the end of the input.
    if (key.empty()) {
      // A close request while the prompt waits is kept for the command loop.
      if (backend_.takeCloseRequest()) pendingClose_ = true;
      continue;
    }
    if (key.size() != 1) continue;  // extended keys are not part of an answer
    const char c = key[0];
    if (c == keyEnter) break;
    if (c == keyBackspace) {
      if (!answer.empty()) {
        answer.pop_back();
        eraseLastEcho();
      }
      continue;
    }
    // Bytes from 128 up are refused whether char is signed (negative, so below 32) or unsigned
    // (above 126).
    if (c < 32 || c > 126) continue;  // Esc, Tab and other control keys
    if (answer.size() >= maxAnswerLength) {
      backend_.bell();  // the key is not taken: the answer is full
      continue;
    }
    answer.push_back(c);
    echoChar(c);
  }
  newLine();
  backend_.progress(*this);
  return answer;
}

// Asks again, question included, until the answer has the wanted form and fits its type. Each
// round starts with a fresh result, so nothing from a refused answer survives.
PromptAnswer Screen::promptLine(std::string_view prompt, AnswerKind kind) {
  const std::string question = std::string(prompt) + "? ";
  for (;;) {
    printItem(question, false);
    const std::string answer = readAnswer();
    PromptAnswer result;
    bool overflow = false;
    bool good = !hasBareComma(answer);
    if (good && kind == AnswerKind::Text) {
      std::string_view text = trimBlanks(answer);
      // A leading quote is dropped and the text ends at the next one: "a, b" c gives a, b. Without
      // a closing quote the whole rest is kept.
      if (!text.empty() && text.front() == '"') {
        text.remove_prefix(1);
        text = text.substr(0, text.find('"'));
      }
      result.text = std::string(text);
    } else if (good) {
      const NumberRead read = numberValue(answer);
      // Anything but blanks after the number refuses it, as in 12abc. An empty answer passes and
      // reads as 0.
      good = onlyBlanks(std::string_view(answer).substr(read.end));
      if (good && kind == AnswerKind::Integer) {
        // Fractions round with ties to even, so 12.5 becomes 12 and 13.5 becomes 14, while 40000
        // overflows.
        const IntegerConversion converted = toInteger(read.value);
        overflow = converted.overflow;
        result.integer = converted.value;
      } else if (good) {
        const FloatConversion converted = toFloat(read.value);
        overflow = converted.overflow;
        result.number = converted.value;
      }
    }
    if (good && !overflow) return result;
    if (overflow) printItem("Overflow", true);
    printItem("Redo from start", true);
  }
}

std::string Screen::promptText(std::string_view prompt) {
  return promptLine(prompt, AnswerKind::Text).text;
}

std::int16_t Screen::promptInteger(std::string_view prompt) {
  return promptLine(prompt, AnswerKind::Integer).integer;
}

float Screen::promptFloat(std::string_view prompt) {
  return promptLine(prompt, AnswerKind::Float).number;
}

std::string Screen::pollKey() { return backend_.takeKey(); }

void Screen::waitForKey() {
  // Returns at once while a close is held, so the caller can take it instead of waiting for
  // another key.
  if (pendingClose_) return;
  backend_.present(currentFrame());
  if (!backend_.waitForKey()) throw InputEnded{};
}

bool Screen::takeCloseRequest() {
  // The held request goes first; one still in the backend is left for the next call.
  if (pendingClose_) {
    pendingClose_ = false;
    return true;
  }
  return backend_.takeCloseRequest();
}

// Called repeatedly during long work; false means stop. A close is held for takeCloseRequest to
// deliver afterwards, whereas a cancel is used up here. When both are waiting, the close is taken
// and the cancel stays in the backend.
bool Screen::workMayGoOn() {
  backend_.progress(*this);
  if (backend_.takeCloseRequest()) {
    pendingClose_ = true;
    return false;
  }
  return !backend_.takeCancelRequest();
}

std::string Screen::takeDroppedFile() { return backend_.takeDroppedFile(); }

void Screen::beep() { backend_.bell(); }

void Screen::logMessage(std::string_view message) { backend_.logMessage(message); }

void Screen::reportUnsavedWork(bool unsaved) { backend_.unsavedWork(unsaved); }

// Only sets a flag, which the caller has to check through programEnded.
void Screen::endProgram() { ended_ = true; }

bool Screen::programEnded() const { return ended_; }

const Frame& Screen::frame() const {
  paintWrittenCells();
  return frame_;
}

int Screen::pixel(int x, int y) const {
  assert(x >= 0 && x < width && y >= 0 && y < height && "a screen pixel is 0..639, 0..479");
  // Text printed but not yet painted must show in the value returned.
  paintWrittenCells();
  return frame_.pixels[static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)];
}

char Screen::textCell(int row, int column) const {
  assert(row >= 1 && row <= rows && column >= 1 && column <= columns &&
         "a text cell is row 1..30, column 1..80");
  // Needs no painting first, as paintCell updates the characters at once.
  return cells_[static_cast<std::size_t>((row - 1) * columns + column - 1)];
}

std::string Screen::textGrid() const {
  std::string grid;
  grid.reserve(static_cast<std::size_t>((columns + 1) * rows));
  for (int row = 0; row < rows; ++row) {
    grid.append(cells_.data() + row * columns, columns);
    // Every row ends in a newline, the last included, hence the columns + 1 reserved for each.
    grid.push_back('\n');
  }
  return grid;
}
