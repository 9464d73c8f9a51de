// What a platform must supply to the screen services: present a frame,
// deliver keys, wait for a key without spinning, sound the bell, and report a
// request to close, a request to give up work (Esc during an import) and a
// file dropped on the window, hear whether the work is unsaved, and keep a
// log of messages. The in-memory backend
// (key scripts, PNG), the window backend and the web page backend implement
// this and nothing more.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// The 640 x 480 screen as palette indices 0 to 15, row-major, top row first.
struct Frame {
  static constexpr int width = 640;
  static constexpr int height = 480;
  std::array<std::uint8_t, width * height> pixels{};
};

// The frame as it stands, brought up to date when asked for. Progress reports
// hand one over, so that a backend pays for a frame only when it shows one.
class FrameSource {
 public:
  virtual const Frame& currentFrame() = 0;

 protected:
  ~FrameSource() = default;
};

class Backend {
 public:
  virtual ~Backend() = default;

  // Shows the frame; called whenever the program is about to wait for input.
  virtual void present(const Frame& frame) = 0;

  // Called during long work each time the frame changed (a progress counter);
  // a window may show it (frame.currentFrame()), at most about 60 times a
  // second, and pump its events.
  virtual void progress(FrameSource& frame) = 0;

  // The next waiting key press, at once: empty when none waits; otherwise one
  // character, or a zero byte followed by the PC scan code for an extended key.
  virtual std::string takeKey() = 0;

  // Blocks (without spinning) until a key waits, a close is requested or a
  // dropped file waits.
  // Returns false when no key will ever come again (the input has ended).
  virtual bool waitForKey() = 0;

  // The console bell.
  virtual void bell() = 0;

  // True once for each request to close the program (a window's close button).
  virtual bool takeCloseRequest() = 0;

  // True once for each Esc pressed while the program waits on work the user
  // may give up (an import): that Esc is no key. Called only during such a
  // wait, after progress. A platform where work cannot be given up keeps this one.
  virtual bool takeCancelRequest() { return false; }

  // A message of the prompt line in full (the prompt line shows at most 60
  // columns of it) for the program's log: the window and the headless
  // program write it on standard error. A platform without a log keeps this one.
  virtual void logMessage(std::string_view /*message*/) {}

  // Whether the work differs from what was last saved, after each command (a
  // page warns before its tab closes). A platform that does not ask keeps this one.
  virtual void unsavedWork(bool /*unsaved*/) {}

  // Told when the prompt line starts (true) and stops (false) reading an
  // answer: a page keeps Tab while an answer is typed and leaves it to the
  // browser otherwise. A platform that does not ask keeps this one.
  virtual void answerOpen(bool /*open*/) {}

  // The path of a file dropped on the window, once for each drop, oldest
  // first; empty when none waits. A platform without drops keeps this one.
  virtual std::string takeDroppedFile() { return {}; }
};
