// Tests of the zoom commands, driven by typed answers on an in-memory screen:
// the new world limits, the rewritten world-limit lines of the panel, the
// prompt, the refused answer 0, the applied window and deep zooms that must
// never leave an infinite or zero-width window.
#include "shell/zoom_commands.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "screen/memory_backend.h"
#include "screen/screen.h"
#include "session_keys.h"
#include "shell/modeller_state.h"
#include "support/screen_rows.h"
#include "view/view.h"

namespace {

// The keys that type each of `answers` and Enter.
std::vector<std::string> typedAnswers(const std::vector<std::string>& answers) {
  std::string script;
  for (const std::string& text : answers) script += answer(text);
  return keyPresses(script);
}

// The start-up window -1..1 on the 480 x 480 drawing area, applied.
ModellerState startState(Screen& screen) {
  ModellerState state{};
  View& view = state.view;
  setWorldLimits(view, -1.0F, -1.0F, 1.0F, 1.0F);
  setViewAngles(view, 0.4F, 0.4F, 0.0F);
  setViewport(view, 0, 0, 479, 479);
  screen.setGraphicsMode();
  applyView(view, screen);
  return state;
}

// The i command when `in`, else the o command.
void zoom(bool in, ModellerState& state, Screen& screen) {
  if (in) {
    zoomIn(state, screen);
  } else {
    zoomOut(state, screen);
  }
}

std::string trimmedRight(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

struct ZoomCase {
  const char* name;
  bool in;
  std::string answer;
  float hmin, vmin, hmax, vmax;
  const char* rows[4];  // panel rows 15 to 18 from column 62, trailing blanks dropped
};

TEST(Zoom, OneZoomFromTheStartWindow) {
  const ZoomCase cases[] = {
      {"in, empty answer",
       true,
       "",
       -0.5F,
       -0.5F,
       0.5F,
       0.5F,
       {"Hmin -.5", "Vmin -.5", "Hmax  .5", "Vmax  .5"}},
      {"in, blanks only",
       true,
       "   ",
       -0.5F,
       -0.5F,
       0.5F,
       0.5F,
       {"Hmin -.5", "Vmin -.5", "Hmax  .5", "Vmax  .5"}},
      {"out 4", false, "4", -4.0F, -4.0F, 4.0F, 4.0F, {"Hmin -4", "Vmin -4", "Hmax  4", "Vmax  4"}},
      {"out, empty answer",
       false,
       "",
       -2.0F,
       -2.0F,
       2.0F,
       2.0F,
       {"Hmin -2", "Vmin -2", "Hmax  2", "Vmax  2"}},
      {"in -1", true, "-1", 1.0F, 1.0F, -1.0F, -1.0F, {"Hmin  1", "Vmin  1", "Hmax -1", "Vmax -1"}},
      {"in 0.5 widens",
       true,
       "0.5",
       -2.0F,
       -2.0F,
       2.0F,
       2.0F,
       {"Hmin -2", "Vmin -2", "Hmax  2", "Vmax  2"}},
      {"out 0.5 narrows",
       false,
       ".5",
       -0.5F,
       -0.5F,
       0.5F,
       0.5F,
       {"Hmin -.5", "Vmin -.5", "Hmax  .5", "Vmax  .5"}},
      {"in 3",
       true,
       "3",
       static_cast<float>(-1.0 / 3.0),
       static_cast<float>(-1.0 / 3.0),
       static_cast<float>(1.0 / 3.0),
       static_cast<float>(1.0 / 3.0),
       {"Hmin -.3333333", "Vmin -.3333333", "Hmax  .3333333", "Vmax  .3333333"}},
      // Zoom in so far that the limits underflow to zero: refused, the old limits are reprinted.
      {"in 1e300",
       true,
       "1e300",
       -1.0F,
       -1.0F,
       1.0F,
       1.0F,
       {"Hmin -1", "Vmin -1", "Hmax  1", "Vmax  1"}},
      // Zoom out beyond the float range: refused likewise.
      {"out 1e39",
       false,
       "1e39",
       -1.0F,
       -1.0F,
       1.0F,
       1.0F,
       {"Hmin -1", "Vmin -1", "Hmax  1", "Vmax  1"}},
  };
  for (const ZoomCase& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryBackend backend(typedAnswers({c.answer}));
    Screen screen(backend);
    ModellerState state = startState(screen);
    zoom(c.in, state, screen);
    const View& view = state.view;
    EXPECT_EQ(view.Hmin, c.hmin);
    EXPECT_EQ(view.Vmin, c.vmin);
    EXPECT_EQ(view.Hmax, c.hmax);
    EXPECT_EQ(view.Vmax, c.vmax);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(trimmedRight(rowText(screen, 15 + i, 62)), c.rows[i]);
    }
    // Both commands ask with the same prompt on row 28.
    EXPECT_EQ(trimmedRight(rowText(screen, 28)),
              trimmedRight("Enter ZoomIn factor [2]? " + c.answer))
        << "answer " << c.answer;
    EXPECT_EQ(backend.remainingKeys(), 0U);
  }
}

TEST(Zoom, AnswerReadingAsZeroChangesAndPrintsNothing) {
  for (const std::string answer : {"0", "abc", "-0", "0e5"}) {
    for (bool in : {true, false}) {
      SCOPED_TRACE(answer + (in ? " in" : " out"));
      MemoryBackend backend(typedAnswers({answer}));
      Screen screen(backend);
      ModellerState state = startState(screen);
      zoom(in, state, screen);
      EXPECT_EQ(state.view.Hmin, -1.0F);
      EXPECT_EQ(state.view.Vmin, -1.0F);
      EXPECT_EQ(state.view.Hmax, 1.0F);
      EXPECT_EQ(state.view.Vmax, 1.0F);
      for (int row = 1; row <= 27; ++row) {
        EXPECT_EQ(trimmedRight(rowText(screen, row)), "") << "row " << row;
      }
      // The window on the screen is unchanged: (0.75, -0.75) draws where -1..1 puts it.
      screen.setColour(9);
      screen.drawLine(0.75, -0.75, 0.75, -0.75);
      const int x = static_cast<int>(std::lround(1.75 * 239.5));
      const int y = static_cast<int>(std::lround(1.75 * 239.5));
      int found = 0;
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) found += screen.pixel(x + dx, y + dy) == 9 ? 1 : 0;
      }
      EXPECT_EQ(found, 1);
    }
  }
}

