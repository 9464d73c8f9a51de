// Tests of the control grid: the rebuild around the mesh centre, the
// whole-grid scaling and freeze, and the node and patch edits about the
// world origin.
#include "deform/control_grid.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "geometry/point_transforms.h"
#include "support/point_checks.h"

namespace {

// Indices 0 to 3 use the same four values on every axis: the outer nodes at -1 and 1, the inner
// ones at -0.3 and 0.3, so the spacing is 0.7, 0.6, 0.7 and not even.
constexpr float templateValue[4] = {-1.0F, -0.3F, 0.3F, 1.0F};

// The grid as the load command leaves it: both scales (1, 1, 1) unless given.
struct LoadedGrid {
  ControlGrid grid;

  // The scales are set before buildGrid because the build reads gridScale. Both members are
  // initialised before the body runs, so meshCentre is ready to use although it is declared after
  // this constructor.
  explicit LoadedGrid(Point3 centre, Point3 scale = {1.0F, 1.0F, 1.0F}) : meshCentre(centre) {
    grid.gridScale = scale;
    grid.frozenGridScale = scale;
    buildGrid(grid, meshCentre);
  }
  // Kept because scaleWholeGrid takes the centre as an argument: a test that rescales must pass
  // the one the grid was built around.
  Point3 meshCentre;
};

void expectNear(Point3 actual, Point3 expected, float tolerance) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST(BuildGrid, PlacesTheNodesAroundTheMeshCentre) {
  const LoadedGrid loaded({0.0F, 1.0F, 0.0F});
  struct Case {
    int col, row, patch;
    Point3 expected;
  };
  // The patch index runs along y and the row index along z. For (1, 2, 0), column 1 gives x =
  // -0.3, patch 0 gives y = -1 + 1 = 0 and row 2 gives z = 0.3.
  const Case cases[] = {
      {0, 0, 0, {-1.0F, 0.0F, -1.0F}},
      {3, 3, 3, {1.0F, 2.0F, 1.0F}},
      {1, 2, 0, {-0.3F, 0.0F, 0.3F}},
      {2, 1, 3, {0.3F, 2.0F, -0.3F}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.col) + "," + std::to_string(c.row) + "," +
                 std::to_string(c.patch));
    EXPECT_EQ(node(loaded.grid, c.col, c.row, c.patch), c.expected);
  }
  // The build also records the centre and the grid scale in the patch triples, although the nodes
  // already contain both.
  EXPECT_EQ(loaded.grid.patchTranslation[0], loaded.meshCentre);
  EXPECT_EQ(loaded.grid.patchScale[2], loaded.grid.gridScale);
}

// Every live node is (v(col) gx, v(patch) gy, v(row) gz) + centre, a scale
// component of 0 acting as 1; the nodes of index 4 are never written.
TEST(BuildGrid, EveryNodeFollowsTheTemplateScaleAndCentre) {
  struct Case {
    Point3 scale, centre;
  };
  // In the last case node (0, 0, 0) is (-1 - 2, -1 x 7, -1 + 0.125) = (-3, -7, -0.875): the x
  // scale of 0 leaves the template value as it is.
  const Case cases[] = {{{2.0F, 0.5F, 3.0F}, {0.25F, -1.5F, 4.0F}},
                        {{0.0F, 0.0F, 0.0F}, {0.0F, 0.0F, 0.0F}},
                        {{0.0F, 7.0F, 1.0F}, {-2.0F, 0.0F, 0.125F}}};
  for (const Case& c : cases) {
    const LoadedGrid loaded(c.centre, c.scale);
    // The nodes are compared exactly, so this scales first and adds the centre second; another
    // order could round differently.
    const auto expected = [](float v, float g, float centre) {
      const float scaled = g == 0.0F ? v : v * g;
      return centre == 0.0F ? scaled : scaled + centre;
    };
    for (int k = 0; k < 4; ++k) {
      for (int j = 0; j < 4; ++j) {
        for (int i = 0; i < 4; ++i) {
          const Point3 n = node(loaded.grid, i, j, k);
          EXPECT_EQ(n.x, expected(templateValue[i], c.scale.x, c.centre.x));
          EXPECT_EQ(n.y, expected(templateValue[k], c.scale.y, c.centre.y));
          EXPECT_EQ(n.z, expected(templateValue[j], c.scale.z, c.centre.z));
        }
      }
    }
  }
}

