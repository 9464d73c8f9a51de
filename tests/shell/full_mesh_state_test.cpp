// The full mesh beside the array: the bounding-box centre (evaluated in double,
// rounded once), what adopting a mesh sets (proxy in the array, counts, centre,
// scales, the note), dropping it, and the array as a soup for a model save.
#include "shell/full_mesh_state.h"

#include <gtest/gtest.h>

#include <limits>

#include "shell/modeller_state.h"
#include "support/float_bits.h"
#include "support/generated_mesh.h"

namespace {

TEST(FullMeshState, BoundingBoxCentreIsTheMidpointOfEachAxis) {
  const float floatMax = std::numeric_limits<float>::max();
  const struct {
    const char* name;
    std::vector<Point3> points;
    Point3 centre;
  } cases[] = {
      {"no points", {}, {0, 0, 0}},
      {"one point", {{1, -2, 3}}, {1, -2, 3}},
      {"each axis on its own", {{1, 8, 3}, {-3, 2, 3.5F}, {0, 5, -1}}, {-1, 5, 1.25F}},
      // In float the sum would be an infinity; in double it is not.
      {"near the float limit",
       {{floatMax, floatMax, -floatMax}, {floatMax, 0, -floatMax}},
       {floatMax, floatMax / 2, -floatMax}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(sameBits(boundingBoxCentre(c.points), c.centre));
  }
}

TEST(FullMeshState, AdoptingPutsTheProxyInTheArray) {
  ModellerState state = createModellerState();
  state.grid.gridScale = {2, 3, 4};
  const FullMesh torus = generatedTorus(100, 50);  // 10 000 triangles
  const std::string note = adoptFullMesh(state, torus, ModelScene{}, {0.5F, 0, 0});
  ASSERT_TRUE(state.fullMesh.inUse());
  EXPECT_EQ(note, "Showing " + std::to_string(state.triangleCount) + " of 10000 triangles");
  EXPECT_LE(state.triangleCount, maxTriangles);
  EXPECT_EQ(state.fullMesh.proxy.corners.size(), 3 * static_cast<std::size_t>(state.triangleCount));
  for (std::size_t k = 0; k < state.fullMesh.proxy.corners.size(); ++k) {
    ASSERT_TRUE(sameBits(state.mesh[k + 1], torus.positions[state.fullMesh.proxy.corners[k]]));
  }
  EXPECT_EQ(state.meshCentre, (Point3{0.5F, 0, 0}));
  EXPECT_EQ(state.grid.gridScale, (Point3{1, 1, 1}));
  EXPECT_EQ(state.grid.frozenGridScale, (Point3{1, 1, 1}));
  EXPECT_EQ(editableVertices(state).size(), torus.positions.size());

  // After the positions move, a refresh copies them into the array again.
  for (Point3& p : state.fullMesh.full.positions) p.x += 1;
  refreshProxyVertices(state);
  EXPECT_TRUE(
      sameBits(state.mesh[1], state.fullMesh.full.positions[state.fullMesh.proxy.corners[0]]));

  dropFullMesh(state);
  EXPECT_FALSE(state.fullMesh.inUse());
}

TEST(FullMeshState, SmallMeshIsWholeWithoutANote) {
  ModellerState state = createModellerState();
  const FullMesh torus = generatedTorus(10, 5);  // 100 triangles
  EXPECT_EQ(adoptFullMesh(state, torus, ModelScene{}, {}), "");
  EXPECT_EQ(state.triangleCount, 100);
  EXPECT_EQ(state.fullMesh.proxy.corners, torus.triangles);
}

TEST(FullMeshState, ArraySoupIsTheLiveElements) {
  ModellerState state = createModellerState();
  state.mesh[1] = {1, 2, 3};
  state.mesh[2] = {4, 5, 6};
  state.mesh[3] = {7, 8, 9};
  state.mesh[4] = {-1, -1, -1};  // not live
  state.triangleCount = 1;
  const FullMesh soup = arraySoup(state);
  EXPECT_EQ(soup.positions, (std::vector<Point3>{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}));
  EXPECT_EQ(soup.triangles, (std::vector<std::uint32_t>{0, 1, 2}));
  EXPECT_EQ(editableVertices(state).size(), 3U);
}

}  // namespace
