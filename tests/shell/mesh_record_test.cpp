// The mesh record: what adopting a mesh sets (proxy, counting, centre, scales,
// the note).
#include "shell/mesh_record.h"

#include <gtest/gtest.h>

#include "shell/modeller_state.h"
#include "support/float_bits.h"
#include "support/generated_mesh.h"

namespace {

TEST(MeshRecord, AdoptingABigMeshDrawsItsProxy) {
  ModellerState state = createModellerState();
  // Scales other than 1 beforehand, so that the check for 1 at the end proves adopting resets
  // them.
  state.grid.gridScale = {2, 3, 4};
  const FullMesh torus = generatedTorus(100, 50);  // 10 000 triangles
  const std::string note = adoptMesh(state, torus, ModelScene{}, {0.5F, 0, 0}, MeshCounting::Once);
  const std::int16_t drawn = drawnTriangleCount(state.mesh);
  // The count in the note comes from the state itself, so the test fixes no exact proxy size, only
  // the bounds below.
  EXPECT_EQ(note, "Showing " + std::to_string(drawn) + " of 10000 triangles");
  EXPECT_GT(drawn, 0);
  EXPECT_LE(drawn, 1666);
  EXPECT_EQ(state.mesh.proxy.corners.size(), 3 * static_cast<std::size_t>(drawn));
  // Proxy corners are indices into the full mesh's positions, three a triangle, so one past the
  // end would read outside the array.
  for (const std::uint32_t corner : state.mesh.proxy.corners) {
    ASSERT_LT(corner, torus.positions.size());
  }
  // Only the drawing is reduced: the geometry keeps the position of every vertex.
  EXPECT_EQ(state.mesh.geometry.positions, torus.positions);
  EXPECT_EQ(state.mesh.counting, MeshCounting::Once);
  EXPECT_EQ(state.meshCentre, (Point3{0.5F, 0, 0}));
  EXPECT_EQ(state.grid.gridScale, (Point3{1, 1, 1}));
  EXPECT_EQ(state.grid.frozenGridScale, (Point3{1, 1, 1}));
}

TEST(MeshRecord, SmallMeshIsWholeWithoutANote) {
  ModellerState state = createModellerState();
  const FullMesh torus = generatedTorus(10, 5);  // 100 triangles
  EXPECT_EQ(adoptMesh(state, torus, ModelScene{}, {}, MeshCounting::EachElement), "");
  EXPECT_EQ(drawnTriangleCount(state.mesh), 100);
  // Drawn whole, the proxy repeats the mesh's own index list in the same order, 300 corners for
  // 100 triangles.
  EXPECT_EQ(state.mesh.proxy.corners, torus.triangles);
  EXPECT_EQ(state.mesh.counting, MeshCounting::EachElement);
}

}  // namespace
