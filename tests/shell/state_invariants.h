// What must hold of the modeller's state and screen at every moment the
// program waits for a key, whatever was typed or loaded before: selections and
// styles in range, a known edit mode, a mesh whose triangles name its
// vertices, finite coordinates, a proxy of at most 1666 triangles (the whole
// mesh when it has no more), finite grid and window, and a screen inside its
// bounds. Shared
// by the random-session property test and the session fuzz target; no test
// framework here, a broken invariant is returned as a sentence.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "screen/backend.h"
#include "screen/memory_backend.h"
#include "screen/screen.h"
#include "shell/modeller_program.h"
#include "shell/modeller_state.h"

// The checks run at every key: in a fuzz build they are kept
// out of the coverage that guides the fuzzer, which they would only slow.
#if defined(__clang__)
#define FFD_NOT_COVERED __attribute__((no_sanitize("coverage")))
#else
#define FFD_NOT_COVERED
#endif

namespace invariants_detail {

inline bool inSelectionRange(int value) { return value >= 0 && value <= 3; }

}  // namespace invariants_detail

// "" when every invariant of `state` holds, else the first one broken.
FFD_NOT_COVERED inline std::string stateInvariantFailure(const ModellerState& state) {
  using invariants_detail::inSelectionRange;
  if (!inSelectionRange(state.selectedPatch)) return "selectedPatch outside 0..3";
  if (!inSelectionRange(state.selectedCol)) return "selectedCol outside 0..3";
  if (!inSelectionRange(state.selectedRow)) return "selectedRow outside 0..3";
  if (!inSelectionRange(state.gridStyle)) return "gridStyle outside 0..3";
  switch (state.editMode) {
    case EditMode::None:
    case EditMode::Node:
    case EditMode::Patch:
    case EditMode::Object:
      break;
    default:
      return "editMode is none of its four values";
  }
  if (state.meshFileName.empty()) return "meshFileName is empty";
  if (!isFinitePoint(state.meshCentre)) return "meshCentre is not finite";
  const MeshRecord& mesh = state.mesh;
  const std::vector<Point3>& positions = mesh.geometry.positions;
  if (mesh.geometry.triangles.size() % 3 != 0) return "the triangles are not index triples";
  for (std::size_t n = 0; n < mesh.geometry.triangles.size(); ++n) {
    if (mesh.geometry.triangles[n] >= positions.size()) return "a triangle names no vertex";
  }
  for (std::size_t n = 0; n < positions.size(); ++n) {
    if (!isFinitePoint(positions[n])) return "vertex " + std::to_string(n) + " is not finite";
  }
  if (mesh.proxy.corners.size() % 3 != 0 || mesh.proxy.triangleCount() > 1666) {
    return "the proxy is not at most 1666 triangles";
  }
  if (mesh.geometry.triangles.size() <= 3 * 1666 && mesh.proxy.corners != mesh.geometry.triangles) {
    return "a mesh of at most 1666 triangles is not drawn whole";
  }
  for (std::size_t k = 0; k < mesh.proxy.corners.size(); ++k) {
    if (mesh.proxy.corners[k] >= positions.size()) {
      return "proxy corner " + std::to_string(k) + " names no vertex";
    }
  }
  if (mesh.counting == MeshCounting::EachElement && positions.size() > 4998) {
    return "a mesh of more than 4998 vertices counts element by element";
  }
  for (int patch = 0; patch <= 3; ++patch) {
    for (int row = 0; row <= 3; ++row) {
      for (int col = 0; col <= 3; ++col) {
        if (!isFinitePoint(node(state.grid, col, row, patch))) {
          return "grid node (" + std::to_string(col) + ", " + std::to_string(row) + ", " +
                 std::to_string(patch) + ") is not finite";
        }
      }
    }
  }
  if (!isFinitePoint(state.grid.gridScale)) return "gridScale is not finite";
  if (!isFinitePoint(state.grid.frozenGridScale)) return "frozenGridScale is not finite";
  const View& view = state.view;
  if (!std::isfinite(view.Hmin) || !std::isfinite(view.Vmin) || !std::isfinite(view.Hmax) ||
      !std::isfinite(view.Vmax)) {
    return "world window is not finite";
  }
  if (view.Hmin == view.Hmax || view.Vmin == view.Vmax) return "world window has zero width";
  return "";
}

