// Tests of the free-form deformation: the Bernstein basis, the blend of the
// nodes, the deformation box around the world origin, the fast deformation
// against the straightforward evaluation, bit for bit, and the deformation
// that moves nothing when a result would leave the float range.
#include "deform/ffd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#if defined(FFD_PARALLEL)
#include <tbb/global_control.h>
#endif

#include "deform_paths.h"
#include "geometry/vertex_pieces.h"
#include "reference/deformation_reference.h"
#include "support/point_checks.h"

namespace {

// A grid built as the load command builds it: both scales equal.
ControlGrid unitGrid(Point3 centre, Point3 scale = {1.0F, 1.0F, 1.0F}) {
  ControlGrid grid;
  grid.gridScale = scale;
  grid.frozenGridScale = scale;
  buildGrid(grid, centre);
  return grid;
}

struct Deformed {
  std::vector<Point3> vertices;
  std::vector<int> progress;  // the number (1, 2, ...) of each vertex inside, as F shows it
  bool finite = true;
};

// Pads `vertices` with (9, 9, 9) to whole triangles and deforms them as F does
// a small RAW mesh: counted vertex by vertex, nothing moved on overflow.
Deformed deformCounted(const ControlGrid& grid, Point3 centre, const std::vector<Point3>& vertices,
                       DeformPath path = fastestDeformPath()) {
  Deformed out;
  out.vertices = vertices;
  out.vertices.resize((vertices.size() + 2) / 3 * 3, Point3{9.0F, 9.0F, 9.0F});
  const DeformOutcome outcome = deformVerticesWithinRange(
      grid, centre, out.vertices,
      [&out](std::size_t n) { out.progress.push_back(static_cast<int>(n + 1)); }, path);
  out.finite = outcome.finite;
  EXPECT_EQ(outcome.inside, out.progress.size());
  return out;
}

// The straightforward deformation of any number of vertices.
struct ReferenceResult {
  std::vector<Point3> vertices;
  std::size_t inside = 0;
};
ReferenceResult straightforwardDeformation(const ControlGrid& grid, Point3 centre,
                                           const std::vector<Point3>& vertices) {
  ReferenceResult out;
  out.vertices = vertices;
  out.inside = deformVerticesStraightforward(grid, centre, out.vertices);
  return out;
}

TEST(Bernstein3, ExactValues) {
  struct Case {
    float t;
    float expected[4];
  };
  const Case cases[] = {
      {0.0F, {1.0F, 0.0F, 0.0F, 0.0F}},
      {1.0F, {0.0F, 0.0F, 0.0F, 1.0F}},
      {0.5F, {0.125F, 0.375F, 0.375F, 0.125F}},
      {0.25F, {27.0F / 64, 27.0F / 64, 9.0F / 64, 1.0F / 64}},
  };
  for (const Case& c : cases) {
    for (std::int16_t i = 0; i < 4; ++i) {
      SCOPED_TRACE("t " + std::to_string(c.t) + " i " + std::to_string(i));
      EXPECT_EQ(bernstein3(c.t, i), c.expected[i]);
    }
  }
  EXPECT_EQ(bernstein3(0.25F, 7), 1.0F / 64);  // any other index is t cubed
  EXPECT_EQ(bernstein3(0.1F, 0), static_cast<float>(std::pow(1.0 - 0.1F, 3.0)));
}

// With an unedited unit grid around the origin, c becomes c (1 - 0.1 s (1 - s)).
TEST(DeformMesh, UneditedUnitGridContractsSlightly) {
  struct Case {
    Point3 in;
    Point3 expected;
    float tolerance;
  };
  const Case cases[] = {
      {{0.5F, 0.0F, 0.0F}, {0.490625F, 0.0F, 0.0F}, 1e-5F},
      {{0.25F, 0.0F, 0.0F}, {0.244140625F, 0.0F, 0.0F}, 1e-6F},
      {{-0.5F, 0.25F, 0.75F}, {-0.490625F, 0.244140625F, 0.741797F}, 1e-5F},
      {{1.0F, 1.0F, 1.0F}, {1.0F, 1.0F, 1.0F}, 1e-5F},
      {{-1.0F, -1.0F, -1.0F}, {-1.0F, -1.0F, -1.0F}, 1e-5F},
      {{0.0F, 0.0F, 0.0F}, {0.0F, 0.0F, 0.0F}, 1e-5F},
      {{1.0F, 0.2F, -0.4F}, {1.0F, 0.2F * 0.976F, -0.4F * 0.979F}, 1e-6F},  // on a face
      {{1.5F, 0.0F, 0.0F}, {1.5F, 0.0F, 0.0F}, 0.0F},                       // outside
  };
  std::vector<Point3> vertices;
  for (const Case& c : cases) vertices.push_back(c.in);
  const Deformed result = deformCounted(unitGrid({}), {}, vertices);
  for (std::size_t n = 0; n < std::size(cases); ++n) {
    SCOPED_TRACE("vertex " + std::to_string(n + 1));
    const Point3 v = result.vertices[n];
    EXPECT_NEAR(v.x, cases[n].expected.x, cases[n].tolerance);
    EXPECT_NEAR(v.y, cases[n].expected.y, cases[n].tolerance);
    EXPECT_NEAR(v.z, cases[n].expected.z, cases[n].tolerance);
  }
  EXPECT_NE(result.vertices[6].y, 0.2F);
  EXPECT_EQ(result.vertices[7], (Point3{1.5F, 0.0F, 0.0F}));
  // Vertex 8 is outside and vertex 9 is padding at (9, 9, 9): neither is counted.
  EXPECT_EQ(result.progress, (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
}

TEST(DeformMesh, EditedCornerNodeTearsTheMeshAtTheFace) {
  ControlGrid grid = unitGrid({});
  translateNode(grid, 3, 3, 3, 'X', 1.0F);
  const Deformed result =
      deformCounted(grid, {}, {{1.0F, 1.0F, 1.0F}, {-1.0F, -1.0F, -1.0F}, {1.01F, 1.0F, 1.0F}});
  EXPECT_EQ(result.vertices[0], (Point3{2.0F, 1.0F, 1.0F}));
  EXPECT_EQ(result.vertices[1], (Point3{-1.0F, -1.0F, -1.0F}));
  EXPECT_EQ(result.vertices[2], (Point3{1.01F, 1.0F, 1.0F}));
  EXPECT_EQ(result.progress, (std::vector<int>{1, 2}));
}

TEST(DeformMesh, WholeGridScaledWithoutFreezeScalesTheBoxContents) {
  ControlGrid grid = unitGrid({});
  ASSERT_TRUE(scaleWholeGrid(grid, "A", 2.0F, {}));
  const Deformed result = deformCounted(grid, {}, {{0.5F, 0.0F, 0.0F}, {1.5F, 0.0F, 0.0F}});
  EXPECT_NEAR(result.vertices[0].x, 0.98125F, 1e-5F);
  EXPECT_NEAR(result.vertices[0].y, 0.0F, 1e-6F);
  EXPECT_NEAR(result.vertices[0].z, 0.0F, 1e-6F);
  EXPECT_EQ(result.vertices[1], (Point3{1.5F, 0.0F, 0.0F}));
}

// The box is centred on the world origin, not on the mesh centre.
TEST(DeformMesh, BoxStaysAtTheOriginWhateverTheMeshCentre) {
  const Point3 centre{3.0F, 0.0F, 0.0F};
  const Deformed result =
      deformCounted(unitGrid(centre), centre, {{3.5F, 0.0F, 0.0F}, {0.5F, 0.0F, 0.0F}});
  EXPECT_EQ(result.vertices[0], (Point3{3.5F, 0.0F, 0.0F}));
  EXPECT_NEAR(result.vertices[1].x, 0.490625F, 1e-5F);
  EXPECT_NEAR(result.vertices[1].y, 0.0F, 1e-6F);
  EXPECT_EQ(result.progress, (std::vector<int>{2}));
}

TEST(DeformMesh, NoVerticesChangesNothing) {
  const Deformed result = deformCounted(unitGrid({}), {}, {});
  EXPECT_TRUE(result.vertices.empty());
  EXPECT_TRUE(result.progress.empty());
  EXPECT_TRUE(result.finite);
}

// Nodes near the float limit: a blend that overflows moves no vertex (and the
// count is still made); one that stays finite is the straightforward result.
TEST(DeformMesh, ResultBeyondTheFloatRangeMovesNothing) {
  const std::vector<Point3> vertices = {{0.5F, 0.0F, 0.0F}, {-0.5F, 0.25F, 0.1F}, {2, 0, 0}};
  for (const DeformPath path : {fastestDeformPath(), DeformPath::Portable}) {
    SCOPED_TRACE(deformPathName(path));
    // Within the float range, though no longer certainly so: every node at
    // x = 3e38, centre 0, gives the straightforward result.
    ControlGrid large = unitGrid({});
    for (Point3& p : large.nodes) p.x = 3.0e38F;
    const Deformed result = deformCounted(large, {}, vertices, path);
    EXPECT_TRUE(result.finite);
    std::vector<Point3> padded = vertices;
    padded.resize(result.vertices.size(), Point3{9.0F, 9.0F, 9.0F});
    const ReferenceResult expected = straightforwardDeformation(large, {}, padded);
    for (std::size_t n = 0; n < padded.size(); ++n) {
      EXPECT_TRUE(bitsEqual(result.vertices[n], expected.vertices[n])) << "vertex " << n;
    }
    EXPECT_NE(result.vertices[0], vertices[0]);
    // Less a centre far the other way, the same blend overflows.
    const Deformed overflowing = deformCounted(large, {-3.0e38F, 0, 0}, vertices, path);
    EXPECT_FALSE(overflowing.finite);
    EXPECT_EQ(overflowing.progress, (std::vector<int>{1, 2}));
    for (std::size_t n = 0; n < vertices.size(); ++n) {
      EXPECT_TRUE(bitsEqual(overflowing.vertices[n], vertices[n])) << "vertex " << n;
    }
    // The same without a counter, on an array spread over the cores.
    std::vector<Point3> many(2 * parallelVertexThreshold + 5, Point3{0.25F, 0.5F, -0.5F});
    const std::vector<Point3> before = many;
    const DeformOutcome outcome =
        deformVerticesWithinRange(large, {-3.0e38F, 0, 0}, many, {}, path);
    EXPECT_FALSE(outcome.finite);
    EXPECT_EQ(outcome.inside, many.size());
    EXPECT_TRUE(many == before);
    const DeformOutcome kept = deformVerticesWithinRange(large, {}, many, {}, path);
    EXPECT_TRUE(kept.finite);
    EXPECT_NE(many[0], before[0]);
  }
}

// A half-size of 0 on an axis leaves only the plane 0 of that axis inside,
// whose parameter would be 0 / 0: such a vertex is counted but left unchanged.
TEST(DeformMesh, FlatBoxSideLeavesItsVerticesUnchanged) {
  ControlGrid grid = unitGrid({});
  grid.frozenGridScale = {0.0F, 1.0F, 1.0F};
  const std::vector<Point3> vertices = {
      {0.0F, 0.5F, 0.0F}, {0.1F, 0.0F, 0.0F}, {-0.0F, 0.0F, 1.0F}};
  const Deformed result = deformCounted(grid, {}, vertices);
  for (std::size_t n = 0; n < vertices.size(); ++n)
    EXPECT_TRUE(bitsEqual(result.vertices[n], vertices[n]));
  EXPECT_EQ(result.progress, (std::vector<int>{1, 3}));
}

// Seeded grids with moved nodes, parameters drawn from every float in 0..1
// (tiny ones and ones next to 1 included): the fast blend gives the
// straightforward evaluation's bits.
TEST(DeformPoint, MatchesTheStraightforwardEvaluationBitForBit) {
  std::mt19937 random(20240611);
  std::uniform_real_distribution<float> offset(-0.5F, 0.5F);
  std::uniform_int_distribution<std::uint32_t> bitsInUnit(0, std::bit_cast<std::uint32_t>(1.0F));
  std::uniform_real_distribution<float> unit(0.0F, 1.0F);
  const float special[] = {0.0F, 1.0F, 0x1p-149F, 0x1p-40F, 0x1p-30F, 1.0F - 0x1p-24F, 0.5F};
  for (int g = 0; g < 20; ++g) {
    ControlGrid grid = unitGrid({offset(random), offset(random), offset(random)},
                                {1.0F + offset(random), 1.0F + offset(random), 1.0F});
    for (Point3& p : grid.nodes) {
      p = Point3{p.x + offset(random), p.y + offset(random), p.z + offset(random)};
    }
    for (int n = 0; n < 300; ++n) {
      const auto draw = [&]() {
        const std::uint32_t kind = random() % 4;
        if (kind == 0) return std::bit_cast<float>(bitsInUnit(random));
        if (kind == 1) return special[random() % std::size(special)];
        return unit(random);
      };
      const float s = draw();
      const float t = draw();
      const float u = draw();
      SCOPED_TRACE("s " + std::to_string(s) + " t " + std::to_string(t) + " u " +
                   std::to_string(u));
      EXPECT_TRUE(bitsEqual(deformPoint(grid, s, t, u), deformPointStraightforward(grid, s, t, u)));
    }
  }
}

// A full mesh of 4998 vertices inside the box, of which some are on its faces
// and corners, through a grid with moved nodes; and seeded meshes that are
// partly outside, through seeded grids and boxes.
using DeformMeshOnEachPath = OnEachPath;
TEST_P(DeformMeshOnEachPath, MatchesTheStraightforwardDeformationBitForBit) {
  std::mt19937 random(7);
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::uniform_real_distribution<float> jitter(-0.4F, 0.4F);
    const Point3 centre =
        round == 0 ? Point3{} : Point3{jitter(random), jitter(random), jitter(random)};
    const Point3 scale =
        round == 0 ? Point3{1.0F, 1.0F, 1.0F}
                   : Point3{1.5F + jitter(random), 0.75F + jitter(random), 2.0F + jitter(random)};
    ControlGrid grid = unitGrid(centre, scale);
    for (int e = 0; e < 10; ++e) {
      translateNode(grid, static_cast<int>(random() % 4), static_cast<int>(random() % 4),
                    static_cast<int>(random() % 4), "XYZ"[random() % 3], jitter(random));
    }
    const float reach = round == 0 ? 1.0F : 1.3F;  // beyond 1 some vertices fall outside
    std::uniform_real_distribution<float> inBox(-reach, reach);
    std::vector<Point3> vertices(4998);
    for (Point3& v : vertices) {
      const float faces[] = {-1.0F, 1.0F, inBox(random)};
      const bool onFace = random() % 10 == 0;
      v = {scale.x * (onFace ? faces[random() % 3] : inBox(random)),
           scale.y * (onFace ? faces[random() % 3] : inBox(random)), scale.z * inBox(random)};
    }
    // Coordinates whose parameters give a basis value at, or within a few
    // units of, a float rounding midpoint: the blend takes these from bernstein3.
    const float nearMidpoint[] = {0x1.bep-1F,   0x1.b74p-1F,  0x1.ffdb2p-1F,
                                  0x1.fb74p-1F, 0x1.fb1cp-1F, 0x1.fff7f8p-1F};
    for (std::size_t n = 0; n < std::size(nearMidpoint); ++n) {
      const float c = nearMidpoint[n];
      vertices[n] = {scale.x * c, scale.y * nearMidpoint[(n + 1) % 6], -scale.z * c};
    }
    const Deformed fast = deformCounted(grid, centre, vertices, GetParam());
    std::vector<Point3> reference = vertices;
    std::vector<int> referenceProgress;
    deformVerticesStraightforward(grid, centre, reference, [&](std::size_t n) {
      referenceProgress.push_back(static_cast<int>(n + 1));
    });
    EXPECT_TRUE(fast.finite);
    EXPECT_EQ(fast.progress, referenceProgress);
    if (round == 0) {
      EXPECT_EQ(fast.progress.size(), 4998U);
    }
    for (std::size_t n = 0; n < reference.size(); ++n) {
      SCOPED_TRACE("vertex " + std::to_string(n));
      EXPECT_TRUE(bitsEqual(fast.vertices[n], reference[n]));
    }
  }
}
INSTANTIATE_TEST_SUITE_P(Kernels, DeformMeshOnEachPath, testing::ValuesIn(everyPath), pathName);

// Any number of vertices (here three mesh arrays' worth and a few more),
// partly outside the box, some on its faces, some whose parameter cannot be
// formed (half-size 0 along Z in the last round): the span deformation gives
// the straightforward bits and counts the vertices inside.
using DeformVerticesOnEachPath = OnEachPath;
TEST_P(DeformVerticesOnEachPath, MatchesTheStraightforwardDeformationForAnyCount) {
  std::mt19937 random(12);
  std::uniform_real_distribution<float> jitter(-0.3F, 0.3F);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const Point3 centre{jitter(random), jitter(random), jitter(random)};
    const Point3 scale{1.2F + jitter(random), 0.8F + jitter(random), 1.0F};
    ControlGrid grid = unitGrid(centre, scale);
    for (int e = 0; e < 12; ++e) {
      translateNode(grid, static_cast<int>(random() % 4), static_cast<int>(random() % 4),
                    static_cast<int>(random() % 4), "XYZ"[random() % 3], jitter(random));
    }
    if (round == 2) grid.frozenGridScale.z = 0.0F;
    std::uniform_real_distribution<float> spread(-1.2F, 1.2F);
    std::vector<Point3> vertices(3 * 4998 + 7);
    for (Point3& v : vertices) {
      const bool onFace = random() % 8 == 0;
      v = {scale.x * (onFace ? 1.0F : spread(random)), scale.y * spread(random),
           round == 2 && random() % 2 == 0 ? 0.0F : scale.z * spread(random)};
    }
    const ReferenceResult reference = straightforwardDeformation(grid, centre, vertices);
    std::vector<Point3> fast = vertices;
    EXPECT_EQ(deformVertices(grid, centre, fast, GetParam()), reference.inside);
    EXPECT_GT(reference.inside, vertices.size() / 4);
    EXPECT_LT(reference.inside, vertices.size());
    for (std::size_t n = 0; n < fast.size(); ++n) {
      SCOPED_TRACE("vertex " + std::to_string(n));
      EXPECT_TRUE(bitsEqual(fast[n], reference.vertices[n]));
    }
  }
  std::vector<Point3> none;
  EXPECT_EQ(deformVertices(unitGrid({}), {}, none, GetParam()), 0U);
}
INSTANTIATE_TEST_SUITE_P(Kernels, DeformVerticesOnEachPath, testing::ValuesIn(everyPath), pathName);

// A vertex array big enough to be spread over the cores, partly outside the
// box: on one, two and many threads the same count and the straightforward
// bits, for the fastest kernel and the portable code.
TEST(DeformVertices, BigArraysGiveTheSameBitsOnAnyNumberOfThreads) {
  std::mt19937 random(21);
  std::uniform_real_distribution<float> jitter(-0.3F, 0.3F);
  ControlGrid grid = unitGrid({0.1F, -0.05F, 0.0F}, {1.1F, 0.9F, 1.3F});
  for (int e = 0; e < 12; ++e) {
    translateNode(grid, static_cast<int>(random() % 4), static_cast<int>(random() % 4),
                  static_cast<int>(random() % 4), "XYZ"[random() % 3], jitter(random));
  }
  std::uniform_real_distribution<float> spread(-1.4F, 1.4F);
  std::vector<Point3> vertices(2 * parallelVertexThreshold + 9);
  for (Point3& v : vertices) v = {spread(random), spread(random), spread(random)};
  const ReferenceResult reference =
      straightforwardDeformation(grid, {0.1F, -0.05F, 0.0F}, vertices);
  for (const DeformPath path : {fastestDeformPath(), DeformPath::Portable}) {
    for (const int threads : {1, 2, 16}) {
      std::vector<Point3> actual = vertices;
      std::size_t inside = 0;
      {
#if defined(FFD_PARALLEL)
        const tbb::global_control limit(tbb::global_control::max_allowed_parallelism,
                                        static_cast<std::size_t>(threads));
#endif
        inside = deformVertices(grid, {0.1F, -0.05F, 0.0F}, actual, path);
      }
      EXPECT_EQ(inside, reference.inside) << threads << " threads";
      for (std::size_t n = 0; n < actual.size(); ++n) {
        ASSERT_TRUE(bitsEqual(actual[n], reference.vertices[n]))
            << deformPathName(path) << ", " << threads << " threads, vertex " << n;
      }
    }
  }
}

// Unedited grid, gridScale == frozenGridScale: each inside coordinate c goes
// to c (1 - 0.1 s (1 - s)); outside vertices keep their bits.
TEST(DeformMesh, UneditedGridPropertyOnSeededMeshes) {
  std::mt19937 random(42);
  std::uniform_real_distribution<float> halfSize(0.25F, 1.5F);
  std::uniform_real_distribution<float> spread(-1.5F, 1.5F);
  for (int round = 0; round < 10; ++round) {
    const Point3 scale{halfSize(random), halfSize(random), halfSize(random)};
    // Rounding grows with the node coordinates, which carry the centre: keep it small.
    const Point3 centre{0.1F * spread(random), 0.1F * spread(random), 0.1F * spread(random)};
    std::vector<Point3> vertices;
    for (int n = 0; n < 600; ++n) {
      vertices.push_back(
          {scale.x * spread(random), scale.y * spread(random), scale.z * spread(random)});
    }
    const Deformed result = deformCounted(unitGrid(centre, scale), centre, vertices);
    const auto expected = [](float c, float h) {
      const double s = (static_cast<double>(c) + h) / (2.0 * h);
      return c * (1.0 - 0.1 * s * (1.0 - s));
    };
    std::size_t inside = 0;
    for (std::size_t n = 0; n < vertices.size(); ++n) {
      const Point3 v = vertices[n];
      const Point3 out = result.vertices[n];
      if (std::fabs(v.x) <= scale.x && std::fabs(v.y) <= scale.y && std::fabs(v.z) <= scale.z) {
        ++inside;
        EXPECT_NEAR(out.x, expected(v.x, scale.x), 1e-6);
        EXPECT_NEAR(out.y, expected(v.y, scale.y), 1e-6);
        EXPECT_NEAR(out.z, expected(v.z, scale.z), 1e-6);
      } else {
        EXPECT_TRUE(bitsEqual(out, v));
      }
    }
    EXPECT_EQ(result.progress.size(), inside);
    EXPECT_GT(inside, 0U);
  }
}

}  // namespace
