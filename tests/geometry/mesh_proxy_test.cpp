// The proxy of a big mesh: at most the asked number of triangles, corners that
// are full-mesh vertices, the whole mesh when it is small enough, the welding
// of a RAW soup, the sloppy and the sampled fallbacks, the shapes that are
// hard on a simplifier, and the corner copy.
#include "geometry/mesh_proxy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#if defined(FFD_PARALLEL)
#include <tbb/global_control.h>
#endif

#include "reference/build_features.h"
#include "support/float_bits.h"
#include "support/generated_mesh.h"
#include "support/point_checks.h"

namespace {

constexpr std::size_t proxyLimit = 1666;

// Every proxy corner names a full-mesh position; at most `limit` triangles, at least one.
void expectValidProxy(const MeshProxy& proxy, const FullMesh& mesh, std::size_t limit) {
  EXPECT_EQ(proxy.corners.size() % 3, 0U);
  EXPECT_GE(proxy.triangleCount(), 1U);
  EXPECT_LE(proxy.triangleCount(), limit);
  EXPECT_TRUE(std::all_of(proxy.corners.begin(), proxy.corners.end(),
                          [&](std::uint32_t i) { return i < mesh.positions.size(); }));
}

TEST(MeshProxy, SmallMeshIsWholeInOrder) {
  const FullMesh torus = generatedTorus(20, 10);  // 400 triangles
  for (std::size_t limit : {std::size_t{400}, proxyLimit}) {
    const MeshProxy proxy = buildMeshProxy(torus, limit);
    EXPECT_EQ(proxy.method, ProxyMethod::Whole);
    EXPECT_EQ(proxy.corners, torus.triangles);
  }
}

// Largest distance along any axis between the bounding boxes of the proxy's
// corners and of the whole mesh.
float boxDifference(const MeshProxy& proxy, const FullMesh& mesh) {
  Point3 lowProxy{1e9F, 1e9F, 1e9F}, highProxy{-1e9F, -1e9F, -1e9F};
  Point3 lowMesh = lowProxy, highMesh = highProxy;
  auto grow = [](Point3& low, Point3& high, const Point3& p) {
    low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
    high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
  };
  for (std::uint32_t corner : proxy.corners) grow(lowProxy, highProxy, mesh.positions[corner]);
  for (const Point3& p : mesh.positions) grow(lowMesh, highMesh, p);
  return std::max({std::abs(lowProxy.x - lowMesh.x), std::abs(lowProxy.y - lowMesh.y),
                   std::abs(lowProxy.z - lowMesh.z), std::abs(highProxy.x - highMesh.x),
                   std::abs(highProxy.y - highMesh.y), std::abs(highProxy.z - highMesh.z)});
}

// 40 000 triangles go straight to meshopt_simplify, 120 000 through the sloppy pass first.
TEST(MeshProxy, BigIndexedMeshIsSimplifiedToTheLimit) {
  for (const auto& [around, tube] : {std::pair{200U, 100U}, std::pair{400U, 150U}}) {
    SCOPED_TRACE(testing::Message() << "torus " << around << " x " << tube);
    const FullMesh torus = generatedTorus(around, tube);
    const MeshProxy proxy = buildMeshProxy(torus, proxyLimit);
    expectValidProxy(proxy, torus, proxyLimit);
    if (proxySimplifierAvailable()) {
      EXPECT_EQ(proxy.method, ProxyMethod::Simplified);
      // Close to the target on a closed surface, and the same shape.
      EXPECT_GE(proxy.triangleCount(), proxyLimit * 9 / 10);
      EXPECT_LT(boxDifference(proxy, torus), 0.05F);
    } else {
      EXPECT_EQ(proxy.method, ProxyMethod::Sampled);
    }
  }
}

TEST(MeshProxy, RawSoupIsWeldedBeforeSimplifying) {
  const FullMesh soup = soupOf(generatedTorus(100, 50));  // 10000 triangles, 30000 vertices
  const MeshProxy proxy = buildMeshProxy(soup, proxyLimit);
  expectValidProxy(proxy, soup, proxyLimit);
  if (!proxySimplifierAvailable()) GTEST_SKIP() << "built without meshoptimizer";
  EXPECT_EQ(proxy.method, ProxyMethod::Simplified);
  // Welded corners name the first vertex at their position.
  for (std::uint32_t corner : proxy.corners) {
    const Point3 p = soup.positions[corner];
    const auto first = std::find(soup.positions.begin(), soup.positions.end(), p);
    EXPECT_EQ(static_cast<std::size_t>(first - soup.positions.begin()), corner);
  }
}

// Where meshopt_simplify stops above the target the sloppy simplifier takes
// over; where that gives nothing usable either, the triangles are sampled.
TEST(MeshProxy, UncollapsibleMeshesFallBack) {
  const struct {
    std::uint32_t count;
    std::uint32_t pages;
    ProxyMethod method;
  } cases[] = {{1500, 4, ProxyMethod::Sloppy}, {1, 5000, ProxyMethod::Sampled}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.count << " books of " << c.pages << " pages");
    const FullMesh mesh = books(c.count, c.pages);
    const MeshProxy proxy = buildMeshProxy(mesh, proxyLimit);
    expectValidProxy(proxy, mesh, proxyLimit);
    EXPECT_EQ(proxy.method, proxySimplifierAvailable() ? c.method : ProxyMethod::Sampled);
  }
}

