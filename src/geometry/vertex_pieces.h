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

// Calls work(k) once for each k in 0 .. count - 1: on all cores in any order
// with FFD_PARALLEL (however small count is), else in order on this thread.
// `work` must only touch what belongs to its k.
void forEachTask(std::size_t count, const std::function<void(std::size_t)>& work);

// Runs `aside` (which may itself spread over the cores) on the other cores
// while this thread runs `here`, and returns when both are done; with no
// FFD_PARALLEL, aside and then here on this thread. They must not share
// anything they change.
void runBeside(const std::function<void()>& aside, const std::function<void()>& here);
