/*
 * Runs the caller's work as oneTBB tasks when FFD_PARALLEL is defined, else by plain calls on this
 * thread.
 */
#include "geometry/vertex_pieces.h"

#if defined(FFD_PARALLEL)
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_reduce.h>
#include <tbb/task_group.h>
#endif

std::size_t forEachVertexPiece(std::size_t size,
                               const std::function<std::size_t(std::size_t, std::size_t)>& work) {
#if defined(FFD_PARALLEL)
  if (size >= parallelVertexThreshold) {
    // The grain lets a range above 4096 be halved, so 32768 vertices give at most 8 pieces;
    // integer sums come out the same however they are grouped.
    return tbb::parallel_reduce(
        tbb::blocked_range<std::size_t>(0, size, vertexPieceSize), std::size_t{0},
        [&work](const tbb::blocked_range<std::size_t>& piece, std::size_t sum) {
          return sum + work(piece.begin(), piece.size());
        },
        [](std::size_t a, std::size_t b) { return a + b; });
  }
#endif
  // An empty array gives 0 without calling work.
  return size == 0 ? 0 : work(0, size);
}

void forEachTask(std::size_t count, const std::function<void(std::size_t)>& work) {
#if defined(FFD_PARALLEL)
  if (count > 1) {
    tbb::parallel_for(std::size_t{0}, count, [&work](std::size_t k) { work(k); });
    return;
  }
#endif
  for (std::size_t k = 0; k < count; ++k) work(k);
}

void runBeside(const std::function<void()>& aside, const std::function<void()>& here) {
#if defined(FFD_PARALLEL)
  tbb::task_group group;
  group.run([&aside] { aside(); });
  try {
    here();
  } catch (...) {
    // The task still uses `aside` by reference, and a task_group must be waited for before it is
    // destroyed.
    group.wait();
    throw;
  }
  group.wait();
#else
  aside();
  here();
#endif
}
