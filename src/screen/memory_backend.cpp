/*
 * Plays a fixed list of keys back through the backend interface and counts the calls it receives
 * instead of showing anything. Keys are handed out in order by an index that stops at the end of
 * the list, at which point waiting reports the end of the input. Close and cancel requests are
 * counters, each used up one at a time.
 */
#include "screen/memory_backend.h"

#include <ostream>
#include <utility>

MemoryBackend::MemoryBackend(std::vector<std::string> keys, std::ostream* bellOut,
                             std::ostream* logOut, std::string program)
    : keys_(std::move(keys)), bellOut_(bellOut), logOut_(logOut), program_(std::move(program)) {}

void MemoryBackend::logMessage(std::string_view message) {
  if (logOut_ != nullptr) *logOut_ << program_ << ": " << message << "\n";
}

void MemoryBackend::present(const Frame& /*frame*/) { ++presents_; }

void MemoryBackend::progress(FrameSource& /*frame*/) { ++progresses_; }

std::string MemoryBackend::takeKey() {
  if (next_ >= keys_.size()) return {};
  return keys_[next_++];
}

bool MemoryBackend::waitForKey() { return next_ < keys_.size(); }

void MemoryBackend::bell() {
  ++beeps_;
  if (bellOut_ != nullptr) *bellOut_ << "beep\n";
}

namespace {

bool takeOne(int& requests) {
  if (requests == 0) return false;
  --requests;
  return true;
}

}  // namespace

bool MemoryBackend::takeCloseRequest() { return takeOne(closeRequests_); }

bool MemoryBackend::takeCancelRequest() {
  // The waiting closes move over here, so a caller that asks for a close before a cancel, as
  // Screen::workMayGoOn does, sees the close only on its next round.
  closeRequests_ += closesDuringWork_;
  closesDuringWork_ = 0;
  return takeOne(cancelRequests_);
}

void MemoryBackend::requestCancel() { ++cancelRequests_; }

void MemoryBackend::requestCloseDuringWork() { ++closesDuringWork_; }

std::size_t MemoryBackend::remainingKeys() const { return keys_.size() - next_; }

int MemoryBackend::beepCount() const { return beeps_; }

int MemoryBackend::presentCount() const { return presents_; }

int MemoryBackend::progressCount() const { return progresses_; }
