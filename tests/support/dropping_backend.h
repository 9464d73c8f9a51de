// An in-memory backend on which files are dropped: each drop becomes
// available once a given number of keys of the script have been taken.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "screen/memory_backend.h"

class DroppingBackend : public MemoryBackend {
 public:
  struct Drop {
    std::size_t afterKeys;  // keys taken before the drop
    std::string path;
  };

  DroppingBackend(std::vector<std::string> keys, std::vector<Drop> drops)
      : MemoryBackend(keys), keyCount_(keys.size()), drops_(std::move(drops)) {}

  std::string takeDroppedFile() override {
    const std::size_t taken = keyCount_ - remainingKeys();
    if (next_ >= drops_.size() || drops_[next_].afterKeys > taken) return {};
    return drops_[next_++].path;
  }

  std::size_t dropsLeft() const { return drops_.size() - next_; }

 private:
  std::size_t keyCount_;
  std::vector<Drop> drops_;
  std::size_t next_ = 0;
};
