#include "geometry/equal_keys.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#if defined(FFD_PARALLEL)
#include <tbb/parallel_for.h>
#endif

namespace {

// Calls work(i) for i = 0 .. count - 1, on the cores when the build has them.
template <class Work>
void forEachIndex(std::size_t count, const Work& work) {
#if defined(FFD_PARALLEL)
  tbb::parallel_for(std::size_t{0}, count, [&work](std::size_t i) { work(i); });
#else
  for (std::size_t i = 0; i < count; ++i) work(i);
#endif
}

constexpr unsigned partitionBits = 8;
constexpr std::size_t partitionCount = std::size_t{1} << partitionBits;
// Items a chunk: the unit of the counting and scattering passes.
constexpr std::size_t chunkSize = std::size_t{1} << 15;

std::uint32_t hashOf(const ItemKey& key) {
  std::uint64_t h = key[0] * 0x9E3779B97F4A7C15ULL;
  h = (h ^ (h >> 32) ^ key[1]) * 0xC2B2AE3D27D4EB4FULL;
  h = (h ^ (h >> 32) ^ key[2]) * 0x165667B19E3779F9ULL;
  return static_cast<std::uint32_t>(h >> 32);
}

// Spelled out: std::array's == calls memcmp, slower for twelve bytes.
bool sameKey(const ItemKey& a, const ItemKey& b) {
  return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}

}  // namespace

BigArray<std::uint32_t> firstEqualKeys(std::span<const std::byte> keys,
                                       std::span<const std::uint8_t> unused) {
  assert(keys.size() % sizeof(ItemKey) == 0 && "twelve bytes an item");
  const std::size_t count = keys.size() / sizeof(ItemKey);
  assert(count < noItem && "item numbers fit in 32 bits");
  assert((unused.empty() || unused.size() == count) && "one mark an item, or none");
  auto key = [&keys](std::size_t i) {
    ItemKey k;
    std::memcpy(k.data(), keys.data() + sizeof(ItemKey) * i, sizeof(ItemKey));
    return k;
  };
  auto takesPart = [&](std::size_t i) { return unused.empty() || unused[i] == 0; };
  // Each item's hash, until the search below puts its answer in its place.
  BigArray<std::uint32_t> first = filledBigArray(count, noItem);
  const std::size_t chunks = (count + chunkSize - 1) / chunkSize;
  // Items of each chunk in each partition (chunk-major), then where they go.
  std::vector<std::uint32_t> place(chunks * partitionCount, 0);
  forEachIndex(chunks, [&](std::size_t c) {
    std::uint32_t* counts = &place[c * partitionCount];
    const std::size_t end = std::min(count, (c + 1) * chunkSize);
    for (std::size_t i = c * chunkSize; i < end; ++i) {
      if (!takesPart(i)) continue;
      first[i] = hashOf(key(i));
      ++counts[first[i] >> (32 - partitionBits)];
    }
  });
  // Partition-major order, chunks in order within a partition: each partition
  // then lists its items by increasing number.
  std::vector<std::size_t> partitionStart(partitionCount + 1, 0);
  std::size_t total = 0;
  for (std::size_t p = 0; p < partitionCount; ++p) {
    partitionStart[p] = total;
    for (std::size_t c = 0; c < chunks; ++c) {
      const std::uint32_t n = place[c * partitionCount + p];
      place[c * partitionCount + p] = static_cast<std::uint32_t>(total);
      total += n;
    }
  }
  partitionStart[partitionCount] = total;
  BigArray<std::uint32_t> order = filledBigArray<std::uint32_t>(total, 0);
  forEachIndex(chunks, [&](std::size_t c) {
    std::uint32_t* next = &place[c * partitionCount];
    const std::size_t end = std::min(count, (c + 1) * chunkSize);
    for (std::size_t i = c * chunkSize; i < end; ++i) {
      if (takesPart(i))
        order[next[first[i] >> (32 - partitionBits)]++] = static_cast<std::uint32_t>(i);
    }
  });
  forEachIndex(partitionCount, [&](std::size_t p) {
    const std::span<const std::uint32_t> items(order.data() + partitionStart[p],
                                               partitionStart[p + 1] - partitionStart[p]);
    std::size_t tableSize = 1;
    while (tableSize < 2 * items.size()) tableSize *= 2;
    std::vector<std::uint32_t> table(tableSize, noItem);
    for (std::uint32_t i : items) {
      const ItemKey k = key(i);
      std::size_t slot = first[i] & (tableSize - 1);
      while (table[slot] != noItem && !sameKey(key(table[slot]), k))
        slot = (slot + 1) & (tableSize - 1);
      if (table[slot] == noItem) table[slot] = i;
      first[i] = table[slot];
    }
  });
  return first;
}
