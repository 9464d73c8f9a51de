// Deep zooms and huge coordinates in whole sessions: zoom factors like 1e30
// and 1e-30, repeated until the window would leave the float range, and
// meshes and grids near the float limit drawn in every grid style. The
// drawing always finishes, the window stays finite and of non-zero width, and
// the frame and the state keep their invariants.
#include <gtest/gtest.h>

#include <string>

#include "session_support.h"
#include "state_invariants.h"

namespace {

const std::string unitMesh =
    "0 0 0 1 0 0 0 1 0\r\n"
    "0 0 0 0 1 0 0 0 1\r\n";

// Coordinates near the float limit, and a triangle that spans the whole range.
const std::string hugeMesh =
    "3.4E+38 -3.4E+38 1E+38 -1E+38 3.4E+38 0 1 2 3\r\n"
    "-3.4E+38 -3.4E+38 -3.4E+38 3.4E+38 3.4E+38 3.4E+38 0 0 0\r\n";

void expectInvariants(const Session& session) {
  EXPECT_EQ(stateInvariantFailure(session.state), "");
  EXPECT_EQ(screenInvariantFailure(*session.screen), "");
}

struct ZoomStep {
  std::string keys;   // one zoom command with its answer
  float hmax;         // Hmax of view 0 after it (Hmin is -hmax)
  const char* shown;  // row 17 from column 62
};

// Zoom in divides by the factor, zoom out multiplies; a window that would
// underflow to zero width or overflow to infinity is refused and kept.
const ZoomStep zoomSteps[] = {
    {zoomIn("1e30"), 1e-30F, "Hmax  1E-30 "},   {zoomIn("1e30"), 1e-30F, "Hmax  1E-30 "},
    {zoomIn("1e30"), 1e-30F, "Hmax  1E-30 "},   {zoomOut("1e30"), 1.0F, "Hmax  1 "},
    {zoomOut("1e30"), 1e30F, "Hmax  1E+30 "},   {zoomOut("1e30"), 1e30F, "Hmax  1E+30 "},
    {zoomOut("1e30"), 1e30F, "Hmax  1E+30 "},   {zoomIn("1e-30"), 1e30F, "Hmax  1E+30 "},
    {zoomOut("1e-30"), 1.0F, "Hmax  1 "},       {zoomOut("1e-30"), 1e-30F, "Hmax  1E-30 "},
    {zoomOut("1e-30"), 1e-30F, "Hmax  1E-30 "}, {zoomIn("1e-38"), 1e8F, "Hmax  1E+08 "},
    {zoomOut("1e300"), 1e8F, "Hmax  1E+08 "},   {zoomIn("1e300"), 1e8F, "Hmax  1E+08 "},
    {zoomIn("1e-300"), 1e8F, "Hmax  1E+08 "},   {zoomOut("3.4e30"), 3.4e38F, "Hmax  3.4E+38 "},
};

TEST(DeepZoomTest, RepeatedZoomsKeepAFiniteWindowAndTheDrawingFinishes) {
  ScratchFolder folder;
  folder.write("unit.raw", unitMesh);
  std::string script = load("unit.raw");
  for (const ZoomStep& step : zoomSteps) {
    script += step.keys;
    SCOPED_TRACE(script);
    Session session(script);
    EXPECT_TRUE(session.inputEnded);
    EXPECT_EQ(session.state.view.Hmax, step.hmax);
    EXPECT_EQ(session.state.view.Hmin, -step.hmax);
    EXPECT_EQ(session.state.view.Vmax, step.hmax);
    EXPECT_EQ(session.text(17, 62, static_cast<int>(std::string(step.shown).size())), step.shown);
    expectInvariants(session);
  }
}

TEST(DeepZoomTest, TheMeshShowsAgainAtTheStartWindow) {
  ScratchFolder folder;
  folder.write("unit.raw", unitMesh);
  const Session plain(load("unit.raw") + redraw());
  const Session zoomed(load("unit.raw") + zoomIn("1e30") + zoomIn("1e30") + zoomOut("1e30") +
                       zoomOut("1e30") + zoomOut("1e30") + zoomIn("1e30") + redraw());
  EXPECT_EQ(zoomed.state.view.Hmax, 1.0F);
  EXPECT_GT(plain.drawingPixels(7), 0);
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 480; ++x) {
      ASSERT_EQ(zoomed.screen->pixel(x, y), plain.screen->pixel(x, y)) << x << ", " << y;
    }
  }
}

TEST(DeepZoomTest, HugeCoordinatesDrawInEveryGridStyleAndZoom) {
  ScratchFolder folder;
  folder.write("huge.raw", hugeMesh);
  // Every grid style, a node marker and a selected patch, at the start
  // window, zoomed out to the float limit and zoomed deep in.
  std::string styles;
  for (int style = 0; style < 4; ++style) styles += gridStyle() + redraw();
  const std::string script = load("huge.raw") + styles + selectNode(1, 1, 1) + styles +
                             zoomOut("3.4e38") + styles + selectPatch(2) + styles + zoomIn("1e30") +
                             zoomIn("1e30") + styles + deform() + styles + selectObject() +
                             translate('Y', "3.4e38") + scale('X', "1e30");
  Session session(script);
  EXPECT_TRUE(session.inputEnded);
  expectInvariants(session);
  EXPECT_EQ(drawnTriangleCount(session.state.mesh), 2);
  const auto zoomedIn = [](float limit) { return static_cast<float>(limit / 1e30); };
  EXPECT_EQ(session.state.view.Hmax, zoomedIn(zoomedIn(3.4e38F)));
  // The translation and the scaling would overflow: refused, and said so.
  EXPECT_EQ(session.text(28, 1, 9), "Overflow ");
  EXPECT_EQ(session.state.mesh.geometry.positions[0].x, 3.4e38F);
  EXPECT_EQ(session.state.mesh.geometry.positions[1].y, 3.4e38F);

  // Zoomed out to the float limit, the triangle across the whole range is on screen.
  const Session wide(load("huge.raw") + zoomOut("3.4e38"));
  EXPECT_GT(wide.drawingPixels(7), 0);
  expectInvariants(wide);
}

TEST(DeepZoomTest, RefusedWholeGridScalingChangesNothing) {
  ScratchFolder folder;
  folder.write("unit.raw", unitMesh);
  const Session before(load("unit.raw") + scaleGrid('A', "1e38") + selectPatch(1));
  // A second factor of 1e38 would make the grid scale infinite.
  const Session refused(load("unit.raw") + scaleGrid('A', "1e38") + selectPatch(1) +
                        scaleGrid('A', "1e38"));
  EXPECT_EQ(refused.text(28, 1, 9), "Overflow ");
  EXPECT_EQ(refused.state.grid.gridScale, (Point3{1e38F, 1e38F, 1e38F}));
  EXPECT_EQ(refused.state.grid.nodes, before.state.grid.nodes);
  EXPECT_EQ(refused.state.selectedPatch, 1);
  EXPECT_EQ(refused.state.editMode, EditMode::Patch);
  expectInvariants(refused);
}

}  // namespace
