// Whole sessions through the in-memory backend: the start-up screen, the
// beeping keys, quitting, selections, the grid style, views, clearing, zoom
// wiring, and load-edit-deform-save cycles with their exact output files.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "session_support.h"

namespace {

// One triangle a line, CR LF ends; centre (0, 0, 0), all inside the unit box.
const std::string triangleFile =
    ".5 0 0 -.5 .25 .75 .25 0 0\r\n"
    "-.5 0 0 1.5 0 0 0 0 0\r\n";

TEST(StartupTest, ShowsPanelSeparatorAndEmptyDrawingArea) {
  ScratchFolder folder;
  Session session("");
  EXPECT_TRUE(session.inputEnded);
  EXPECT_EQ(session.text(1, 62), " VELM FFD Modeler  ");
  EXPECT_EQ(session.text(4, 62, 17), "[C]lrScr [r]edraw");
  EXPECT_EQ(session.text(7, 62, 15), "[N]ode  [P]atch");
  EXPECT_EQ(session.text(8, 62, 8), "[O]bject");
  EXPECT_EQ(session.text(15, 62, 8), "Hmin -1 ");
  EXPECT_EQ(session.text(16, 62, 8), "Vmin -1 ");
  EXPECT_EQ(session.text(17, 62, 8), "Hmax  1 ");
  EXPECT_EQ(session.text(18, 62, 8), "Vmax  1 ");
  EXPECT_EQ(session.text(24, 62, 6), "[E]xit");
  EXPECT_EQ(session.text(26, 62, 5), "Info:");
  for (int row : {19, 21, 25, 27, 28}) EXPECT_EQ(session.text(row, 62), std::string(19, ' '));
  for (int y = 0; y < 480; ++y) ASSERT_EQ(session.screen->pixel(480, y), 15) << "y " << y;
  EXPECT_EQ(session.drawingPixels(0), 480 * 480);
  EXPECT_EQ(session.beepCount(), 0);
}

TEST(CommandLoopTest, UnboundKeysBeepAndChangeNothing) {
  ScratchFolder folder;
  Session session("xyzpngtwe{Up}{F1}{Esc}");
  EXPECT_EQ(session.beepCount(), 12);
  EXPECT_EQ(session.state.editMode, EditMode::None);
  EXPECT_EQ(session.state.gridStyle, 3);
  EXPECT_EQ(session.drawingPixels(0), 480 * 480);  // nothing was redrawn
}

struct QuitCase {
  const char* answer;
  bool quits;
};

// "quitsOn_yes", "staysOn_N", "staysOn_Enter" (the empty answer).
std::string quitCaseName(const QuitCase& c) {
  const std::string answer = c.answer;
  return (c.quits ? "quitsOn_" : "staysOn_") + (answer.empty() ? "Enter" : answer);
}

void PrintTo(const QuitCase& c, std::ostream* out) { *out << quitCaseName(c); }

class QuitTest : public ::testing::TestWithParam<QuitCase> {};

TEST_P(QuitTest, AnswerDecidesWhetherTheProgramEnds) {
  ScratchFolder folder;
  Session session(std::string("E") + GetParam().answer + "\nr");
  EXPECT_EQ(session.beepCount(), 1);  // "E" itself beeps
  EXPECT_EQ(session.screen->programEnded(), GetParam().quits);
  EXPECT_EQ(session.inputEnded, !GetParam().quits);
  if (!GetParam().quits) {
    EXPECT_EQ(session.state.lastKey, "r");
  }
}

INSTANTIATE_TEST_SUITE_P(Answers, QuitTest,
                         ::testing::Values(QuitCase{"", false}, QuitCase{"N", false},
                                           QuitCase{"n", false}, QuitCase{"no", false},
                                           QuitCase{"No", false}, QuitCase{"Y", true},
                                           QuitCase{"y", true}, QuitCase{"q", true},
                                           QuitCase{"E", true}, QuitCase{"yes", true}),
                         [](const ::testing::TestParamInfo<QuitCase>& info) {
                           return quitCaseName(info.param);
                         });

TEST(CommandLoopTest, AxisAnswerEOpensTheQuitConfirmation) {
  ScratchFolder folder;
  Session session("Re\n");
  EXPECT_EQ(session.state.lastKey, "E");
  EXPECT_EQ(session.text(28, 1, 16), "Quit now Y/[N]? ");
  EXPECT_FALSE(session.screen->programEnded());
  Session quits("We\n2\ny\n");
  EXPECT_TRUE(quits.screen->programEnded());
}

TEST(SelectionTest, PatchAndNodeSelectionsTakeOrRefuse) {
  ScratchFolder folder;
  {
    Session session("P4\n");
    EXPECT_EQ(session.state.editMode, EditMode::None);
    EXPECT_EQ(session.state.selectedPatch, 0);
    EXPECT_GT(session.drawingPixels(15), 0);  // redrawn all the same
  }
  {
    Session session("P2\n");
    EXPECT_EQ(session.state.editMode, EditMode::Patch);
    EXPECT_EQ(session.state.selectedPatch, 2);
    EXPECT_EQ(session.text(7, 62, 15), "[N]ode  <P>atch");
  }
  {
    Session session("N2\n5\n1\n");
    EXPECT_EQ(session.state.editMode, EditMode::None);
    EXPECT_EQ(session.state.selectedPatch, 2);
    EXPECT_EQ(session.state.selectedRow, 0);
    EXPECT_EQ(session.state.selectedCol, 0);
  }
  {
    Session session("N7\n1\n1\n");
    EXPECT_EQ(session.state.editMode, EditMode::None);
    EXPECT_EQ(session.state.selectedPatch, 0);
  }
  {
    Session session("N1\n2\n3\n");
    EXPECT_EQ(session.state.editMode, EditMode::Node);
    EXPECT_EQ(session.state.selectedPatch, 1);
    EXPECT_EQ(session.state.selectedRow, 2);
    EXPECT_EQ(session.state.selectedCol, 3);
    EXPECT_EQ(session.text(7, 62, 15), "<N>ode  [P]atch");
  }
  {
    Session session("O");
    EXPECT_EQ(session.state.editMode, EditMode::Object);
    EXPECT_EQ(session.text(7, 62, 15), "[N]ode  [P]atch");
    EXPECT_EQ(session.text(8, 62, 8), "<O>bject");
    EXPECT_EQ(session.drawingPixels(0), 480 * 480);  // O does not redraw
  }
}

TEST(CommandLoopTest, GridKeyCyclesThroughTheStyles) {
  ScratchFolder folder;
  for (int presses = 1; presses <= 5; ++presses) {
    Session session(std::string(static_cast<std::size_t>(presses), 'G'));
    EXPECT_EQ(session.state.gridStyle, (presses + 3) % 4) << presses;
  }
}

TEST(CommandLoopTest, ClearThenRedrawBringsTheSceneBack) {
  ScratchFolder folder;
  Session cleared("rC");
  EXPECT_EQ(cleared.drawingPixels(0), 480 * 480);
  EXPECT_EQ(cleared.screen->pixel(480, 100), 15);  // the separator survives
  EXPECT_EQ(cleared.text(1, 62, 17), " VELM FFD Modeler");
  Session redrawn("rCr");
  EXPECT_GT(redrawn.drawingPixels(15), 0);
}

TEST(CommandLoopTest, ViewKeysSetTheAnglesOnly) {
  ScratchFolder folder;
  Session session("i\nZ");
  const View& view = session.state.views[0];
  EXPECT_EQ(view.angleX, -1.57079637F);
  EXPECT_EQ(view.angleY, 0.0F);
  EXPECT_EQ(view.Hmax, 0.5F);  // the zoom stays in force
  EXPECT_EQ(session.text(15, 62, 9), "Hmin -.5 ");
  EXPECT_EQ(session.text(17, 62, 9), "Hmax  .5 ");
}

TEST(FileCommandTest, LoadEditDeformSaveCycle) {
  ScratchFolder folder;
  folder.write("tri.raw", triangleFile);
  // Load, deform with the unedited grid, save under a new name, quit. The
  // origin keeps only the float rounding of the nodes carrying the centre.
  Session session("ltri.raw\nFsout.raw\nEy\n");
  EXPECT_TRUE(session.screen->programEnded());
  EXPECT_EQ(session.state.triangleCount, 2);
  EXPECT_EQ(session.state.meshFileName, "out.raw");
  EXPECT_EQ(session.state.selectedPatch, 3);
  EXPECT_EQ(folder.read("out.raw"),
            " .490625   0   0  -.490625   .2441406   .7417971   .2441406   0   0 \r\n"
            "-.490625   0   0   1.5   0   0  -5.960464E-08   0   0 \r\n");
  // The save's progress counter shows 3t - 2 of the last triangle.
  EXPECT_EQ(session.text(1, 1, 3), "   ");  // cleared by the redraw after the save
}

TEST(FileCommandTest, LoadWritesInfoLinesAndFailuresKeepTheProgramRunning) {
  ScratchFolder folder;
  folder.write("tri.raw", triangleFile);
  Session loaded("ltri.raw\n");
  EXPECT_EQ(loaded.text(27, 62, 9), "<tri.raw>");
  EXPECT_EQ(loaded.text(28, 62, 12), "< 2 > poly's");
  EXPECT_EQ(loaded.state.meshCentre, (Point3{0.5F, 0.125F, 0.375F}));
  EXPECT_EQ(loaded.state.grid.gridScale, (Point3{1, 1, 1}));

  Session missing("lmissing.raw\n");
  EXPECT_EQ(missing.text(28, 1, 15), "File not found ");
  EXPECT_EQ(missing.text(27, 62, 8), "<-none->");
  EXPECT_EQ(missing.state.meshFileName, "-none-");
  EXPECT_EQ(missing.state.triangleCount, 0);
  // The program goes on: the next key runs, and its redraw wipes the message.
  Session goesOn("lmissing.raw\nG");
  EXPECT_EQ(goesOn.state.gridStyle, 0);
  EXPECT_EQ(goesOn.text(28, 1, 15), std::string(15, ' '));
}

TEST(FileCommandTest, EmptySaveAnswerSavesUnderTheCurrentName) {
  ScratchFolder folder;
  Session session("s\n");
  EXPECT_TRUE(folder.exists("-none-"));
  EXPECT_EQ(folder.read("-none-"), "");
}

TEST(EditingTest, ObjectRotationAndWholeGridScaling) {
  ScratchFolder folder;
  folder.write("tri.raw", triangleFile);
  Session session("ltri.raw\nORy\n90\nWa\n-2\n");
  EXPECT_FLOAT_EQ(session.state.mesh[1].x, -2.1855695e-08F);
  EXPECT_EQ(session.state.mesh[1].y, 0.0F);
  EXPECT_EQ(session.state.mesh[1].z, -0.5F);
  EXPECT_EQ(session.state.objectTransform.rotation, (Point3{0, 90, 0}));
  EXPECT_EQ(session.state.grid.gridScale, (Point3{2, 2, 2}));
  EXPECT_EQ(session.state.grid.frozenGridScale, (Point3{1, 1, 1}));
  EXPECT_EQ(session.state.lastKey, "A");
}

TEST(EditingTest, NodeAndPatchEditsFollowTheirZeroRules) {
  ScratchFolder folder;
  folder.write("tri.raw", triangleFile);
  // Node (col 3, row 3, patch 3): scale X by a text that reads 0 flattens x.
  Session flattened("ltri.raw\nN3\n3\n3\nSX\nabc\n");
  EXPECT_EQ(node(flattened.state.grid, 3, 3, 3).x, 0.0F);
  EXPECT_EQ(node(flattened.state.grid, 3, 3, 3).y, 1.125F);
  // Patch 2: scaling Y by 0 leaves it as it was.
  Session patch("ltri.raw\nP2\nSY\n0\n");
  Session reference("ltri.raw\nP2\n");
  EXPECT_EQ(patch.state.grid.nodes, reference.state.grid.nodes);
  // With no mode the prompts show and nothing changes.
  Session none("ltri.raw\nRX\n45\n");
  EXPECT_EQ(none.state.grid.nodes, reference.state.grid.nodes);
  EXPECT_EQ(none.state.mesh, reference.state.mesh);
}

TEST(EditingTest, EditsThatWouldOverflowChangeNothingAndSaySo) {
  ScratchFolder folder;
  folder.write("tri.raw", triangleFile);
  // The first scaling by 1e30 fits; the second would give infinities.
  Session object("ltri.raw\nOSX\n1e30\nSX\n1e30\n");
  EXPECT_EQ(object.state.mesh[1].x, 0.5F * 1e30F);
  EXPECT_EQ(object.text(28, 1, 9), "Overflow ");
  // An amount beyond the float range is refused before anything moves.
  Session amount("ltri.raw\nOTY\n1e39\n");
  EXPECT_EQ(amount.state.mesh[2].y, 0.25F);
  EXPECT_EQ(amount.text(28, 1, 9), "Overflow ");
  // The node scaling multiplies by the 64-bit amount: a finite product is taken.
  Session selected("ltri.raw\nN0\n0\n1\n");
  const float x = node(selected.state.grid, 1, 0, 0).x;
  Session node1e39("ltri.raw\nN0\n0\n1\nSX\n1e39\n");
  const float scaled = node(node1e39.state.grid, 1, 0, 0).x;
  EXPECT_TRUE(std::isfinite(scaled));
  EXPECT_EQ(scaled, static_cast<float>(static_cast<double>(x) * 1e39));
  EXPECT_EQ(node1e39.text(28, 1, 9), std::string(9, ' '));
  // With no mode nothing is edited, so nothing is reported.
  Session none("RX\n1e39\n");
  EXPECT_EQ(none.text(28, 1, 9), std::string(9, ' '));
  // Whole-grid scalings: the grid keeps its last finite size.
  Session grid("ltri.raw\nWA\n1e30\nWA\n1e30\n");
  EXPECT_EQ(grid.state.grid.gridScale, (Point3{1e30F, 1e30F, 1e30F}));
  EXPECT_EQ(grid.text(28, 1, 9), "Overflow ");
  Session fits("ltri.raw\nWA\n1e30\n");
  EXPECT_EQ(fits.text(28, 1, 9), std::string(9, ' '));
}

}  // namespace
