/*
 * Converts between loose triangle corners and a mesh with shared positions. joinEqualPositions
 * finds the first corner at each position, numbers those first corners in corner order and points
 * the repeats at them; corners A B C C B D give positions A B C D and triangles 0 1 2, 2 1 3.
 * cornerSoup goes the other way, giving every corner its own position.
 */
#include "geometry/position_join.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "geometry/big_array.h"
#include "geometry/equal_keys.h"
#include "geometry/vertex_pieces.h"

namespace {

// Corners a task numbers.
constexpr std::size_t joinBlock = 65536;

}  // namespace

FullMesh joinEqualPositions(std::span<const Point3> corners) {
  // Keys are compared as bytes, so 0.0 and -0.0 stay two positions although operator== takes them
  // as equal.
  static_assert(sizeof(Point3) == sizeof(ItemKey), "a Point3 is the twelve bytes of its key");
  assert(corners.size() % 3 == 0 && corners.size() < noItem &&
         "whole triangles, each corner numbered in 32 bits");
  // For each corner, the first corner at its position.
  const BigArray<std::uint32_t> first = firstEqualKeys(std::as_bytes(corners), {});

  // The first corners of each block counted, then numbered in order.
  const std::size_t blocks = (corners.size() + joinBlock - 1) / joinBlock;
  std::vector<std::size_t> firstNumber(blocks + 1, 0);
  forEachTask(blocks, [&](std::size_t b) {
    std::size_t count = 0;
    for (std::size_t i = b * joinBlock; i < std::min(corners.size(), (b + 1) * joinBlock); ++i) {
      count += first[i] == i ? 1 : 0;
    }
    // Stored one slot on, so that the running sum turns counts 3, 0, 2 into starts 0, 3, 3 with
    // the total 5 last. Each task then numbers its block without waiting for the others.
    firstNumber[b + 1] = count;
  });
  for (std::size_t b = 0; b < blocks; ++b) firstNumber[b + 1] += firstNumber[b];

  FullMesh mesh;
  mesh.positions.resize(firstNumber[blocks]);
  mesh.triangles.resize(corners.size());
  // The position number of each first corner, then of every corner.
  forEachTask(blocks, [&](std::size_t b) {
    auto number = static_cast<std::uint32_t>(firstNumber[b]);
    for (std::size_t i = b * joinBlock; i < std::min(corners.size(), (b + 1) * joinBlock); ++i) {
      if (first[i] != i) continue;
      mesh.positions[number] = corners[i];
      mesh.triangles[i] = number++;
    }
  });
  // A repeat's first corner may lie in another block, so this pass starts only once all first
  // corners are numbered. It reads only their entries and writes only those of repeats, so tasks
  // do not collide.
  forEachTask(blocks, [&](std::size_t b) {
    for (std::size_t i = b * joinBlock; i < std::min(corners.size(), (b + 1) * joinBlock); ++i) {
      if (first[i] != i) mesh.triangles[i] = mesh.triangles[first[i]];
    }
  });
  return mesh;
}

FullMesh cornerSoup(const FullMesh& mesh) {
  FullMesh soup;
  soup.positions.resize(mesh.triangles.size());
  soup.triangles.resize(mesh.triangles.size());
  forEachVertexPiece(mesh.triangles.size(), [&](std::size_t first, std::size_t count) {
    for (std::size_t n = first; n < first + count; ++n) {
      // A position used by several corners is copied for each, and one that no triangle uses is
      // dropped.
      soup.positions[n] = mesh.positions[mesh.triangles[n]];
      soup.triangles[n] = static_cast<std::uint32_t>(n);
    }
    return std::size_t{0};
  });
  return soup;
}