// "" when the frame holds palette indices only, the text grid is 30 rows of
// 80 characters and the cursor lies inside the grid; else the first fault.
FFD_NOT_COVERED inline std::string screenInvariantFailure(const Screen& screen) {
  // Every pixel byte below 16: no high nibble anywhere (eight pixels a step).
  const auto& pixels = screen.frame().pixels;
  std::uint64_t highBits = 0;
  for (std::size_t at = 0; at < pixels.size(); at += sizeof highBits) {
    std::uint64_t eight = 0;
    std::memcpy(&eight, pixels.data() + at, sizeof eight);
    highBits |= eight;
  }
  if ((highBits & 0xF0F0F0F0F0F0F0F0ULL) != 0) return "a pixel holds a colour outside 0..15";
  const std::string grid = screen.textGrid();
  if (grid.size() != 30 * 81) return "text grid is not 30 rows of 80 characters";
  for (std::size_t row = 0; row < 30; ++row) {
    if (grid[row * 81 + 80] != '\n') return "text grid row does not end after 80 characters";
  }
  if (screen.cursorRow() < 1 || screen.cursorRow() > 30) return "cursor row outside 1..30";
  if (screen.cursorColumn() < 1 || screen.cursorColumn() > 81) {
    return "cursor column outside 1..81";
  }
  return "";
}

// When the screen's invariants are checked: with the state's at every key, or
// only at the end of the session (a scan of the whole frame at every key
// would be most of a fuzz run's time; a fault in the frame stays there).
enum class ScreenChecks { EveryKey, AtEnd };

// A Backend around another one that checks the invariants of the state (and
// of the screen) each time the program asks for a key, that is after every
// command and at every prompt. The first fault is kept with the number of keys
// taken before it; later keys are still passed on.
class InvariantCheckingBackend final : public Backend {
 public:
  InvariantCheckingBackend(Backend& inner, const ModellerState& state,
                           ScreenChecks screenChecks = ScreenChecks::EveryKey)
      : inner_(inner), state_(state), screenChecks_(screenChecks) {}

  // The screen is made after the backend; it is checked once it is given.
  void watchScreen(const Screen& screen) { screen_ = &screen; }

  void present(const Frame& frame) override { inner_.present(frame); }
  void progress(FrameSource& frame) override { inner_.progress(frame); }
  std::string takeKey() override {
    check(screenChecks_ == ScreenChecks::EveryKey);
    std::string key = inner_.takeKey();
    if (!key.empty()) ++keysTaken_;
    return key;
  }
  bool waitForKey() override { return inner_.waitForKey(); }
  void bell() override { inner_.bell(); }
  bool takeCloseRequest() override { return inner_.takeCloseRequest(); }

  // Checks now (also usable once the session has ended); the screen too
  // when `withScreen`.
  void check(bool withScreen = true) {
    ++checks_;
    if (!failure_.empty()) return;
    std::string fault = stateInvariantFailure(state_);
    if (fault.empty() && withScreen && screen_ != nullptr) fault = screenInvariantFailure(*screen_);
    if (!fault.empty()) failure_ = "after key " + std::to_string(keysTaken_) + ": " + fault;
  }
  const std::string& failure() const { return failure_; }
  long checks() const { return checks_; }
  long keysTaken() const { return keysTaken_; }

 private:
  Backend& inner_;
  const ModellerState& state_;
  ScreenChecks screenChecks_;
  const Screen* screen_ = nullptr;
  std::string failure_;
  long checks_ = 0;
  long keysTaken_ = 0;
};

// One whole session on `keys`, checked at every key (the screen as
// `screenChecks` says) and once more, screen and all, at its end.
struct CheckedSession {
  std::string failure;  // the first broken invariant
  bool ended = false;   // the quit was confirmed
  long keysTaken = 0;
  long checks = 0;
};

inline CheckedSession runCheckedSession(ModellerState& state, std::vector<std::string> keys,
                                        ScreenChecks screenChecks = ScreenChecks::EveryKey) {
  MemoryBackend memory(std::move(keys));
  InvariantCheckingBackend backend(memory, state, screenChecks);
  Screen screen(backend);
  backend.watchScreen(screen);
  CheckedSession session;
  runModeller(state, screen);  // to the quit, or where it stands when the keys run out
  backend.check();
  if (session.failure.empty()) session.failure = backend.failure();
  session.ended = screen.programEnded();
  session.keysTaken = backend.keysTaken();
  session.checks = backend.checks();
  return session;
}
