// Finding equal items among millions in time linear in their number, on all
// cores: the items are cut into partitions by a hash of their key, and each
// partition is searched on its own with a small hash table that stays in the
// core's cache. Used to weld a mesh's coinciding vertices and to find its
// repeated triangles. The result is a function of the keys only, the same for
// any number of threads.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "geometry/big_array.h"

// What two items are compared by: equal keys, equal items. Twelve bytes, so
// that a Point3 array is an array of keys (the bits of its three floats).
using ItemKey = std::array<std::uint32_t, 3>;

// The number of no item.
inline constexpr std::uint32_t noItem = ~std::uint32_t{0};

// keys: the keys of the items, twelve bytes an item (an ItemKey's or a
// Point3's bytes). For each item i, the smallest j with the same key among
// the items that take part (unused empty: all of them; otherwise those with
// unused[i] == 0); noItem for the items that do not. At most 2^32 - 1 items.
BigArray<std::uint32_t> firstEqualKeys(std::span<const std::byte> keys,
                                       std::span<const std::uint8_t> unused);
