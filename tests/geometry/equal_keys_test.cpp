// The search for equal items checked against a straightforward one (a map
// from key to first item) on seeded random keys, with and without unused
// items, one key for all, and on any number of threads.
#include "geometry/equal_keys.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

#if defined(FFD_PARALLEL)
#include <tbb/global_control.h>
#endif

namespace {

std::vector<std::uint32_t> firstEqualOneByOne(const std::vector<ItemKey>& keys,
                                              const std::vector<std::uint8_t>& unused) {
  std::map<ItemKey, std::uint32_t> firstOf;
  std::vector<std::uint32_t> first(keys.size(), noItem);
  for (std::uint32_t i = 0; i < keys.size(); ++i) {
    if (!unused.empty() && unused[i] != 0) continue;
    first[i] = firstOf.try_emplace(keys[i], i).first->second;
  }
  return first;
}

TEST(EqualKeys, FirstEqualMatchesOneByOne) {
  const struct {
    const char* name;
    std::size_t count;
    std::uint32_t distinctValues;  // each key word is drawn from this many values
    bool someUnused;
  } cases[] = {
      {"no items", 0, 4, false},
      {"one item", 1, 4, true},
      {"few values", 5000, 3, false},
      {"many chunks, half unused", 200000, 60, true},
      {"mostly distinct", 150000, 1U << 20, false},
      {"one key for all", 100000, 1, true},
  };
  std::mt19937 random(20250520);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::uniform_int_distribution<std::uint32_t> word(0, c.distinctValues - 1);
    std::vector<ItemKey> keys(c.count);
    for (ItemKey& key : keys) key = {word(random), word(random) * 0x01000193U, word(random)};
    std::vector<std::uint8_t> unused;
    if (c.someUnused) {
      for (std::size_t i = 0; i < c.count; ++i) unused.push_back(random() % 2);
    }
    const std::vector<std::uint32_t> expected = firstEqualOneByOne(keys, unused);
    for (const int threads : {1, 2, 16}) {
#if defined(FFD_PARALLEL)
      const tbb::global_control limit(tbb::global_control::max_allowed_parallelism,
                                      static_cast<std::size_t>(threads));
#endif
      const BigArray<std::uint32_t> first = firstEqualKeys(std::as_bytes(std::span(keys)), unused);
      ASSERT_EQ(std::vector<std::uint32_t>(first.begin(), first.end()), expected)
          << threads << " threads";
    }
  }
}

}  // namespace
