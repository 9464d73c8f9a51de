// Arrays of millions of elements that are filled on all cores. A fresh array
// of some tens of megabytes costs a page fault every 4 KB the first time it is
// written; a std::vector takes them one by one on the calling thread when it
// sets its elements (some 0.5 ms a megabyte, more than the work done on
// them), whereas a BigArray leaves its elements unset and is filled in pieces
// (geometry/vertex_pieces.h), so that the faults are taken on every core.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "geometry/vertex_pieces.h"

// An allocator whose default construction leaves an element unset.
template <class T>
struct UnsetAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = UnsetAllocator<U>;
  };
  UnsetAllocator() = default;
  template <class U>
  explicit UnsetAllocator(const UnsetAllocator<U>& /*other*/) noexcept {}
  template <class U>
  void construct(U* place) noexcept {
    ::new (static_cast<void*>(place)) U;
  }
  template <class U, class... Arguments>
  void construct(U* place, Arguments&&... arguments) {
    ::new (static_cast<void*>(place)) U(std::forward<Arguments>(arguments)...);
  }
};

template <class T>
using BigArray = std::vector<T, UnsetAllocator<T>>;

// An array of `size` copies of `value`, filled in pieces on the cores.
template <class T>
BigArray<T> filledBigArray(std::size_t size, const T& value) {
  BigArray<T> array;
  array.resize(size);
  forEachVertexPiece(size, [&](std::size_t first, std::size_t count) {
    std::fill_n(array.data() + first, count, value);
    return std::size_t{0};
  });
  return array;
}
