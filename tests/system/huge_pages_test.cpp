// The huge-page advice is only a hint: a list advised, whatever its size and
// alignment, keeps every element and can still be written everywhere.
#include "system/huge_pages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

TEST(AdviseHugePages, KeepsTheContentsOfListsOfEverySizeAndAlignment) {
  struct SizeCase {
    const char* name;
    std::size_t bytes;
    std::size_t offset;  // from the start of the list
  };
  const SizeCase cases[] = {{"below the threshold", hugePageAdviceThreshold / 2, 0},
                            {"at the threshold", hugePageAdviceThreshold, 0},
                            {"large, unaligned", 3 * hugePageAdviceThreshold + 123, 7}};
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint32_t> list((c.bytes + c.offset) / sizeof(std::uint32_t) + 1);
    for (std::size_t i = 0; i < list.size(); ++i)
      list[i] = static_cast<std::uint32_t>(i * 2654435761U);
    adviseHugePages(reinterpret_cast<char*>(list.data()) + c.offset, c.bytes);
    std::size_t changed = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (list[i] != static_cast<std::uint32_t>(i * 2654435761U)) ++changed;
      list[i] = ~list[i];
    }
    EXPECT_EQ(changed, 0U);
    EXPECT_EQ(list.back(), ~static_cast<std::uint32_t>((list.size() - 1) * 2654435761U));
  }
}

}  // namespace
