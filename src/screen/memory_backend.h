// The in-memory backend: keys come from a list given at construction (a key
// script), the bell is reported as a "beep" line on a stream, and frames are
// only counted. It is the platform of the headless program and of the tests.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>
#include <vector>

#include "screen/backend.h"

class MemoryBackend : public Backend {
 public:
  // `keys`: each one character, or a zero byte and a scan code. `bellOut`
  // receives "beep\n" for each bell; may be null.
  explicit MemoryBackend(std::vector<std::string> keys, std::ostream* bellOut = nullptr);

  void present(const Frame& frame) override;
  void progress(FrameSource& frame) override;  // counted; the frame is not made
  std::string takeKey() override;              // the next key of the list; empty once it is used up
  bool waitForKey() override;                  // true while keys remain; false: the input has ended
  void bell() override;
  bool takeCloseRequest() override;  // never: there is no window to close

  std::size_t remainingKeys() const;
  int beepCount() const;
  int presentCount() const;
  int progressCount() const;

 private:
  std::vector<std::string> keys_;
  std::size_t next_ = 0;
  std::ostream* bellOut_;
  int beeps_ = 0;
  int presents_ = 0;
  int progresses_ = 0;
};
