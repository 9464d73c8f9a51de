// The join of a soup's bit-identical positions checked against a
// straightforward one (a map from the bits of a position to its number), on
// a small soup with exact answers, a torus soup, a soup with nothing to join
// and one position for all, and on any number of threads.
#include "geometry/position_join.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <vector>

#if defined(FFD_PARALLEL)
#include <tbb/global_control.h>
#endif

#include "support/float_bits.h"
#include "support/generated_mesh.h"

namespace {

// The join one corner at a time: positions numbered as their first corner comes.
FullMesh joinOneByOne(const std::vector<Point3>& corners) {
  std::map<std::array<std::uint32_t, 3>, std::uint32_t> numberOf;
  FullMesh mesh;
  for (const Point3& p : corners) {
    const std::array<std::uint32_t, 3> bits = {floatBits(p.x), floatBits(p.y), floatBits(p.z)};
    const auto [entry, added] =
        numberOf.try_emplace(bits, static_cast<std::uint32_t>(mesh.positions.size()));
    if (added) mesh.positions.push_back(p);
    mesh.triangles.push_back(entry->second);
  }
  return mesh;
}

bool sameMesh(const FullMesh& a, const FullMesh& b) {
  if (a.triangles != b.triangles || a.positions.size() != b.positions.size()) return false;
  for (std::size_t k = 0; k < a.positions.size(); ++k) {
    if (!sameBits(a.positions[k], b.positions[k])) return false;
  }
  return true;
}

TEST(PositionJoin, SmallSoupKeepsEachPositionOnceInTheOrderOfItsFirstCorner) {
  const Point3 a{1, 2, 3}, b{-1, 0.5F, 0}, c{0, 0, 0}, negativeZero{-0.0F, 0, 0};
  const FullMesh joined = joinEqualPositions(std::vector<Point3>{a, b, c, b, a, negativeZero});
  ASSERT_EQ(joined.positions.size(), 4U);
  EXPECT_TRUE(sameBits(joined.positions[0], a));
  EXPECT_TRUE(sameBits(joined.positions[1], b));
  EXPECT_TRUE(sameBits(joined.positions[2], c));
  EXPECT_TRUE(sameBits(joined.positions[3], negativeZero));  // -0 is not 0
  EXPECT_EQ(joined.triangles, (std::vector<std::uint32_t>{0, 1, 2, 1, 0, 3}));
  EXPECT_TRUE(joinEqualPositions({}).positions.empty());
}

TEST(PositionJoin, AgreesWithTheOneByOneJoinOnAnyNumberOfThreads) {
  const struct {
    const char* name;
    FullMesh soup;
    std::size_t distinct;
  } cases[] = {
      {"torus, each position about six times", soupOf(generatedTorus(300, 200)), 60000},
      {"disconnected triangles", randomSoup(100000), 300000},
      {"one position for all", pointTriangles(70000), 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const FullMesh expected = joinOneByOne(c.soup.positions);
    ASSERT_EQ(expected.positions.size(), c.distinct);
    for (const int threads : {1, 3, 0}) {
#if defined(FFD_PARALLEL)
      const tbb::global_control limit(
          tbb::global_control::max_allowed_parallelism,
          threads == 0
              ? tbb::global_control::active_value(tbb::global_control::max_allowed_parallelism)
              : static_cast<std::size_t>(threads));
#endif
      const FullMesh joined = joinEqualPositions(c.soup.positions);
      EXPECT_TRUE(sameMesh(joined, expected)) << threads << " threads";
      // Back to the soup: every corner with its bits.
      EXPECT_TRUE(sameMesh(cornerSoup(joined), c.soup)) << threads << " threads";
    }
  }
}

}  // namespace