// Shapes whose simplification took time that grows faster than the mesh
// (one triangle repeated 20 000 times: 0.8 s; a fan: 0.1 s for 20 000, 0.4 s
// for 50 000; a spine of 20 000 pages: 0.5 s) or stopped the program (flat
// triangles, where the sloppy pass went below the target) go the ways whose
// time is linear, and the result is the same on any number of threads.
TEST(MeshProxy, HardShapesTakeTheLinearWays) {
  const struct {
    const char* name;
    FullMesh mesh;
    ProxyMethod method;
  } cases[] = {
      // Every repeat is the first triangle: that one is the proxy.
      {"one triangle repeated", repeatedTriangle(20000), ProxyMethod::Distinct},
      // No triangle that is not degenerate: a sample, as before.
      {"all corners at one point", pointTriangles(20000), ProxyMethod::Sampled},
      // 20 000 triangles share vertex 0: straight to the sloppy simplifier.
      {"fan", fan(20000), ProxyMethod::Sloppy},
      {"spine of 20 000 pages", books(1, 20000), ProxyMethod::Sampled},
      // The sloppy pass to 50 000 leaves fewer than 1666 triangles.
      {"flat triangles", flatTriangles(150000), ProxyMethod::Sloppy},
      // Most triangles span the mesh: the sloppy pass would find nothing.
      {"random soup", randomSoup(200000), ProxyMethod::Sampled},
      {"long slivers", slivers(20000), ProxyMethod::Simplified},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const MeshProxy proxy = buildMeshProxy(c.mesh, proxyLimit);
    expectValidProxy(proxy, c.mesh, proxyLimit);
    EXPECT_EQ(proxy.method, proxySimplifierAvailable() ? c.method : ProxyMethod::Sampled);
    if (c.method == ProxyMethod::Distinct) {
      EXPECT_EQ(proxy.corners, (std::vector<std::uint32_t>{0, 1, 2}));
    }
    if (c.method == ProxyMethod::Sampled) {
      EXPECT_EQ(proxy.corners, sampleMeshProxy(c.mesh, proxyLimit).corners);
    }
#if defined(FFD_PARALLEL)
    for (const int threads : {1, 3}) {
      const tbb::global_control limit(tbb::global_control::max_allowed_parallelism,
                                      static_cast<std::size_t>(threads));
      EXPECT_EQ(buildMeshProxy(c.mesh, proxyLimit).corners, proxy.corners) << threads << " threads";
    }
#endif
  }
}

