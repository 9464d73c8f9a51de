// Test support for whole sessions: runs the modeller on the in-memory backend
// from a key script (built with the command builders of session_keys.h) in a
// fresh temporary folder, and gives access to the state, the screen, the beeps
// and the files the session wrote.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "screen/key_script.h"
#include "screen/memory_backend.h"
#include "screen/screen.h"
#include "session_keys.h"
#include "shell/modeller_program.h"
#include "shell/modeller_state.h"
#include "support/point_checks.h"
#include "support/scratch_folder.h"
#include "support/screen_rows.h"

// One session of the modeller, run to the end of its keys or to its quit.
struct Session {
  std::ostringstream beeps;
  std::unique_ptr<MemoryBackend> backend;
  std::unique_ptr<Screen> screen;
  ModellerState state = createModellerState();
  bool inputEnded = false;

  explicit Session(const std::string& script) : Session(script, [](MemoryBackend&) {}) {}
  // `startFile`: opened before the first key, as ffd-modeler opens the file it is given.
  Session(const std::string& script, const std::string& startFile)
      : Session(
            script, [](MemoryBackend&) {}, startFile) {}
  // `before` readies the backend first (requestCancel, requestCloseDuringWork).
  template <class Prepare>
  Session(const std::string& script, Prepare before, const std::string& startFile = "") {
    KeyScript keys = parseKeyScript(script);
    EXPECT_EQ(keys.error, "") << "the session's key script";
    backend = std::make_unique<MemoryBackend>(std::move(keys.keys), &beeps);
    before(*backend);
    screen = std::make_unique<Screen>(*backend);
    inputEnded = runModeller(state, *screen, startFile) == RunEnd::InputEnded;
  }

  int beepCount() const {
    const std::string text = beeps.str();
    int count = 0;
    for (std::size_t at = text.find("beep\n"); at != std::string::npos;
         at = text.find("beep\n", at + 1)) {
      ++count;
    }
    return count;
  }
  // The text of `row` from `column` on, as the grid shows it (80-column rows).
  std::string text(int row, int column = 1, int length = -1) const {
    return rowText(*screen, row, column, length);
  }
  // Number of pixels of `colour` in the drawing area (x 0..479).
  int drawingPixels(int colour) const {
    int count = 0;
    for (int y = 0; y < 480; ++y) {
      for (int x = 0; x < 480; ++x) count += screen->pixel(x, y) == colour ? 1 : 0;
    }
    return count;
  }
};
