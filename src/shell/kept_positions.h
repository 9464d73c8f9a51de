// KeptPositions: a copy of a mesh's positions as the undo history holds it.
// It is made, compared and swapped on all cores, and its memory is first
// touched there (a std::vector sets every element on the calling thread
// before the copy); a copy of as many positions as it holds reuses its memory.
#pragma once

#include <cstddef>
#include <span>

#include "geometry/point3.h"

class KeptPositions {
 public:
  KeptPositions() = default;
  KeptPositions(KeptPositions&& other) noexcept;
  KeptPositions& operator=(KeptPositions&& other) noexcept;
  KeptPositions(const KeptPositions& other);
  KeptPositions& operator=(const KeptPositions& other);
  ~KeptPositions();

  // Makes this a copy of `points` (world coordinates).
  void copyFrom(std::span<const Point3> points);
  // How many of `points` (as many as these) differ from these, bit for bit.
  [[nodiscard]] std::size_t differingCount(std::span<const Point3> points) const;
  // Exchanges these with `points`, of which there must be as many.
  void swapWith(std::span<Point3> points);
  void release();

  [[nodiscard]] std::size_t size() const { return size_; }
  [[nodiscard]] std::size_t bytes() const { return size_ * sizeof(Point3); }
  [[nodiscard]] std::span<const Point3> view() const { return {data_, size_}; }

 private:
  Point3* data_ = nullptr;
  std::size_t size_ = 0;
};
