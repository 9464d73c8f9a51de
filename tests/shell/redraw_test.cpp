// Tests of the scene the shell hands to the drawing: the records of the state
// it refers to, the highlight each edit mode gives, and the marker radius.
#include "shell/redraw.h"

#include <gtest/gtest.h>

#include "shell/modeller_state.h"
#include "view/view.h"

namespace {

// Sets fields of a fresh ModellerState and compares them with the Scene that sceneOf makes of it.
// One test runs a table of edit modes; the other compares addresses, so it fails if the scene
// holds copies of the records. A scene therefore depends on its state staying alive and its
// vectors keeping their storage.
struct ModeCase {
  const char* name;
  EditMode mode;
  Highlight highlight;
};

TEST(SceneOfState, HighlightFollowsTheEditMode) {
  const ModeCase cases[] = {
      {"no mode highlights nothing", EditMode::None, Highlight::None},
      {"Node mode highlights the node", EditMode::Node, Highlight::Node},
      {"Patch mode highlights the patch", EditMode::Patch, Highlight::Patch},
      {"Object mode highlights nothing", EditMode::Object, Highlight::None},
  };
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(c.name);
    ModellerState state = createModellerState();
    state.editMode = c.mode;
    // Three different numbers, so that a mix-up of patch, column and row shows; they must come
    // through even in modes that highlight nothing.
    state.selectedPatch = 2;
    state.selectedCol = 1;
    state.selectedRow = 3;
    const Scene scene = sceneOf(state);
    EXPECT_EQ(scene.selection.highlight, c.highlight);
    EXPECT_EQ(scene.selection.patch, 2);
    EXPECT_EQ(scene.selection.col, 1);
    EXPECT_EQ(scene.selection.row, 3);
  }
}

TEST(SceneOfState, RefersToTheStateRecords) {
  ModellerState state = createModellerState();
  state.mesh.geometry.positions.assign(21, Point3{});
  state.mesh.proxy.corners.assign(21, 0);
  // The -250 gives the marker radius checked below: 250 / 100 = 2.5. Its negative sign makes the
  // test cover the absolute value.
  ASSERT_EQ(setWorldLimits(state.view, -3.0F, -1.0F, -250.0F, 1.0F), 1.0F);
  const Scene scene = sceneOf(state);
  EXPECT_EQ(&scene.view, &state.view);
  EXPECT_EQ(scene.positions.data(), state.mesh.geometry.positions.data());
  EXPECT_EQ(scene.positions.size(), 21U);
  EXPECT_EQ(scene.corners.data(), state.mesh.proxy.corners.data());
  EXPECT_EQ(scene.corners.size(), 21U);
  EXPECT_EQ(&scene.grid, &state.grid);
  EXPECT_EQ(nodeMarkerRadius(scene.view), 2.5F);  // |Hmax| / 100
}

}  // namespace
