// The object placement transform: the reset values, each elementary step and
// its skip rule (factor 1, angle 0 and offset 0 skipped; factor 0 applied),
// the step order, two commands in a row, any number of vertices on any
// number of threads, and the transform that moves nothing on overflow.
#include "geometry/object_transform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#if defined(FFD_PARALLEL)
#include <tbb/global_control.h>
#endif

#include "geometry/point_transforms.h"
#include "geometry/vertex_pieces.h"
#include "support/point_checks.h"

namespace {

constexpr float cosQuarter = -4.371139e-8F;  // cos(degreesToRadians(90)) as a float
constexpr float infinity = std::numeric_limits<float>::infinity();

ObjectTransform resetRecord() {
  ObjectTransform record{};
  resetObjectTransform(record);
  return record;
}

// `count` vertices, each a distinct value.
std::vector<Point3> patternVertices(std::size_t count) {
  std::vector<Point3> vertices(count);
  for (std::size_t i = 0; i < count; ++i) {
    const float f = static_cast<float>(i);
    vertices[i] = {f + 0.5F, -f, f * 0.25F + 1.0F};
  }
  return vertices;
}

TEST(ObjectTransform, ResetGivesTheIdentity) {
  ObjectTransform record{{3, 4, 5}, {0, 0, 0}, {6, 7, 8}};
  resetObjectTransform(record);
  EXPECT_EQ(record.rotation, (Point3{0, 0, 0}));
  EXPECT_EQ(record.scale, (Point3{1, 1, 1}));
  EXPECT_EQ(record.translation, (Point3{0, 0, 0}));
}

TEST(ObjectTransform, ElementarySteps) {
  struct Case {
    const char* what;
    Point3 rotation;
    Point3 scale;
    Point3 translation;
    Point3 vertex;
    Point3 expected;
  };
  const Case cases[] = {
      {"scale X by 0", {0, 0, 0}, {0, 1, 1}, {0, 0, 0}, {3, 4, 5}, {0, 4, 5}},
      {"scale X by -1 mirrors", {0, 0, 0}, {-1, 1, 1}, {0, 0, 0}, {3, 4, 5}, {-3, 4, 5}},
      {"scale Y by 2.5", {0, 0, 0}, {1, 2.5F, 1}, {0, 0, 0}, {3, 4, 5}, {3, 10, 5}},
      {"scale Z by 0.5", {0, 0, 0}, {1, 1, 0.5F}, {0, 0, 0}, {3, 4, 5}, {3, 4, 2.5F}},
      {"rotate Z 90", {0, 0, 90}, {1, 1, 1}, {0, 0, 0}, {1, 0, 0}, {cosQuarter, 1, 0}},
      {"rotate Y 90", {0, 90, 0}, {1, 1, 1}, {0, 0, 0}, {1, 0, 0}, {cosQuarter, 0, -1}},
      {"rotate X 90", {90, 0, 0}, {1, 1, 1}, {0, 0, 0}, {0, 1, 0}, {0, cosQuarter, 1}},
      {"translate Y 2", {0, 0, 0}, {1, 1, 1}, {0, 2, 0}, {3, 4, 5}, {3, 6, 5}},
      {"translate X -1.5", {0, 0, 0}, {1, 1, 1}, {-1.5F, 0, 0}, {3, 4, 5}, {1.5F, 4, 5}},
      // Rotation X then Y: (0, 1, 0) goes to (0, c, 1), then to (1, c, c).
      {"rotate X then Y",
       {90, 90, 0},
       {1, 1, 1},
       {0, 0, 0},
       {0, 1, 0},
       {1, cosQuarter, cosQuarter}},
      // Scale, then rotate, then translate: (1,0,0) -> (2,0,0) -> (2c, 2, 0) -> 1 + 2c.
      {"scale, rotate, translate",
       {0, 0, 90},
       {2, 1, 1},
       {1, 0, 0},
       {1, 0, 0},
       {std::nextafter(1.0F, 0.0F), 2, 0}},
      // Skipped steps keep what applying them would change: an infinite
      // coordinate (rotation by 0 would make NaN) and a negative zero
      // (adding 0 would make it +0).
      {"angle 0 skipped", {0, 0, 0}, {1, 1, 1}, {0, 0, 0}, {1, 2, infinity}, {1, 2, infinity}},
      {"offset 0 skipped", {0, 0, 0}, {1, 1, 1}, {0, 5, 0}, {-0.0F, 1, -0.0F}, {-0.0F, 6, -0.0F}},
  };
  for (const Case& c : cases) {
    const ObjectTransform record{c.rotation, c.scale, c.translation};
    std::vector<Point3> mesh(3, c.vertex);
    applyObjectTransform(record, mesh);
    for (std::size_t n = 0; n < 3; ++n) {
      EXPECT_TRUE(bitsEqual(mesh[n], c.expected))
          << c.what << ": vertex " << n << " is (" << mesh[n].x << ", " << mesh[n].y << ", "
          << mesh[n].z << ")";
    }
  }
}

TEST(ObjectTransform, IdentityRecordChangesNothing) {
  std::vector<Point3> mesh = patternVertices(4998);
  mesh[3] = {-0.0F, infinity, -infinity};
  const std::vector<Point3> before = mesh;
  applyObjectTransform(resetRecord(), mesh);
  for (std::size_t i = 0; i < mesh.size(); ++i) ASSERT_TRUE(bitsEqual(mesh[i], before[i])) << i;
}

// The checked form: the plain transform's bits when every result is finite;
// when any one would overflow (however far into the array), nothing moves.
TEST(ObjectTransform, CheckedFormMovesNothingWhenAResultOverflows) {
  for (const std::size_t count : {std::size_t{4998}, 2 * parallelVertexThreshold + 3}) {
    SCOPED_TRACE("count " + std::to_string(count));
    std::vector<Point3> mesh = patternVertices(count);
    ObjectTransform record = resetRecord();
    record.scale.x = 1e30F;
    std::vector<Point3> expected = mesh;
    applyObjectTransform(record, expected);
    ASSERT_TRUE(applyObjectTransformWithinRange(record, mesh));
    for (std::size_t i = 0; i < mesh.size(); ++i) ASSERT_TRUE(bitsEqual(mesh[i], expected[i])) << i;

    // A factor that takes the last vertices' x beyond the float limit, the first ones' not.
    const std::vector<Point3> before = mesh;
    record.scale.x = 3.4e38F / mesh.back().x * 1.01F;
    EXPECT_FALSE(applyObjectTransformWithinRange(record, mesh));
    for (std::size_t i = 0; i < mesh.size(); ++i) ASSERT_TRUE(bitsEqual(mesh[i], before[i])) << i;
    // A translation that overflows, and a rotation that does not.
    record = resetRecord();
    record.translation.x = std::numeric_limits<float>::max();  // the biggest x goes past it
    EXPECT_FALSE(applyObjectTransformWithinRange(record, mesh));
    record = resetRecord();
    record.rotation.z = 45.0F;
    EXPECT_TRUE(applyObjectTransformWithinRange(record, mesh));
    EXPECT_NE(mesh[0], before[0]);
  }
}

// One vertex through the steps as the transform is defined, each rotation's
// cosine and sine formed afresh from the angle in radians.
Point3 transformedOneByOne(const ObjectTransform& record, Point3 p) {
  const Point3& scale = record.scale;
  const Point3& rotation = record.rotation;
  const Point3& offset = record.translation;
  if (scale.x != 1.0F) p.x = static_cast<float>(static_cast<double>(p.x) * scale.x);
  if (scale.y != 1.0F) p.y = static_cast<float>(static_cast<double>(p.y) * scale.y);
  if (scale.z != 1.0F) p.z = static_cast<float>(static_cast<double>(p.z) * scale.z);
  if (rotation.x != 0.0F) p = rotateX(p, degreesToRadians(rotation.x));
  if (rotation.y != 0.0F) p = rotateY(p, degreesToRadians(rotation.y));
  if (rotation.z != 0.0F) p = rotateZ(p, degreesToRadians(rotation.z));
  if (offset.x != 0.0F) p.x = static_cast<float>(static_cast<double>(p.x) + offset.x);
  if (offset.y != 0.0F) p.y = static_cast<float>(static_cast<double>(p.y) + offset.y);
  if (offset.z != 0.0F) p.z = static_cast<float>(static_cast<double>(p.z) + offset.z);
  return p;
}

// Arrays big enough to be spread over the cores: on one, two and many
// threads every vertex gets the bits of the one-by-one transform.
TEST(ObjectTransform, BigArraysGiveTheSameBitsOnAnyNumberOfThreads) {
  std::mt19937 random(8);
  std::uniform_real_distribution<float> amount(-3.0F, 3.0F);
  std::vector<Point3> vertices(3 * parallelVertexThreshold + 11);
  for (Point3& v : vertices) v = {amount(random), amount(random), amount(random)};
  const ObjectTransform records[] = {
      {{33.0F, -71.5F, 200.25F}, {1.5F, -0.25F, 1.0F}, {0.125F, 0.0F, -7.0F}},
      {{0.0F, 90.0F, 0.0F}, {1.0F, 1.0F, 3.0F}, {0.0F, 1e-3F, 0.0F}},
  };
  for (const ObjectTransform& record : records) {
    std::vector<Point3> expected = vertices;
    for (Point3& p : expected) p = transformedOneByOne(record, p);
    for (const int threads : {1, 2, 16}) {
      std::vector<Point3> actual = vertices;
      {
#if defined(FFD_PARALLEL)
        const tbb::global_control limit(tbb::global_control::max_allowed_parallelism,
                                        static_cast<std::size_t>(threads));
#endif
        applyObjectTransform(record, actual);
      }
      for (std::size_t n = 0; n < actual.size(); ++n) {
        ASSERT_TRUE(bitsEqual(actual[n], expected[n])) << threads << " threads, vertex " << n;
      }
    }
  }
}

// A rotation command then a translation command: the vertices carry both,
// the record holds only the translation.
TEST(ObjectTransform, TwoCommandsCompose) {
  std::vector<Point3> mesh(3, Point3{1, 0, 0});
  mesh[1] = {0, 2, 0};

  ObjectTransform record{};
  resetObjectTransform(record);
  record.rotation.z = 90.0F;
  applyObjectTransform(record, mesh);
  resetObjectTransform(record);
  record.translation.x = 3.0F;
  applyObjectTransform(record, mesh);

  EXPECT_EQ(record.rotation, (Point3{0, 0, 0}));
  EXPECT_EQ(record.scale, (Point3{1, 1, 1}));
  EXPECT_EQ(record.translation, (Point3{3, 0, 0}));
  // (1,0,0) -> (c, 1, 0) -> (3 + c, 1, 0), and 3 + c rounds to 3.
  EXPECT_TRUE(bitsEqual(mesh[0], (Point3{3, 1, 0})));
  // (0,2,0) -> (-2, 2c, 0) -> (1, 2c, 0).
  EXPECT_TRUE(bitsEqual(mesh[1], (Point3{1, 2 * cosQuarter, 0})));
}

// A half turn about Y is about the world axis, not the mesh centre.
TEST(ObjectTransform, HalfTurnAboutYMovesTheCentreAcrossTheOrigin) {
  std::mt19937 random(99);
  std::uniform_real_distribution<float> offset(-1.0F, 1.0F);
  std::vector<Point3> mesh(300);
  for (Point3& p : mesh) p = {5.0F + offset(random), offset(random), offset(random)};
  // Pin the bounding box to exactly 4..6, -1..1, -1..1.
  mesh[0] = {4, -1, -1};
  mesh[1] = {6, 1, 1};

  ObjectTransform record = resetRecord();
  record.rotation.y = 180.0F;
  applyObjectTransform(record, mesh);

  Point3 lo = mesh[0];
  Point3 hi = mesh[0];
  for (std::size_t n = 0; n < mesh.size(); ++n) {
    lo = {std::min(lo.x, mesh[n].x), std::min(lo.y, mesh[n].y), std::min(lo.z, mesh[n].z)};
    hi = {std::max(hi.x, mesh[n].x), std::max(hi.y, mesh[n].y), std::max(hi.z, mesh[n].z)};
  }
  EXPECT_NEAR((lo.x + hi.x) / 2, -5.0, 1e-5);
  EXPECT_NEAR((lo.y + hi.y) / 2, 0.0, 1e-5);
  EXPECT_NEAR((lo.z + hi.z) / 2, 0.0, 1e-5);
  EXPECT_NEAR(hi.x - lo.x, 2.0, 1e-5);  // the size is kept
}

}  // namespace
