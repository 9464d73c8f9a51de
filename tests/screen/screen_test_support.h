// Shared helpers of the screen tests: a screen on an in-memory backend, and
// counting and listing of lit pixels (row text comes from support/screen_rows.h).
#pragma once

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "screen/key_script.h"
#include "screen/memory_backend.h"
#include "screen/screen.h"
#include "support/screen_rows.h"

// A screen in graphics mode on an in-memory backend fed from a key script.
struct ScreenRig {
  explicit ScreenRig(std::string_view script = "")
      : backend(parseKeyScript(script).keys), screen(backend) {
    screen.setGraphicsMode();
  }
  MemoryBackend backend;
  Screen screen;
};

using PixelSet = std::set<std::pair<int, int>>;  // (x, y) screen pixels

// Every pixel that is not colour 0.
inline PixelSet litPixels(const Screen& screen) {
  PixelSet lit;
  for (int y = 0; y < Screen::height; ++y) {
    for (int x = 0; x < Screen::width; ++x) {
      if (screen.pixel(x, y) != 0) lit.insert({x, y});
    }
  }
  return lit;
}
