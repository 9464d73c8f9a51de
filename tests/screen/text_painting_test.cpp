// Deferred text painting against immediate painting: two screens given the
// same seeded run of text, number, prompt, cursor, colour, viewport, window,
// line, circle, clear and mode operations must hold the same frame, text grid
// and cursor wherever they are compared, also when the frame is read only
// at the end of a run.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "screen/key_script.h"
#include "screen/memory_backend.h"
#include "screen/screen.h"
#include "support/screen_rows.h"

namespace {

// Keys for the prompts of a run: answers with Backspace edits, each ended by Enter.
std::vector<std::string> answerKeys(std::mt19937& random, int answers) {
  std::string script;
  for (int a = 0; a < answers; ++a) {
    const int length = static_cast<int>(random() % 100);
    for (int k = 0; k < length; ++k) {
      if (random() % 6 == 0) {
        script += "{Backspace}";
      } else {
        script += static_cast<char>('!' + random() % 90);
        if (random() % 10 == 0) script += ' ';
      }
    }
    script += "\r";
  }
  return parseKeyScript(script).keys;
}

std::string randomText(std::mt19937& random) {
  const int length =
      random() % 8 == 0 ? static_cast<int>(random() % 200) : static_cast<int>(random() % 12);
  std::string text;
  for (int k = 0; k < length; ++k) text += static_cast<char>(32 + random() % 224);
  return text;
}

struct PaintingRun {
  std::uint32_t seed;
  int operations;
  int compareEvery;  // 0: the frames are compared at the end of the run only
};

void PrintTo(const PaintingRun& run, std::ostream* out) { *out << "seed " << run.seed; }

class TextPaintingRuns : public testing::TestWithParam<PaintingRun> {};

void expectSameScreens(const Screen& deferred, const Screen& immediate, int step) {
  ASSERT_EQ(std::memcmp(deferred.frame().pixels.data(), immediate.frame().pixels.data(),
                        deferred.frame().pixels.size()),
            0)
      << "frames differ after operation " << step;
  ASSERT_EQ(deferred.textGrid(), immediate.textGrid()) << "after operation " << step;
  ASSERT_EQ(deferred.cursorRow(), immediate.cursorRow()) << "after operation " << step;
  ASSERT_EQ(deferred.cursorColumn(), immediate.cursorColumn()) << "after operation " << step;
}

TEST_P(TextPaintingRuns, DeferredPaintingGivesTheImmediateFrames) {
  const PaintingRun run = GetParam();
  std::mt19937 random(run.seed);
  const std::vector<std::string> keys = answerKeys(random, run.operations / 10 + 10);
  MemoryBackend deferredKeys(keys);
  MemoryBackend immediateKeys(keys);
  Screen deferred(deferredKeys, TextPainting::Deferred);
  Screen immediate(immediateKeys, TextPainting::Immediate);
  deferred.setGraphicsMode();
  immediate.setGraphicsMode();
  std::uniform_real_distribution<double> coordinate(-100.0, 740.0);

  for (int step = 1; step <= run.operations; ++step) {
    const int kind = static_cast<int>(random() % 100);
    const std::string text = randomText(random);
    const bool lineEnd = random() % 3 == 0;
    const int row = 1 + static_cast<int>(random() % 30);
    const int column = 1 + static_cast<int>(random() % 80);
    const int colour = static_cast<int>(random() % 16);
    const double x1 = coordinate(random), y1 = coordinate(random);
    const double x2 = coordinate(random), y2 = coordinate(random);
    const auto number = static_cast<std::int16_t>(random());
    const float value = std::ldexp(static_cast<float>(random() % 100000) - 50000.0F,
                                   static_cast<int>(random() % 40) - 20);
    for (Screen* screen : {&deferred, &immediate}) {
      if (kind < 30) {
        screen->printItem(text, lineEnd);
      } else if (kind < 40) {
        screen->printInteger(number, lineEnd);
      } else if (kind < 45) {
        screen->printFloat(value, lineEnd);
      } else if (kind < 60) {
        screen->moveCursor(row, column);
      } else if (kind < 66) {
        screen->setColour(colour);
      } else if (kind < 76) {
        screen->drawLine(x1, y1, x2, y2);
      } else if (kind < 80) {
        screen->drawCircle(x1, y1, x2 / 4.0);
      } else if (kind < 84) {
        screen->setScreenViewport(static_cast<int>(x1), static_cast<int>(y1) / 2,
                                  static_cast<int>(x2), static_cast<int>(y2) / 2);
      } else if (kind < 86) {
        screen->setScreenViewport(0, 0, 639, 479);
      } else if (kind < 88) {
        screen->setScreenWindow(-1.0F, -1.0F, 1.0F, 1.0F);
      } else if (kind < 92) {
        screen->clearViewport();
      } else if (kind < 97) {
        (void)screen->promptText(text.substr(0, 10));
      } else if (kind < 98) {
        screen->setGraphicsMode();
      } else {
        screen->waitForKey();  // presents the frame
      }
    }
    if (run.compareEvery > 0 && step % run.compareEvery == 0) {
      expectSameScreens(deferred, immediate, step);
      if (testing::Test::HasFatalFailure()) return;
    }
  }
  expectSameScreens(deferred, immediate, run.operations);
}

std::vector<PaintingRun> paintingRuns() {
  std::vector<PaintingRun> runs;
  for (std::uint32_t seed = 1; seed <= 24; ++seed) {
    runs.push_back({seed, 3000, seed % 3 == 0 ? 0 : static_cast<int>(seed % 7) + 1});
  }
  return runs;
}

INSTANTIATE_TEST_SUITE_P(Seeded, TextPaintingRuns, testing::ValuesIn(paintingRuns()),
                         [](const testing::TestParamInfo<PaintingRun>& info) {
                           return "seed" + std::to_string(info.param.seed) +
                                  (info.param.compareEvery == 0 ? "ComparedAtTheEnd"
                                                                : "ComparedOften");
                         });

// A counter written thousands of times at one place, as F and the save write
// it, reaches the frame only when it is read: the backend is told of every
// line end but is never handed a frame it did not ask for.
class FrameCountingBackend final : public Backend {
 public:
  void present(const Frame& /*frame*/) override {}
  void progress(FrameSource& frame) override {
    ++reports;
    if (reports % 1000 == 0) shown.push_back(frame.currentFrame());
  }
  std::string takeKey() override { return {}; }
  bool waitForKey() override { return false; }
  void bell() override {}
  bool takeCloseRequest() override { return false; }
  int reports = 0;
  std::vector<Frame> shown;
};

TEST(TextPainting, ProgressReportsShowTheCounterAsItStands) {
  FrameCountingBackend deferredBackend;
  FrameCountingBackend immediateBackend;
  Screen deferred(deferredBackend, TextPainting::Deferred);
  Screen immediate(immediateBackend, TextPainting::Immediate);
  for (Screen* screen : {&deferred, &immediate}) {
    screen->setGraphicsMode();
    screen->drawLine(0, 0, 639, 479);  // graphics under the counter
    for (int index = 1; index <= 4998; ++index) {
      screen->moveCursor(1, 1);
      screen->printInteger(static_cast<std::int16_t>(index), true);
    }
  }
  ASSERT_EQ(deferredBackend.reports, 4998);
  ASSERT_EQ(deferredBackend.shown.size(), 4U);
  for (std::size_t k = 0; k < deferredBackend.shown.size(); ++k) {
    EXPECT_EQ(deferredBackend.shown[k].pixels, immediateBackend.shown[k].pixels) << "report " << k;
  }
  EXPECT_EQ(deferred.frame().pixels, immediate.frame().pixels);
  EXPECT_EQ(rowText(deferred, 1, 1, 7), " 4998  ");
}

}  // namespace
