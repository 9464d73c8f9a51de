// Text output on the in-memory screen: cells painted whole from the glyphs,
// wrap before column 80 is passed, line ends, the scroll of rows 1 to 29 with
// their graphics, row 30, the text grid, and the print form of numbers.
#include <gtest/gtest.h>

#include <bit>
#include <string>

#include "screen/font/font_data.h"
#include "screen_test_support.h"

namespace {

// The pixels of cell (row, column) as the glyph of `c` in `colour` on 0.
void expectCell(const Screen& screen, int row, int column, char c, int colour) {
  const std::uint8_t* bits = glyphBits(static_cast<unsigned char>(c));
  for (int dy = 0; dy < 16; ++dy) {
    for (int dx = 0; dx < 8; ++dx) {
      const int expected = (bits[dy] >> (7 - dx)) & 1 ? colour : 0;
      ASSERT_EQ(screen.pixel((column - 1) * 8 + dx, (row - 1) * 16 + dy), expected)
          << "cell " << row << "," << column << " pixel " << dx << "," << dy;
    }
  }
  EXPECT_EQ(screen.textCell(row, column), c);
}

TEST(ScreenFont, PrintableGlyphsAreDistinctAndTheBlankIsEmpty) {
  auto ink = [](unsigned char c) {
    int n = 0;
    for (int r = 0; r < 16; ++r) n += std::popcount(glyphBits(c)[r]);
    return n;
  };
  EXPECT_EQ(ink(' '), 0);
  EXPECT_EQ(ink(0), 0);
  EXPECT_EQ(ink(31), 0);
  for (unsigned char c = 33; c < 127; ++c) {
    EXPECT_GT(ink(c), 0) << c;
    for (unsigned char d = 33; d < c; ++d) {
      EXPECT_NE(std::string(reinterpret_cast<const char*>(glyphBits(c)), 16),
                std::string(reinterpret_cast<const char*>(glyphBits(d)), 16))
          << c << " and " << d;
    }
  }
  // "_" stands at the bottom of its cell, "-" in the middle.
  EXPECT_EQ(glyphBits('_')[0], 0);
  EXPECT_NE(glyphBits('_')[13] | glyphBits('_')[14] | glyphBits('_')[15], 0);
}

TEST(ScreenText, PaintsWholeCellsInTheColourOverGraphics) {
  ScreenRig rig;
  for (int y = 0; y < 40; ++y) rig.screen.drawLine(0, y, 100, y);  // graphics under the text
  rig.screen.setColour(4);
  rig.screen.moveCursor(2, 3);
  rig.screen.printItem("Ag", false);
  expectCell(rig.screen, 2, 3, 'A', 4);
  expectCell(rig.screen, 2, 4, 'g', 4);
  EXPECT_EQ(rig.screen.pixel(15, 20), 15);  // column 2 untouched
  EXPECT_EQ(rig.screen.pixel(32, 20), 15);  // column 5 untouched
  EXPECT_EQ(rig.screen.cursorRow(), 2);
  EXPECT_EQ(rig.screen.cursorColumn(), 5);
}

TEST(ScreenText, TextIsNotClippedByTheViewport) {
  ScreenRig rig;
  rig.screen.setScreenViewport(0, 0, 479, 479);
  rig.screen.moveCursor(30, 62);
  rig.screen.printItem("Info:", false);
  expectCell(rig.screen, 30, 62, 'I', 15);
  EXPECT_EQ(rowText(rig.screen, 30, 62, 5), "Info:");
}

TEST(ScreenText, AnItemThatWouldPassColumn80StartsOnTheNextRow) {
  struct Case {
    int column;
    int length;
    int startRow, startColumn;  // where the item's first character lands
    int endRow, endColumn;      // cursor afterwards
  };
  const Case cases[] = {
      {75, 8, 6, 1, 6, 9},    // would pass: moves on
      {73, 8, 5, 73, 5, 81},  // fits exactly: the cursor waits after column 80
      {1, 85, 5, 1, 6, 6},    // from column 1 it wraps character by character
      {80, 1, 5, 80, 5, 81},
  };
  for (const Case& c : cases) {
    ScreenRig rig;
    rig.screen.moveCursor(5, c.column);
    std::string text;
    for (int i = 0; i < c.length; ++i) text.push_back(static_cast<char>('a' + i % 26));
    rig.screen.printItem(text, false);
    EXPECT_EQ(rig.screen.textCell(c.startRow, c.startColumn), 'a') << c.column << "+" << c.length;
    EXPECT_EQ(rig.screen.cursorRow(), c.endRow) << c.column << "+" << c.length;
    EXPECT_EQ(rig.screen.cursorColumn(), c.endColumn) << c.column << "+" << c.length;
  }
}

TEST(ScreenText, AfterColumn80TheNextItemAndTheLineEndGoOnTheNextRow) {
  ScreenRig rig;
  rig.screen.moveCursor(4, 79);
  rig.screen.printItem("ab", false);
  rig.screen.printItem("c", false);
  EXPECT_EQ(rowText(rig.screen, 4, 79, 2), "ab");
  EXPECT_EQ(rig.screen.textCell(5, 1), 'c');

  rig.screen.moveCursor(7, 79);
  rig.screen.printItem("xy", true);  // one line end, no empty row
  EXPECT_EQ(rig.screen.cursorRow(), 8);
  EXPECT_EQ(rig.screen.cursorColumn(), 1);
}

TEST(ScreenText, LineEndOnRow29ScrollsRows1To29WithTheirGraphics) {
  ScreenRig rig;
  rig.screen.moveCursor(1, 1);
  rig.screen.printItem("top", true);  // scrolls away
  rig.screen.moveCursor(2, 1);
  rig.screen.printItem("second", true);
  rig.screen.drawLine(300, 20, 310, 20);    // text row 2
  rig.screen.drawLine(600, 470, 610, 470);  // text row 30
  rig.screen.moveCursor(30, 5);
  rig.screen.printItem("bottom", false);
  rig.screen.moveCursor(29, 1);
  rig.screen.printItem("last", true);

  EXPECT_EQ(rowText(rig.screen, 1, 1, 6), "second");
  EXPECT_EQ(rowText(rig.screen, 28, 1, 4), "last");
  EXPECT_EQ(rowText(rig.screen, 29, 1, 80), std::string(80, ' '));
  EXPECT_EQ(rowText(rig.screen, 30, 5, 6), "bottom");
  EXPECT_EQ(rig.screen.pixel(305, 4), 15);  // moved up 16 pixels
  EXPECT_EQ(rig.screen.pixel(305, 20), 0);
  EXPECT_EQ(rig.screen.pixel(605, 470), 15);  // row 30 stays
  expectCell(rig.screen, 28, 1, 'l', 15);
  for (int y = 448; y < 464; ++y) {
    for (int x = 0; x < 640; ++x) ASSERT_EQ(rig.screen.pixel(x, y), 0);
  }
  EXPECT_EQ(rig.screen.cursorRow(), 29);
  EXPECT_EQ(rig.screen.cursorColumn(), 1);
}

TEST(ScreenText, WrappingPastRow29ScrollsToo) {
  ScreenRig rig;
  rig.screen.moveCursor(29, 78);
  rig.screen.printItem("long", false);  // would pass column 80: next row, which scrolls
  EXPECT_EQ(rowText(rig.screen, 29, 1, 4), "long");
  EXPECT_EQ(rig.screen.cursorRow(), 29);
  EXPECT_EQ(rig.screen.cursorColumn(), 5);
}

TEST(ScreenText, Row30NeverScrolls) {
  ScreenRig rig;
  rig.screen.moveCursor(29, 1);
  rig.screen.printItem("keep", false);
  rig.screen.moveCursor(30, 10);
  rig.screen.printItem("end", true);
  EXPECT_EQ(rig.screen.cursorRow(), 30);
  EXPECT_EQ(rig.screen.cursorColumn(), 1);
  rig.screen.printItem("again", true);
  EXPECT_EQ(rowText(rig.screen, 29, 1, 4), "keep");
  EXPECT_EQ(rowText(rig.screen, 30, 1, 5), "again");
  EXPECT_EQ(rowText(rig.screen, 30, 10, 3), "end");
}

TEST(ScreenText, TextGridIs30LinesOf80Characters) {
  ScreenRig rig;
  rig.screen.moveCursor(1, 1);
  rig.screen.printItem("Hello", false);
  rig.screen.moveCursor(30, 76);
  rig.screen.printItem("World", false);
  const std::string grid = rig.screen.textGrid();
  ASSERT_EQ(grid.size(), 30U * 81U);
  for (int r = 0; r < 30; ++r) ASSERT_EQ(grid[static_cast<std::size_t>(r * 81 + 80)], '\n');
  EXPECT_EQ(grid.substr(0, 81), "Hello" + std::string(75, ' ') + "\n");
  EXPECT_EQ(grid.substr(29 * 81), std::string(75, ' ') + "World\n");
  EXPECT_EQ(grid.substr(81, 81), std::string(80, ' ') + "\n");

  std::string blank;
  for (int r = 0; r < 30; ++r) blank += std::string(80, ' ') + "\n";
  rig.screen.setGraphicsMode();
  EXPECT_EQ(rig.screen.textGrid(), blank);
}

TEST(ScreenText, NumbersInTheirPrintForm) {
  ScreenRig rig;
  rig.screen.printInteger(12, false);
  rig.screen.printInteger(-7, false);
  rig.screen.printFloat(0.5F, true);
  rig.screen.printFloat(-1.5F, false);
  EXPECT_EQ(rowText(rig.screen, 1, 1, 11), " 12 -7  .5 ");
  EXPECT_EQ(rowText(rig.screen, 2, 1, 6), "-1.5  ");
  EXPECT_EQ(rig.screen.cursorColumn(), 6);
}

TEST(ScreenText, LineEndsReportProgress) {
  ScreenRig rig;
  rig.screen.printItem("a", false);
  EXPECT_EQ(rig.backend.progressCount(), 0);
  rig.screen.printItem("b", true);
  EXPECT_EQ(rig.backend.progressCount(), 1);
}

}  // namespace