TEST(ScaleWholeGrid, RebuildsTheGridAndLosesEditsButKeepsTheFrozenScale) {
  LoadedGrid loaded({0.0F, 1.0F, 0.0F});
  translateNode(loaded.grid, 0, 0, 0, 'X', 0.5F);
  // The scale is applied about the mesh centre: y becomes -1 x 5 + 1 = -4. The x of -5 shows that
  // the edit of 0.5 is gone.
  EXPECT_TRUE(scaleWholeGrid(loaded.grid, "A", 5.0F, loaded.meshCentre));
  EXPECT_EQ(loaded.grid.gridScale, (Point3{5.0F, 5.0F, 5.0F}));
  EXPECT_EQ(node(loaded.grid, 0, 0, 0), (Point3{-5.0F, -4.0F, -5.0F}));
  EXPECT_EQ(loaded.grid.frozenGridScale, (Point3{1.0F, 1.0F, 1.0F}));
  // Freezing copies the current scale into frozenGridScale and moves no node.
  freezeGrid(loaded.grid);
  EXPECT_EQ(loaded.grid.frozenGridScale, (Point3{5.0F, 5.0F, 5.0F}));
  EXPECT_EQ(node(loaded.grid, 0, 0, 0), (Point3{-5.0F, -4.0F, -5.0F}));
}

TEST(ScaleWholeGrid, AxisAndFactorTable) {
  struct Case {
    const char* axis;
    float factor;
    Point3 expectedScale;
    bool rebuilt;
  };
  // A negative factor counts by its magnitude. An axis name other than X, Y, Z or A changes no
  // scale but still rebuilds the grid, while a factor of 0 of either sign does nothing and returns
  // false.
  const Case cases[] = {
      {"X", -2.0F, {2.0F, 1.0F, 1.0F}, true},  {"Y", 3.0F, {1.0F, 3.0F, 1.0F}, true},
      {"Z", 0.5F, {1.0F, 1.0F, 0.5F}, true},   {"A", -2.0F, {2.0F, 2.0F, 2.0F}, true},
      {"Q", 2.0F, {1.0F, 1.0F, 1.0F}, true},   {"x", 2.0F, {1.0F, 1.0F, 1.0F}, true},
      {"XY", 2.0F, {1.0F, 1.0F, 1.0F}, true},  {"A", 0.0F, {1.0F, 1.0F, 1.0F}, false},
      {"X", -0.0F, {1.0F, 1.0F, 1.0F}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.axis) + " " + std::to_string(c.factor));
    LoadedGrid loaded({0.0F, 0.0F, 0.0F});
    // This edit is the marker: a rebuild wipes it out, so the node tells a rebuild from no action
    // even where the scale stays (1, 1, 1).
    translateNode(loaded.grid, 1, 1, 1, 'Y', 0.25F);
    const Point3 edited = node(loaded.grid, 1, 1, 1);
    EXPECT_EQ(scaleWholeGrid(loaded.grid, c.axis, c.factor, loaded.meshCentre), c.rebuilt);
    EXPECT_EQ(loaded.grid.gridScale, c.expectedScale);
    const Point3 rebuiltNode{-0.3F * c.expectedScale.x, -0.3F * c.expectedScale.y,
                             -0.3F * c.expectedScale.z};
    EXPECT_EQ(node(loaded.grid, 1, 1, 1), c.rebuilt ? rebuiltNode : edited);
  }
}

TEST(ScaleWholeGrid, BeforeAnyLoadBuildsTheUnitGrid) {
  ControlGrid grid;
  EXPECT_TRUE(scaleWholeGrid(grid, "A", 2.0F, Point3{}));
  // The scale is multiplied by the factor, so a component of 0 stays 0, and the build then treats
  // it as 1.
  EXPECT_EQ(grid.gridScale, Point3{});
  EXPECT_EQ(node(grid, 0, 0, 0), (Point3{-1.0F, -1.0F, -1.0F}));
  EXPECT_EQ(node(grid, 3, 3, 3), (Point3{1.0F, 1.0F, 1.0F}));
}

