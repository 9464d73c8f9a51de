// The line prompt driven by key scripts: echo and editing keys, the answer
// kinds, the "Redo from start" and "Overflow" re-asks with their scrolling,
// and the key, bell and end operations passed to the in-memory backend.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "screen_test_support.h"
#include "support/dropping_backend.h"

namespace {

struct IntegerCase {
  const char* script;
  std::int16_t expected;
  int redos;      // "Redo from start" lines written
  int overflows;  // "Overflow" lines written
};

int countOf(const std::string& grid, const std::string& word) {
  int n = 0;
  for (std::size_t at = grid.find(word); at != std::string::npos; at = grid.find(word, at + 1)) ++n;
  return n;
}

TEST(ScreenPrompt, IntegerAnswers) {
  const IntegerCase cases[] = {
      {"12\r", 12, 0, 0},
      {" 12 \r", 12, 0, 0},  // blanks around the number
      {"1 2\r", 12, 0, 0},   // blanks inside it are skipped
      {"\r", 0, 0, 0},       // empty answer
      {"-32768\r", -32768, 0, 0},
      {"2.5\r", 2, 0, 0},       // halfway to even
      {"12abc\r7\r", 7, 1, 0},  // more than blanks after the number
      {"1,2\r3\r", 3, 1, 0},    // comma
      {"40000\r5\r", 5, 1, 1},  // out of range
      {"x\r40000\r-1\r", -1, 2, 1},
      {"13{Backspace}2\r", 12, 0, 0},
      {"1{Backspace}{Backspace}5\r", 5, 0, 0},  // nothing left to erase
      {"1{Esc}{Tab}{F1}{Up}2\r", 12, 0, 0},     // keys that are not part of an answer
  };
  for (const IntegerCase& c : cases) {
    ScreenRig rig(c.script);
    rig.screen.moveCursor(10, 1);
    EXPECT_EQ(rig.screen.promptInteger("N"), c.expected) << c.script;
    const std::string grid = rig.screen.textGrid();
    EXPECT_EQ(countOf(grid, "Redo from start"), c.redos) << c.script;
    EXPECT_EQ(countOf(grid, "Overflow"), c.overflows) << c.script;
    EXPECT_EQ(rig.backend.remainingKeys(), 0U) << c.script;
  }
}

TEST(ScreenPrompt, EchoesTheAnswerAfterThePromptAndMovesToTheNextRow) {
  ScreenRig rig("12{Backspace}5\r");
  rig.screen.moveCursor(12, 1);
  EXPECT_EQ(rig.screen.promptInteger("Amount"), 15);
  EXPECT_EQ(rowText(rig.screen, 12, 1, 12), "Amount? 15  ");
  EXPECT_EQ(rig.screen.cursorRow(), 13);
  EXPECT_EQ(rig.screen.cursorColumn(), 1);
}

TEST(ScreenPrompt, RedoFromStartOnRow28ScrollsTheScreen) {
  ScreenRig rig("12abc\r7\r");
  rig.screen.moveCursor(1, 62);
  rig.screen.printItem("Panel", false);
  rig.screen.drawLine(0, 100, 10, 100);
  rig.screen.moveCursor(28, 1);
  EXPECT_EQ(rig.screen.promptInteger("Size"), 7);
  // Two scrolls: the "Redo from start" line end and the second answer's Enter.
  EXPECT_EQ(rowText(rig.screen, 26, 1, 11), "Size? 12abc");
  EXPECT_EQ(rowText(rig.screen, 27, 1, 15), "Redo from start");
  EXPECT_EQ(rowText(rig.screen, 28, 1, 7), "Size? 7");
  EXPECT_EQ(rowText(rig.screen, 29, 1, 80), std::string(80, ' '));
  EXPECT_EQ(rig.screen.textCell(1, 62), ' ');  // the panel row scrolled away
  EXPECT_EQ(rig.screen.pixel(5, 100 - 32), 15);
  EXPECT_EQ(rig.screen.pixel(5, 100), 0);
  EXPECT_EQ(rig.screen.cursorRow(), 29);
  EXPECT_EQ(rig.screen.cursorColumn(), 1);
}

TEST(ScreenPrompt, OverflowThenRedoFromStart) {
  ScreenRig rig("40000\r5\r");
  rig.screen.moveCursor(5, 1);
  EXPECT_EQ(rig.screen.promptInteger("N"), 5);
  EXPECT_EQ(rowText(rig.screen, 5, 1, 8), "N? 40000");
  EXPECT_EQ(rowText(rig.screen, 6, 1, 8), "Overflow");
  EXPECT_EQ(rowText(rig.screen, 7, 1, 15), "Redo from start");
  EXPECT_EQ(rowText(rig.screen, 8, 1, 4), "N? 5");
  EXPECT_EQ(rig.screen.cursorRow(), 9);
}

TEST(ScreenPrompt, FloatAnswers) {
  struct Case {
    const char* script;
    float expected;
    int redos;
  };
  const Case cases[] = {
      {"1.5\r", 1.5F, 0}, {"-.25\r", -0.25F, 0},  {"1e3 \r", 1000.0F, 0}, {"\r", 0.0F, 0},
      {"0.1\r", 0.1F, 0}, {"1e39\r2\r", 2.0F, 1}, {"1.5x\r3\r", 3.0F, 1}, {"1,5\r4\r", 4.0F, 1},
  };
  for (const Case& c : cases) {
    ScreenRig rig(c.script);
    EXPECT_EQ(rig.screen.promptFloat("F"), c.expected) << c.script;
    EXPECT_EQ(countOf(rig.screen.textGrid(), "Redo from start"), c.redos) << c.script;
  }
  ScreenRig overflow("1e39\r2\r");
  overflow.screen.promptFloat("F");
  EXPECT_EQ(countOf(overflow.screen.textGrid(), "Overflow"), 1);
}

TEST(ScreenPrompt, TextAnswers) {
  struct Case {
    const char* script;
    const char* expected;
    int redos;
  };
  const Case cases[] = {
      {"  hello world  \r", "hello world", 0},
      {"\r", "", 0},
      {"X\r", "X", 0},
      {"\"a,b\" \r", "a,b", 0},  // a comma inside double quotes
      {"\" padded \"\r", " padded ", 0},
      {"a,b\rok\r", "ok", 1},
      {"mesh.raw{Backspace}{Backspace}{Backspace}txt\r", "mesh.txt", 0},
  };
  for (const Case& c : cases) {
    ScreenRig rig(c.script);
    EXPECT_EQ(rig.screen.promptText("Name"), c.expected) << c.script;
    EXPECT_EQ(countOf(rig.screen.textGrid(), "Redo from start"), c.redos) << c.script;
  }
}

// A key past the cap is not taken, and the bell says so: a long path typed at
// the save prompt is not cut to another name without a sign.
TEST(ScreenPrompt, AnswerIsCappedAt255CharactersAndEachKeyPastItRings) {
  ScreenRig rig(std::string(300, 'x') + "{Backspace}y\r");
  rig.screen.moveCursor(2, 1);
  EXPECT_EQ(rig.screen.promptText("T"), std::string(254, 'x') + "y");
  EXPECT_EQ(rig.backend.beepCount(), 45);
}

TEST(ScreenPrompt, BackspaceGoesBackAcrossAWrappedRow) {
  ScreenRig rig("abcde{Backspace}{Backspace}{Backspace}Z\r");
  rig.screen.moveCursor(10, 75);
  // "P? " fills columns 75 to 77, so "abc" ends the row and "de" wraps.
  EXPECT_EQ(rig.screen.promptText("P"), "abZ");
  EXPECT_EQ(rowText(rig.screen, 10, 75, 6), "P? abZ");
  EXPECT_EQ(rowText(rig.screen, 11, 1, 2), "  ");
  for (int y = 160; y < 192; ++y) {  // the erased cells are blank pixels too
    for (int x = 0; x < 16; ++x) ASSERT_EQ(rig.screen.pixel(x, y), 0);
  }
}

TEST(ScreenPrompt, WaitsPresentTheFrameAndEndedInputStopsThePrompt) {
  ScreenRig rig("12");
  EXPECT_THROW(rig.screen.promptInteger("N"), InputEnded);
  EXPECT_GE(rig.backend.presentCount(), 3);
}

TEST(ScreenKeys, PollWaitBeepAndEnd) {
  std::ostringstream bells;
  MemoryBackend backend(parseKeyScript("a{F12}").keys, &bells);
  Screen screen(backend);
  screen.setGraphicsMode();
  EXPECT_EQ(backend.remainingKeys(), 2U);
  screen.waitForKey();  // a key waits: returns at once
  EXPECT_EQ(backend.presentCount(), 1);
  EXPECT_EQ(screen.pollKey(), "a");
  EXPECT_EQ(screen.pollKey(), std::string("\0\x86", 2));
  EXPECT_EQ(screen.pollKey(), "");
  EXPECT_THROW(screen.waitForKey(), InputEnded);
  EXPECT_FALSE(screen.takeCloseRequest());

  screen.beep();
  screen.beep();
  EXPECT_EQ(bells.str(), "beep\nbeep\n");
  EXPECT_EQ(backend.beepCount(), 2);

  EXPECT_FALSE(screen.programEnded());
  screen.endProgram();
  EXPECT_TRUE(screen.programEnded());
}

}  // namespace

// A file dropped while a prompt waits is not taken, then or later; one
// dropped after the answer waits for the command loop.
TEST(ScreenPrompt, FilesDroppedDuringAPromptAreIgnored) {
  DroppingBackend backend(parseKeyScript("ab\rc").keys,
                          {{0, "before.raw"}, {1, "during.raw"}, {3, "after.raw"}});
  Screen screen(backend);
  screen.setGraphicsMode();
  EXPECT_EQ(screen.promptText("Name"), "ab");
  EXPECT_EQ(screen.takeDroppedFile(), "after.raw");
  EXPECT_EQ(screen.takeDroppedFile(), "");
  EXPECT_EQ(backend.dropsLeft(), 0U);
  EXPECT_EQ(screen.pollKey(), "c");
}
