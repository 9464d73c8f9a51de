#include "screen/memory_backend.h"

#include <ostream>
#include <utility>

MemoryBackend::MemoryBackend(std::vector<std::string> keys, std::ostream* bellOut)
    : keys_(std::move(keys)), bellOut_(bellOut) {}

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

bool MemoryBackend::takeCloseRequest() { return false; }

std::size_t MemoryBackend::remainingKeys() const { return keys_.size() - next_; }

int MemoryBackend::beepCount() const { return beeps_; }

int MemoryBackend::presentCount() const { return presents_; }

int MemoryBackend::progressCount() const { return progresses_; }
