// The characters of a string as a RAW character source, for tests and fuzz
// targets: a copy is kept and handed out in pieces of at most `chunkSize`
// (small pieces let tests cross every piece boundary).
#pragma once

#include <cassert>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "meshio/raw_format.h"

class StringSource final : public CharSource {
 public:
  explicit StringSource(std::string text, std::size_t chunkSize = 65536)
      : text_(std::move(text)), chunkSize_(chunkSize) {
    assert(chunkSize > 0 && "a string source hands out pieces of at least one character");
  }
  std::string_view readChunk() override {
    const std::string_view piece = std::string_view(text_).substr(position_, chunkSize_);
    position_ += piece.size();
    return piece;
  }
  std::size_t sizeHint() const override { return text_.size(); }

 private:
  std::string text_;
  std::size_t chunkSize_;
  std::size_t position_ = 0;
};
