/*
 * Owns one block of positions, allocated without setting its elements, so that the piecewise copy
 * is the first to write to it. Copying, comparing and swapping all run through forEachVertexPiece,
 * whose callback handles one range and returns a count. data_ is null exactly when size_ is 0, and
 * release() restores that state.
 */
#include "shell/kept_positions.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <memory>
#include <type_traits>
#include <utility>

#include "geometry/vertex_pieces.h"
#include "system/huge_pages.h"

static_assert(std::is_trivially_copyable_v<Point3> && std::is_aggregate_v<Point3>,
              "positions are copied as bytes into fresh memory");

// The source is left empty, so its destructor has no block to free.
KeptPositions::KeptPositions(KeptPositions&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

KeptPositions& KeptPositions::operator=(KeptPositions&& other) noexcept {
  // Without this test a self-move would release the block and then take over a null pointer.
  if (this != &other) {
    release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

KeptPositions::KeptPositions(const KeptPositions& other) { copyFrom(other.view()); }

KeptPositions& KeptPositions::operator=(const KeptPositions& other) {
  if (this != &other) copyFrom(other.view());
  return *this;
}

KeptPositions::~KeptPositions() { release(); }

void KeptPositions::copyFrom(std::span<const Point3> points) {
  const bool fresh = points.size() != size_;
  if (fresh) {
    // The old block goes before the new one is requested, so the two are not held together. size_
    // is set only after the allocation, so a throw there leaves the object empty.
    release();
    if (points.empty()) return;
    data_ = std::allocator<Point3>().allocate(points.size());
    size_ = points.size();
    adviseHugePages(data_, bytes());
  }
  forEachVertexPiece(size_, [&](std::size_t first, std::size_t count) {
    // Point3 is a trivially copyable record: a fresh block takes its objects from the copy.
    std::memcpy(static_cast<void*>(data_ + first), points.data() + first, count * sizeof(Point3));
    return std::size_t{0};
  });
}

std::size_t KeptPositions::differingCount(std::span<const Point3> points) const {
  assert(points.size() == size_ && "compared with as many positions");
  return forEachVertexPiece(size_, [&](std::size_t first, std::size_t count) {
    std::size_t differing = 0;
    for (std::size_t i = first; i < first + count; ++i) {
      // Compares bytes, so 0.0 and -0.0 differ while a NaN equals one of the same bits. A point
      // counts once, however many of its axes differ.
      differing += std::memcmp(data_ + i, points.data() + i, sizeof(Point3)) == 0 ? 0U : 1U;
    }
    return differing;
  });
}

void KeptPositions::swapWith(std::span<Point3> points) {
  assert(points.size() == size_ && "a step that moves the vertices keeps as many as the mesh has");
  forEachVertexPiece(size_, [&](std::size_t first, std::size_t count) {
    // Exchanged in place without a second block; a second call with the same points puts both
    // sides back.
    std::swap_ranges(data_ + first, data_ + first + count, points.data() + first);
    return std::size_t{0};
  });
}

void KeptPositions::release() {
  // deallocate needs the count that was allocated, so size_ is cleared only afterwards.
  if (data_ != nullptr) std::allocator<Point3>().deallocate(data_, size_);
  data_ = nullptr;
  size_ = 0;
}