// Repeats go whether they start at the same corner or not; a triangle facing
// the other way is another triangle, and degenerate ones do not count. When
// the distinct triangles fit, they are the proxy, in order, first of each.
TEST(MeshProxy, DistinctTrianglesFitWhole) {
  FullMesh mesh = generatedTorus(20, 10);  // 400 distinct triangles
  const std::size_t distinct = mesh.triangles.size() / 3;
  std::vector<std::uint32_t> expected = mesh.triangles;
  for (std::size_t t = 0; t < distinct; ++t) {
    const std::uint32_t a = mesh.triangles[3 * t], b = mesh.triangles[3 * t + 1],
                        c = mesh.triangles[3 * t + 2];
    expected.insert(expected.end(), {a, c, b});  // facing the other way
    // The same triangle from its other corners and with a welded copy of a
    // corner, and degenerate triangles.
    const auto copy = static_cast<std::uint32_t>(mesh.positions.size());
    mesh.positions.push_back(mesh.positions[a]);
    for (std::uint32_t k : {b, c, a, c, a, b, copy, b, c, a, a, b, copy, c, c}) {
      mesh.triangles.push_back(k);
    }
  }
  mesh.triangles.insert(mesh.triangles.end(), expected.begin() + 3 * distinct, expected.end());
  const MeshProxy proxy = buildMeshProxy(mesh, proxyLimit);
  if (!proxySimplifierAvailable()) GTEST_SKIP() << "built without meshoptimizer";
  EXPECT_EQ(proxy.method, ProxyMethod::Distinct);
  EXPECT_EQ(proxy.corners, expected);
}

TEST(MeshProxy, NonFinitePositionsAreSampled) {
  FullMesh torus = generatedTorus(100, 50);
  torus.positions[17].y = std::numeric_limits<float>::quiet_NaN();
  const MeshProxy proxy = buildMeshProxy(torus, proxyLimit);
  EXPECT_EQ(proxy.method, ProxyMethod::Sampled);
  EXPECT_EQ(proxy.corners, sampleMeshProxy(torus, proxyLimit).corners);
}

TEST(MeshProxy, SampleTakesEvenlySpacedTriangles) {
  FullMesh mesh;
  for (std::uint32_t n = 0; n < 30; ++n) {
    mesh.positions.push_back({static_cast<float>(n), 0.0F, 0.0F});
    mesh.triangles.push_back(29 - n);  // triangle t is corners 29-3t, 28-3t, 27-3t
  }
  const MeshProxy proxy = sampleMeshProxy(mesh, 4);  // triangles 0, 2, 5, 7 of 10
  EXPECT_EQ(proxy.method, ProxyMethod::Sampled);
  EXPECT_EQ(proxy.corners,
            (std::vector<std::uint32_t>{29, 28, 27, 23, 22, 21, 14, 13, 12, 8, 7, 6}));
}

TEST(MeshProxy, SameMeshGivesSameProxy) {
  const FullMesh soup = soupOf(generatedTorus(120, 40));
  EXPECT_EQ(buildMeshProxy(soup, proxyLimit).corners, buildMeshProxy(soup, proxyLimit).corners);
}

// A mesh whose positions are joined already is not welded again: the proxy
// is the one the welding gives, and names the same positions as the soup's.
TEST(MeshProxy, JoinedPositionsGiveTheProxyOfTheWelding) {
  for (const FullMesh& soup :
       {soupOf(generatedTorus(100, 50)), randomSoup(5000), soupOf(slivers(4000))}) {
    const FullMesh joined = joinEqualPositions(soup.positions);
    const MeshProxy welded = buildMeshProxy(joined, proxyLimit);
    const MeshProxy asJoined = buildMeshProxy(joined, proxyLimit, ProxyPositions::Joined);
    EXPECT_EQ(asJoined.method, welded.method);
    EXPECT_EQ(asJoined.corners, welded.corners);
    const MeshProxy ofSoup = buildMeshProxy(soup, proxyLimit);
    ASSERT_EQ(ofSoup.corners.size(), asJoined.corners.size());
    for (std::size_t k = 0; k < ofSoup.corners.size(); ++k) {
      ASSERT_TRUE(
          sameBits(soup.positions[ofSoup.corners[k]], joined.positions[asJoined.corners[k]]))
          << "proxy corner " << k;
    }
  }
}

}  // namespace