// The changed window reaches the screen: after zooming in by 2 the point (0.45, 0)
// lies near the right edge of the drawing area.
TEST(Zoom, AppliesTheNewWindow) {
  MemoryBackend backend(typedAnswers({""}));
  Screen screen(backend);
  ModellerState state = startState(screen);
  zoomIn(state, screen);
  screen.setColour(12);
  screen.drawLine(0.45, 0.0, 0.45, 0.0);
  const int x = static_cast<int>(std::lround(0.95 * 479.0));
  int found = 0;
  for (int y = 238; y <= 241; ++y) {
    for (int dx = -1; dx <= 1; ++dx) found += screen.pixel(x + dx, y) == 12 ? 1 : 0;
  }
  EXPECT_EQ(found, 1);
}

TEST(Zoom, InThenOutWithTheSameFactorGivesTheOldLimits) {
  for (const std::string factor : {"3", "7", "0.3", "-1.7", "1e-20", "123456"}) {
    SCOPED_TRACE(factor);
    MemoryBackend backend(typedAnswers({factor, factor}));
    Screen screen(backend);
    ModellerState state = startState(screen);
    zoomIn(state, screen);
    zoomOut(state, screen);
    EXPECT_FLOAT_EQ(state.view.Hmin, -1.0F);
    EXPECT_FLOAT_EQ(state.view.Vmin, -1.0F);
    EXPECT_FLOAT_EQ(state.view.Hmax, 1.0F);
    EXPECT_FLOAT_EQ(state.view.Vmax, 1.0F);
  }
}

// Repeated deep zooms: a window with an infinite, undefined or zero-width edge is
// refused, so the stored window stays finite and of nonzero size throughout.
TEST(Zoom, DeepZoomsNeverStoreAnUnusableWindow) {
  const std::vector<std::string> factors = {"1e30", "1e-30", "1e20", "2", "-3", "1e999", "1e-999"};
  std::mt19937 random(4242);
  std::uniform_int_distribution<std::size_t> pick(0, factors.size() - 1);
  std::vector<std::string> answers;
  std::vector<bool> in;
  for (int i = 0; i < 80; ++i) {
    answers.push_back(factors[pick(random)]);
    in.push_back(random() % 2 == 0);
  }
  MemoryBackend backend(typedAnswers(answers));
  Screen screen(backend);
  ModellerState state = startState(screen);
  View previous = state.view;
  for (std::size_t i = 0; i < answers.size(); ++i) {
    SCOPED_TRACE(testing::Message() << i << (in[i] ? " in " : " out ") << answers[i]);
    zoom(in[i], state, screen);
    const View& view = state.view;
    for (float limit : {view.Hmin, view.Vmin, view.Hmax, view.Vmax}) {
      ASSERT_TRUE(std::isfinite(limit));
    }
    ASSERT_NE(view.Hmax, view.Hmin);
    ASSERT_NE(view.Vmax, view.Vmin);
    // The window stays symmetric about the origin.
    ASSERT_EQ(view.Hmin, -view.Hmax);
    ASSERT_EQ(view.Vmin, -view.Vmax);
    // Either scaled by the factor or kept as it was.
    const double f = std::strtod(answers[i].c_str(), nullptr);
    const float expected =
        static_cast<float>(in[i] ? double{previous.Hmax} / f : double{previous.Hmax} * f);
    const bool usable = std::isfinite(expected) && expected != 0.0F;
    ASSERT_EQ(view.Hmax, usable ? expected : previous.Hmax);
    previous = view;
  }
}

}  // namespace
