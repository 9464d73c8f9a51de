// The in-memory backend: keys come from a list given at construction (a key
// script), the bell is reported as a "beep" line on a stream, and frames are
// only counted. It is the platform of the headless program and of the tests;
// a test stands for the user's Esc during an import and a click on the
// window's close button while an import runs with requestCancel and
// requestCloseDuringWork (a key script has neither).
#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>
#include <vector>

#include "screen/backend.h"

class MemoryBackend : public Backend {
 public:
  // `keys`: each one character, or a zero byte and a scan code. `bellOut`
  // receives "beep\n" for each bell, `logOut` "PROGRAM: MESSAGE\n" for each
  // logged message (`program` the name before it); either may be null.
  explicit MemoryBackend(std::vector<std::string> keys, std::ostream* bellOut = nullptr,
                         std::ostream* logOut = nullptr, std::string program = {});

  void present(const Frame& frame) override;
  void progress(FrameSource& frame) override;  // counted; the frame is not made
  std::string takeKey() override;              // the next key of the list; empty once it is used up
  bool waitForKey() override;                  // true while keys remain; false: the input has ended
  void bell() override;
  bool takeCloseRequest() override;   // once for each close come during work
  bool takeCancelRequest() override;  // once for each requestCancel
  void logMessage(std::string_view message) override;

  // An Esc for the next wait on work that may be given up.
  void requestCancel();
  // A close request that comes once the program waits on such work (at its
  // first takeCancelRequest).
  void requestCloseDuringWork();

  std::size_t remainingKeys() const;
  int beepCount() const;
  int presentCount() const;
  int progressCount() const;

 private:
  std::vector<std::string> keys_;
  std::size_t next_ = 0;
  std::ostream* bellOut_;
  std::ostream* logOut_;
  std::string program_;
  int beeps_ = 0;
  int presents_ = 0;
  int progresses_ = 0;
  int cancelRequests_ = 0;
  int closesDuringWork_ = 0;  // requested, not yet come
  int closeRequests_ = 0;     // come
};