TEST(TransformPatch, ScalesThenRotatesThenTranslates) {
  LoadedGrid loaded({0.0F, 0.0F, 0.0F});
  resetPatchTransforms(loaded.grid);
  // The values make the order visible: rotating before scaling would end at (2, 4, -1), and
  // translating before rotating at (-2, 2, -1).
  loaded.grid.patchScale[0] = {2.0F, 1.0F, 1.0F};
  loaded.grid.patchRotation[0] = {0.0F, 0.0F, 90.0F};
  loaded.grid.patchTranslation[0] = {0.0F, 3.0F, 0.0F};
  transformPatch(loaded.grid, 0);
  // (1, -1, -1) -> scale (2, -1, -1) -> about Z (1, 2, -1) -> translate (1, 5, -1).
  expectNear(node(loaded.grid, 3, 0, 0), {1.0F, 5.0F, -1.0F}, 1e-6F);
  // The check above allows for rounding in the rotation; this one requires the exact floats that
  // rotateZ gives.
  const Point3 scaled{2.0F, -1.0F, -1.0F};
  const Point3 rotated = rotateZ(scaled, degreesToRadians(90.0F));
  EXPECT_EQ(node(loaded.grid, 3, 0, 0), (Point3{rotated.x, rotated.y + 3.0F, rotated.z}));
  EXPECT_EQ(node(loaded.grid, 3, 0, 1), (Point3{1.0F, -0.3F, -1.0F}));  // other patches stay
}

TEST(PatchEdits, RotateAboutTheWorldAxisNotThePatchCentre) {
  LoadedGrid loaded({5.0F, 0.0F, 0.0F});
  EXPECT_EQ(node(loaded.grid, 0, 0, 1), (Point3{4.0F, -0.3F, -1.0F}));
  rotatePatch(loaded.grid, 1, 'Y', 90.0F);
  // About the world Y axis, x takes the old z and z the negated old x, so (4, -1) becomes (-1,
  // -4). A turn about the patch's own centre, x = 5, would give (4, 1).
  expectNear(node(loaded.grid, 0, 0, 1), {-1.0F, -0.3F, -4.0F}, 1e-5F);
  EXPECT_EQ(node(loaded.grid, 0, 0, 0), (Point3{4.0F, -1.0F, -1.0F}));
  EXPECT_EQ(loaded.grid.patchRotation[1], (Point3{0.0F, 90.0F, 0.0F}));
  // The build had stored the centre (5, 0, 0) here. The edit must clear it, or the patch would be
  // shifted by the centre a second time.
  EXPECT_EQ(loaded.grid.patchTranslation[1], Point3{});
  EXPECT_EQ(loaded.grid.patchScale[1], (Point3{1.0F, 1.0F, 1.0F}));
}

// A second edit starts from the nodes the first left and does not repeat the
// rebuild's centre translation.
TEST(PatchEdits, TwoEditsInARowCompose) {
  LoadedGrid loaded({5.0F, 0.0F, 0.0F});
  translatePatch(loaded.grid, 2, 'X', 1.0F);
  scalePatch(loaded.grid, 2, 'X', 2.0F);
  for (int row = 0; row < 4; ++row) {
    for (int col = 0; col < 4; ++col) {
      const Point3 n = node(loaded.grid, col, row, 2);
      // For column 0 this is 2 x ((-1 + 5) + 1) = 10. The brackets follow the order of the edits,
      // so that each step rounds as it does in the grid.
      EXPECT_EQ(n.x, 2.0F * ((templateValue[col] + 5.0F) + 1.0F));
      EXPECT_EQ(n.y, 0.3F);
      EXPECT_EQ(n.z, templateValue[row]);
    }
  }
  EXPECT_EQ(node(loaded.grid, 0, 0, 3), (Point3{4.0F, 1.0F, -1.0F}));
}

