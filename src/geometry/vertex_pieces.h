// Work over big vertex arrays on all cores: an array is cut into pieces that
// are processed independently (through oneTBB when the build has it), so the
// result is the same for any number of threads. Small arrays stay on the
// calling thread.
#pragma once

#include <cstddef>
#include <functional>

// Arrays of at least this many vertices are spread over the cores (chosen by
// measurement: below it the threads' start-up outweighs the gain).
inline constexpr std::size_t parallelVertexThreshold = 32768;
// Vertices in one piece of a spread array.
inline constexpr std::size_t vertexPieceSize = 4096;

// Calls work(first, count) on pieces that cover 0 .. size - 1 once each and
// returns the sum of what the calls return. At or above the threshold (and
// with FFD_PARALLEL) the pieces run on the cores in any order; below it, one
// call work(0, size) on this thread. `work` must only touch its own piece.
std::size_t forEachVertexPiece(std::size_t size,
                               const std::function<std::size_t(std::size_t, std::size_t)>& work);
