// Tests of the blend kernels through deformPoints: millions of seeded
// parameter triples over node sets from the unit grid to the float limits
// (tiny, subnormal, huge and near-limit nodes, nodes at the bound of the
// rounding certificate), on every kernel this processor has, against the
// straightforward evaluation bit for bit.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "deform/control_grid.h"
#include "deform/ffd.h"
#include "deform_paths.h"
#include "reference/deformation_reference.h"
#include "support/point_checks.h"

namespace {

using Random = std::mt19937;

// A coordinate of magnitude 2^e times 1..2, random sign.
float scaled(Random& random, int e) {
  std::uniform_real_distribution<float> mantissa(1.0F, 2.0F);
  const float m = std::ldexp(mantissa(random), e);
  return random() % 2 == 0 ? m : -m;
}

struct NodeSet {
  const char* name;
  std::function<float(Random&, float unitCoordinate)> coordinate;
};

// Each node coordinate is made from the unit grid's coordinate (-1 .. 1) of
// the same node and the random source.
const NodeSet nodeSets[] = {
    {"editedUnitGrid",
     [](Random& r, float c) { return c + std::uniform_real_distribution<float>(-0.4F, 0.4F)(r); }},
    {"tinyNodes", [](Random& r, float c) { return std::ldexp(c, -100) + scaled(r, -110); }},
    {"subnormalNodes",
     [](Random& r, float c) {
       const std::uint32_t kind = r() % 3;
       if (kind == 0) return std::bit_cast<float>(static_cast<std::uint32_t>(r() % 5000));
       return kind == 1 ? scaled(r, -126) : c;
     }},
    {"hugeNodes", [](Random& r, float c) { return std::ldexp(c, 100) + scaled(r, 90); }},
    {"nearLimitNodes", [](Random& r, float) { return scaled(r, 125 + static_cast<int>(r() % 3)); }},
    {"atTheSplitBound",
     [](Random& r, float c) {
       const float bound = 0x1p126F;
       const float near[] = {bound, std::nextafter(bound, 0.0F), -std::nextafter(bound, 0.0F), c};
       return near[r() % 4];
     }},
    {"mixedMagnitudes",
     [](Random& r, float) {
       if (r() % 10 == 0) return 0.0F;
       return scaled(r, static_cast<int>(r() % 250) - 148);
     }},
    {"mostlyZero", [](Random& r, float c) { return r() % 16 == 0 ? c : 0.0F; }},
};

ControlGrid gridOf(const NodeSet& set, Random& random) {
  ControlGrid grid;
  grid.gridScale = {1.0F, 1.0F, 1.0F};
  grid.frozenGridScale = grid.gridScale;
  buildGrid(grid, Point3{});
  for (int col = 0; col <= 3; ++col) {
    for (int row = 0; row <= 3; ++row) {
      for (int patch = 0; patch <= 3; ++patch) {
        Point3& p = node(grid, col, row, patch);
        p = {set.coordinate(random, p.x), set.coordinate(random, p.y), set.coordinate(random, p.z)};
      }
    }
  }
  return grid;
}

// A parameter in 0..1 of one of several kinds: uniform; uniform over the bit
// patterns (mostly tiny); at and next to 0, 2^-40 (where basis values leave
// the normal floats), 0.5 and 1; dyadic numbers of 8 to 13 significant bits,
// whose basis values are often exact floats or exact float midpoints.
float parameter(Random& random) {
  switch (random() % 6) {
    case 0:
      return std::uniform_real_distribution<float>(0.0F, 1.0F)(random);
    case 1:
      return std::bit_cast<float>(
          static_cast<std::uint32_t>(random() % (std::bit_cast<std::uint32_t>(1.0F) + 1)));
    case 2: {
      const float anchors[] = {0.0F, 0x1p-40F, 0.5F, 1.0F};
      float p = anchors[random() % 4];
      const int steps = static_cast<int>(random() % 9) - 4;
      for (int i = 0; i < steps; ++i) p = std::nextafter(p, 2.0F);
      for (int i = 0; i > steps; --i) p = std::nextafter(p, -1.0F);
      return std::fmin(std::fmax(p, 0.0F), 1.0F);
    }
    case 3: {
      const int bits = 8 + static_cast<int>(random() % 6);
      const std::uint32_t k = random() % ((1U << bits) + 1);
      return std::ldexp(static_cast<float>(k), -bits);
    }
    case 4:
      return 1.0F - std::ldexp(static_cast<float>(random() % 64), -24);
    default:
      return std::ldexp(static_cast<float>(random() % 64), -149 + static_cast<int>(random() % 30));
  }
}

std::string describe(float s, float t, float u) {
  std::ostringstream out;
  out.precision(9);
  out << "s " << s << " t " << t << " u " << u;
  return out.str();
}

// `count` triples of parameter().
struct Triples {
  std::vector<float> s;
  std::vector<float> t;
  std::vector<float> u;
};
Triples randomTriples(Random& random, std::size_t count) {
  Triples out{std::vector<float>(count), std::vector<float>(count), std::vector<float>(count)};
  for (std::size_t n = 0; n < count; ++n) {
    out.s[n] = parameter(random);
    out.t[n] = parameter(random);
    out.u[n] = parameter(random);
  }
  return out;
}

class BlendKernelsOnNodeSet : public testing::TestWithParam<NodeSet> {};

std::string nodeSetName(const testing::TestParamInfo<NodeSet>& info) { return info.param.name; }

// 400,000 triples a node set; each kernel must give the straightforward bits
// for every one of them.
TEST_P(BlendKernelsOnNodeSet, EveryKernelMatchesTheStraightforwardEvaluation) {
  std::uint32_t seed = 31;
  for (const char* c = GetParam().name; *c != 0; ++c)
    seed = seed * 131 + static_cast<unsigned char>(*c);
  Random random(seed);
  constexpr std::size_t triplesPerGrid = 50000;
  constexpr int grids = 8;
  for (int g = 0; g < grids; ++g) {
    const ControlGrid grid = gridOf(GetParam(), random);
    const auto [s, t, u] = randomTriples(random, triplesPerGrid);
    std::vector<Point3> reference(triplesPerGrid);
    for (std::size_t n = 0; n < triplesPerGrid; ++n) {
      reference[n] = deformPointStraightforward(grid, s[n], t[n], u[n]);
    }
    for (const DeformPath path : everyPath) {
      if (!deformPathAvailable(path)) continue;
      std::vector<Point3> out(triplesPerGrid);
      deformPoints(grid, s, t, u, out, path);
      std::size_t mismatches = 0;
      std::string first;
      for (std::size_t n = 0; n < triplesPerGrid; ++n) {
        const Point3 a = out[n];
        const Point3 b = reference[n];
        if (sameBits(a, b)) continue;
        if (mismatches++ == 0) first = describe(s[n], t[n], u[n]);
      }
      EXPECT_EQ(mismatches, 0U) << deformPathName(path) << ", grid " << g << ", first at " << first;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Seeded, BlendKernelsOnNodeSet, testing::ValuesIn(nodeSets), nodeSetName);

// The batch form gives deformPoint's bits on every kernel, in any batch
// length (short batches leave kernel lanes unused).
TEST_P(OnEachPath, DeformPointsMatchesDeformPointForAnyLength) {
  Random random(77);
  const ControlGrid grid = gridOf(nodeSets[0], random);
  for (const std::size_t length : {std::size_t{1}, std::size_t{3}, std::size_t{31}, std::size_t{33},
                                   std::size_t{257}, std::size_t{1000}}) {
    const auto [s, t, u] = randomTriples(random, length);
    std::vector<Point3> out(length);
    deformPoints(grid, s, t, u, out, GetParam());
    for (std::size_t n = 0; n < length; ++n) {
      const Point3 expected = deformPoint(grid, s[n], t[n], u[n]);
      ASSERT_TRUE(bitsEqual(out[n], expected)) << "length " << length << " at " << n;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Kernels, OnEachPath, testing::ValuesIn(everyPath), pathName);

// The processor's choice is one it can run, and the portable code is always there.
TEST(DeformPaths, FastestIsAvailableAndPortableAlwaysIs) {
  EXPECT_TRUE(deformPathAvailable(fastestDeformPath()));
  EXPECT_TRUE(deformPathAvailable(DeformPath::Portable));
#if defined(FFD_X86_KERNELS)
  EXPECT_TRUE(deformPathAvailable(DeformPath::Sse2));
  EXPECT_EQ(deformPathAvailable(DeformPath::Avx2),
            __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"));
  EXPECT_EQ(deformPathAvailable(DeformPath::Avx512),
            __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl"));
  EXPECT_FALSE(deformPathAvailable(DeformPath::WasmSimd));
#elif defined(FFD_WASM_SIMD)
  EXPECT_EQ(fastestDeformPath(), DeformPath::WasmSimd);
#else
  EXPECT_EQ(fastestDeformPath(), DeformPath::Portable);
#endif
}

}  // namespace