TEST(PatchEdits, ScaleFactorZeroOrOneLeavesThePatch) {
  // For a patch, 0 means no scaling and does not flatten it, unlike in scaleNode.
  for (const float factor : {0.0F, -0.0F, 1.0F}) {
    for (const char axis : {'X', 'Y', 'Z'}) {
      LoadedGrid loaded({0.5F, 1.0F, -2.0F});
      const ControlGrid before = loaded.grid;
      scalePatch(loaded.grid, 1, axis, factor);
      EXPECT_EQ(loaded.grid.nodes, before.nodes);
    }
  }
  LoadedGrid loaded({0.0F, 0.0F, 0.0F});
  scalePatch(loaded.grid, 3, 'Z', -1.0F);
  // The sign of a patch factor is kept, so -1 mirrors z from -1 to 1; scaleWholeGrid would drop
  // the sign.
  EXPECT_EQ(node(loaded.grid, 0, 0, 3), (Point3{-1.0F, 1.0F, 1.0F}));
}

TEST(NodeEdits, ScaleNodeAppliesEveryFactor) {
  struct Case {
    char axis;
    double factor;
    Point3 expected;  // node (2, 1, 3) of the unit grid is (0.3, 1, -0.3)
  };
  const Case cases[] = {
      {'X', 0.0, {0.0F, 1.0F, -0.3F}},
      {'Z', -1.0, {0.3F, 1.0F, 0.3F}},
      {'Y', 2.5, {0.3F, 2.5F, -0.3F}},
      // The amount is a double: 0.3f x 1.7 rounds to a float other than 0.3f x 1.7f.
      {'X', 1.7, {static_cast<float>(static_cast<double>(0.3F) * 1.7), 1.0F, -0.3F}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.axis) + " " + std::to_string(c.factor));
    LoadedGrid loaded({0.0F, 0.0F, 0.0F});
    scaleNode(loaded.grid, 2, 1, 3, c.axis, c.factor);
    EXPECT_EQ(node(loaded.grid, 2, 1, 3), c.expected);
    // The neighbour in the same row and patch must stay put, which shows that the edit reaches one
    // node only.
    EXPECT_EQ(node(loaded.grid, 1, 1, 3), (Point3{-0.3F, 1.0F, -0.3F}));
  }
}

TEST(NodeEdits, RotateAndTranslateOneNodeAboutTheOrigin) {
  LoadedGrid loaded({2.0F, 0.0F, 0.0F});
  rotateNode(loaded.grid, 3, 0, 0, 'Z', 90.0F);  // from (3, -1, -1)
  expectNear(node(loaded.grid, 3, 0, 0), {1.0F, 3.0F, -1.0F}, 1e-6F);
  EXPECT_EQ(node(loaded.grid, 3, 0, 0),
            rotateZ(Point3{3.0F, -1.0F, -1.0F}, degreesToRadians(90.0F)));
  translateNode(loaded.grid, 0, 3, 2, 'Y', -0.5F);  // from (1, 0.3, 1)
  EXPECT_EQ(node(loaded.grid, 0, 3, 2), (Point3{1.0F, 0.3F - 0.5F, 1.0F}));
  // A turn by 0 degrees must leave the node exactly as built, hence the exact comparison with the
  // sum -0.3 + 2.
  rotateNode(loaded.grid, 1, 1, 1, 'X', 0.0F);
  EXPECT_EQ(node(loaded.grid, 1, 1, 1), (Point3{-0.3F + 2.0F, -0.3F, -0.3F}));
  EXPECT_EQ(node(loaded.grid, 2, 0, 0), (Point3{0.3F + 2.0F, -1.0F, -1.0F}));
}

TEST(ResetPatchTransforms, ClearsTheTriplesButNotTheNodes) {
  // A centre and scale away from the neutral values make the build store (1, 2, 3) and (2, 2, 2)
  // in the patch triples, so the reset has something to clear.
  LoadedGrid loaded({1.0F, 2.0F, 3.0F}, {2.0F, 2.0F, 2.0F});
  const ControlGrid before = loaded.grid;
  resetPatchTransforms(loaded.grid);
  for (std::size_t p = 0; p < 4; ++p) {
    EXPECT_EQ(loaded.grid.patchRotation[p], Point3{});
    EXPECT_EQ(loaded.grid.patchTranslation[p], Point3{});
    EXPECT_EQ(loaded.grid.patchScale[p], (Point3{1.0F, 1.0F, 1.0F}));
  }
  // The nodes keep their scale and centre after the reset: node (0, 0, 0) stays at (-1, 0, 1).
  EXPECT_EQ(loaded.grid.nodes, before.nodes);
}

}  // namespace
