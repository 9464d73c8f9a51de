#include "geometry/vertex_pieces.h"

#if defined(FFD_PARALLEL)
#include <tbb/blocked_range.h>
#include <tbb/parallel_reduce.h>
#endif

std::size_t forEachVertexPiece(std::size_t size,
                               const std::function<std::size_t(std::size_t, std::size_t)>& work) {
#if defined(FFD_PARALLEL)
  if (size >= parallelVertexThreshold) {
    return tbb::parallel_reduce(
        tbb::blocked_range<std::size_t>(0, size, vertexPieceSize), std::size_t{0},
        [&work](const tbb::blocked_range<std::size_t>& piece, std::size_t sum) {
          return sum + work(piece.begin(), piece.size());
        },
        [](std::size_t a, std::size_t b) { return a + b; });
  }
#endif
  return size == 0 ? 0 : work(0, size);
}
