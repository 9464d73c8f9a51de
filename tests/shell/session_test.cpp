// Whole sessions through the in-memory backend: the start-up screen, the
// beeping keys, quitting, selections, the grid style, views, clearing, zoom
// wiring, and load-edit-deform-save cycles with their exact output files.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "mesh_state_checks.h"
#include "session_support.h"

namespace {

// One triangle a line, CR LF ends; centre (0, 0, 0), all inside the unit box.
const std::string triangleFile =
    ".5 0 0 -.5 .25 .75 .25 0 0\r\n"
    "-.5 0 0 1.5 0 0 0 0 0\r\n";

// An empty script makes the first wait for a key end the session, so everything checked here was
// drawn before any command ran.
TEST(StartupTest, ShowsPanelSeparatorAndEmptyDrawingArea) {
  ScratchFolder folder;
  Session session("");
  EXPECT_TRUE(session.inputEnded);
  // Without a length the text runs from column 62 to column 80, 19 characters, so the trailing
  // blanks of the title are part of the check.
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
  // The rows between and below the labels must be blank over the whole panel width, columns 62 to
  // 80, which is 19 spaces.
  for (int row : {19, 21, 25, 27, 28}) EXPECT_EQ(session.text(row, 62), std::string(19, ' '));
  // ASSERT rather than EXPECT: a missing separator stops at its first wrong pixel instead of
  // reporting up to 480 failures.
  for (int y = 0; y < 480; ++y) ASSERT_EQ(session.screen->pixel(480, y), 15) << "y " << y;
  EXPECT_EQ(session.drawingPixels(0), 480 * 480);
  EXPECT_EQ(session.beepCount(), 0);
}

TEST(CommandLoopTest, UnboundKeysBeepAndChangeNothing) {
  ScratchFolder folder;
  // Nine letters and three named keys give the twelve beeps. The small p, n, g, t, w and e are not
  // taken for their capitals, which are commands.
  Session session(keys("xyzpngtwe{Up}{F1}{Esc}"));
  EXPECT_EQ(session.beepCount(), 12);
  EXPECT_EQ(session.state.editMode, EditMode::None);
  // 3 is the style a session starts with, so a stray grid key would show here as 0.
  EXPECT_EQ(session.state.gridStyle, 3);
  EXPECT_EQ(session.drawingPixels(0), 480 * 480);  // nothing was redrawn
}

// One answer to the quit question and whether it ends the program. The cases show that an empty
// answer and the forms of "no" stay, while unrelated text such as "q" quits.
struct QuitCase {
  const char* answer;
  bool quits;
};

// "quitsOn_yes", "staysOn_N", "staysOn_Enter" (the empty answer).
std::string quitCaseName(const QuitCase& c) {
  // The std::string copy makes the joining below a string concatenation; with two plain character
  // pointers the + would not compile.
  const std::string reply = c.answer;
  return (c.quits ? "quitsOn_" : "staysOn_") + (reply.empty() ? "Enter" : reply);
}

// GoogleTest finds this by the argument's namespace and prints the readable name in failure
// messages instead of the raw bytes of the struct, so it has to stay in the same namespace as
// QuitCase.
void PrintTo(const QuitCase& c, std::ostream* out) { *out << quitCaseName(c); }

class QuitTest : public ::testing::TestWithParam<QuitCase> {};

// The redraw key after the answer is the probe. If the program quits, the key is never taken and
// the input does not count as ended; if it stays, the key runs, becomes lastKey, and the session
// stops because its keys ran out.
TEST_P(QuitTest, AnswerDecidesWhetherTheProgramEnds) {
  ScratchFolder folder;
  Session session(quit(GetParam().answer) + redraw());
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
                           // GoogleTest needs the names in a suite to be unique and made of
                           // letters, digits and underscores, so a new answer with a space or a
                           // punctuation mark would need mapping in quitCaseName first.
                           return quitCaseName(info.param);
                         });

TEST(CommandLoopTest, AxisAnswerEOpensTheQuitConfirmation) {
  ScratchFolder folder;
  // R takes the axis answer "e" as "E": no amount is asked, the quit question follows.
  Session session(keys("R") + answer('e'));
  // The keys run out at the open question, so lastKey still holds the axis answer in capital form
  // and the prompt is still on row 28.
  EXPECT_EQ(session.state.lastKey, "E");
  EXPECT_EQ(session.text(28, 1, 16), "Quit now Y/[N]? ");
  EXPECT_FALSE(session.screen->programEnded());
  Session quits(scaleGrid('e', "2") + answer("y"));
  EXPECT_TRUE(quits.screen->programEnded());
}

// One selection script and what a fresh session holds after it. Each case starts with no mode and
// a selection of 0, 0, 0, so a refused value shows as a 0 left in place.
struct SelectionCase {
  const char* label;
  std::string keys;
  EditMode mode;
  // Same order as the arguments of selectNode: patch, row, column.
  std::int16_t patch, row, col;  // the selection afterwards
  const char* modeRows[2];       // rows 7 and 8 from column 62
  // True when the command draws the scene, even if it refused the answer; a session that draws
  // nothing leaves the drawing area wholly colour 0.
  bool redraws;
};

// Answers are taken one by one: in the case with row 5 the patch 2 given before it stays selected
// although no mode is entered, while a refused patch leaves the whole selection at 0.
TEST(SelectionTest, PatchAndNodeSelectionsTakeOrRefuse) {
  const char* const noMode[2] = {"[N]ode  [P]atch", "[O]bject"};
  const SelectionCase cases[] = {
      {"patch 4 is refused", selectPatch(4), EditMode::None, 0, 0, 0, {noMode[0], noMode[1]}, true},
      {"patch 2 is taken",
       selectPatch(2),
       EditMode::Patch,
       2,
       0,
       0,
       {"[N]ode  <P>atch", "[O]bject"},
       true},
      {"node row 5 is refused, its patch taken",
       selectNode(2, 5, 1),
       EditMode::None,
       2,
       0,
       0,
       {noMode[0], noMode[1]},
       true},
      {"node patch 7 is refused with its node",
       selectNode(7, 1, 1),
       EditMode::None,
       0,
       0,
       0,
       {noMode[0], noMode[1]},
       true},
      {"node 1 2 3 is taken",
       selectNode(1, 2, 3),
       EditMode::Node,
       1,
       2,
       3,
       {"<N>ode  [P]atch", "[O]bject"},
       true},
      {"object mode does not redraw",
       selectObject(),
       EditMode::Object,
       0,
       0,
       0,
       {"[N]ode  [P]atch", "<O>bject"},
       false},
  };
  ScratchFolder folder;
  for (const SelectionCase& c : cases) {
    SCOPED_TRACE(c.label);
    Session session(c.keys);
    EXPECT_EQ(session.state.editMode, c.mode);
    EXPECT_EQ(session.state.selectedPatch, c.patch);
    EXPECT_EQ(session.state.selectedRow, c.row);
    EXPECT_EQ(session.state.selectedCol, c.col);
    EXPECT_EQ(session.text(7, 62, 15), c.modeRows[0]);
    EXPECT_EQ(session.text(8, 62, 8), c.modeRows[1]);
    if (c.redraws) {
      // Any pixel of colour 15 proves a redraw, because the area starts without one; the exact
      // count is left open.
      EXPECT_GT(session.drawingPixels(15), 0);
    } else {
      EXPECT_EQ(session.drawingPixels(0), 480 * 480);
    }
  }
}

TEST(CommandLoopTest, GridKeyCyclesThroughTheStyles) {
  ScratchFolder folder;
  for (int presses = 1; presses <= 5; ++presses) {
    std::string script;
    for (int n = 0; n < presses; ++n) script += gridStyle();
    Session session(script);
    // The style starts at 3 and wraps after 3: one press gives (1 + 3) % 4 = 0, four presses give
    // 3 again, and the fifth gives 0.
    EXPECT_EQ(session.state.gridStyle, (presses + 3) % 4) << presses;
  }
}

TEST(CommandLoopTest, ClearThenRedrawBringsTheSceneBack) {
  ScratchFolder folder;
  // The redraw comes first so that there is something to clear; without it the area would be empty
  // anyway and the check would prove nothing.
  Session cleared(redraw() + clearScreen());
  EXPECT_EQ(cleared.drawingPixels(0), 480 * 480);
  EXPECT_EQ(cleared.screen->pixel(480, 100), 15);  // the separator survives
  EXPECT_EQ(cleared.text(1, 62, 17), " VELM FFD Modeler");
  Session redrawn(redraw() + clearScreen() + redraw());
  EXPECT_GT(redrawn.drawingPixels(15), 0);
}

// The zoom comes before the view key, so a view command that also reset the window would bring
// Hmax back from 0.5 to 1.
TEST(CommandLoopTest, ViewKeysSetTheAnglesOnly) {
  ScratchFolder folder;
  Session session(zoomIn() + view('Z'));
  const View& view = session.state.view;
  // Minus a quarter turn in radians, as the nearest float; the comparison is exact.
  EXPECT_EQ(view.angleX, -1.57079637F);
  EXPECT_EQ(view.angleY, 0.0F);
  EXPECT_EQ(view.Hmax, 0.5F);  // the zoom stays in force
  // Nine characters take in the blank after the number, so leftover digits from an earlier, longer
  // text would fail.
  EXPECT_EQ(session.text(15, 62, 9), "Hmin -.5 ");
  EXPECT_EQ(session.text(17, 62, 9), "Hmax  .5 ");
}

TEST(FileCommandTest, LoadEditDeformSaveCycle) {
  // The scripts name their files without a path, so the folder has to be in place before the
  // session runs.
  ScratchFolder folder;
  folder.write("tri.raw", triangleFile);
  // Load, deform with the unedited grid, save under a new name, quit. The
  // origin keeps only the float rounding of the nodes carrying the centre.
  Session session(load("tri.raw") + deform() + save("out.raw") + quit("y"));
  EXPECT_TRUE(session.screen->programEnded());
  EXPECT_EQ(drawnTriangleCount(session.state.mesh), 2);
  EXPECT_EQ(session.state.meshFileName, "out.raw");
  // No key here selects a patch, and a fresh session has 0: the 3 is left behind by the commands
  // themselves.
  EXPECT_EQ(session.state.selectedPatch, 3);
  // Deforming with an unedited grid is not an exact identity: x = .5 comes out as .490625, while
  // 1.5 stays 1.5. The text is compared byte for byte, with its spacing and CR LF ends.
  EXPECT_EQ(folder.read("out.raw"),
            " .490625   0   0  -.490625   .2441406   .7417971   .2441406   0   0 \r\n"
            "-.490625   0   0   1.5   0   0  -5.960464E-08   0   0 \r\n");
  // The save's progress counter shows 3t - 2 of the last triangle.
  EXPECT_EQ(session.text(1, 1, 3), "   ");  // cleared by the redraw after the save
}

TEST(FileCommandTest, LoadWritesInfoLinesAndFailuresKeepTheProgramRunning) {
  ScratchFolder folder;
  folder.write("tri.raw", triangleFile);
  Session loaded(load("tri.raw"));
  EXPECT_EQ(loaded.text(27, 62, 9), "<tri.raw>");
  EXPECT_EQ(loaded.text(28, 62, 12), "< 2 > poly's");
  // The middle of the bounding box, not the mean of the vertices: x runs from -.5 to 1.5, y from 0
  // to .25 and z from 0 to .75, giving .5, .125 and .375.
  EXPECT_EQ(loaded.state.meshCentre, (Point3{0.5F, 0.125F, 0.375F}));
  EXPECT_EQ(loaded.state.grid.gridScale, (Point3{1, 1, 1}));

  Session missing(load("missing.raw"));
  EXPECT_EQ(missing.text(28, 1, 15), "File not found ");
  EXPECT_EQ(missing.text(27, 62, 8), "<-none->");
  EXPECT_EQ(missing.state.meshFileName, "-none-");
  EXPECT_EQ(drawnTriangleCount(missing.state.mesh), 0);
  // The program goes on: the next key runs, and its redraw wipes the message.
  Session goesOn(load("missing.raw") + gridStyle());
  // One press from the starting style 3 wraps to 0, which proves that the key after the failed
  // load was run.
  EXPECT_EQ(goesOn.state.gridStyle, 0);
  EXPECT_EQ(goesOn.text(28, 1, 15), std::string(15, ' '));
}

TEST(FileCommandTest, EmptySaveAnswerSavesUnderTheCurrentName) {
  ScratchFolder folder;
  Session session(save(""));
  // Existence is checked by itself, since the empty mesh gives a file without content and the
  // empty text alone would say little.
  EXPECT_TRUE(folder.exists("-none-"));
  EXPECT_EQ(folder.read("-none-"), "");
}

TEST(EditingTest, ObjectRotationAndWholeGridScaling) {
  ScratchFolder folder;
  folder.write("tri.raw", triangleFile);
  Session session(load("tri.raw") + selectObject() + rotate('y', "90") + scaleGrid('a', "-2"));
  // The vertex (.5, 0, 0) turns about the origin to (0, 0, -.5). The tiny x is .5 times the cosine
  // of a quarter turn rounded to float, hence the tolerant comparison for this coordinate only.
  EXPECT_FLOAT_EQ(session.state.mesh.geometry.positions[0].x, -2.1855695e-08F);
  EXPECT_EQ(session.state.mesh.geometry.positions[0].y, 0.0F);
  EXPECT_EQ(session.state.mesh.geometry.positions[0].z, -0.5F);
  EXPECT_EQ(session.state.objectTransform.rotation, (Point3{0, 90, 0}));
  // The factor -2 counts by its size: 1 becomes 2 on each axis, not -2. The frozen scale stays 1
  // because no freeze follows.
  EXPECT_EQ(session.state.grid.gridScale, (Point3{2, 2, 2}));
  EXPECT_EQ(session.state.grid.frozenGridScale, (Point3{1, 1, 1}));
  // The last key is the axis answer, stored as a capital although "a" was typed, and not the W
  // that began the command.
  EXPECT_EQ(session.state.lastKey, "A");
}

TEST(EditingTest, NodeAndPatchEditsFollowTheirZeroRules) {
  ScratchFolder folder;
  folder.write("tri.raw", triangleFile);
  // Node (col 3, row 3, patch 3): scale X by a text that reads 0 flattens x.
  Session flattened(load("tri.raw") + selectNode(3, 3, 3) + scale('X', "abc"));
  EXPECT_EQ(node(flattened.state.grid, 3, 3, 3).x, 0.0F);
  // The node's y is the mesh centre's .125 plus 1, and scaling X leaves it alone.
  EXPECT_EQ(node(flattened.state.grid, 3, 3, 3).y, 1.125F);
  // Patch 2: scaling Y by 0 leaves it as it was.
  Session patch(load("tri.raw") + selectPatch(2) + scale('Y', "0"));
  // The same load and selection without the edit, so a difference in the nodes could only come
  // from the scaling.
  Session reference(load("tri.raw") + selectPatch(2));
  EXPECT_EQ(patch.state.grid.nodes, reference.state.grid.nodes);
  // With no mode the prompts show and nothing changes.
  Session none(load("tri.raw") + rotate('X', "45"));
  // Selecting a patch moves no node, so the same reference also serves for a session without a
  // mode.
  EXPECT_EQ(none.state.grid.nodes, reference.state.grid.nodes);
  EXPECT_EQ(none.state.mesh.geometry.positions, reference.state.mesh.geometry.positions);
}

// What an edit does to the model: refused with "Overflow" and nothing
// changed, ignored (no mode: nothing edited, nothing reported), or applied
// (the edits here all move grid nodes).
enum class EditOutcome { Refused, Ignored, Applied };

// One edit tried on a prepared session. The keys in before are run twice, once alone and once
// followed by edit, so that the two end states can be compared.
struct OverflowCase {
  const char* label;
  std::string before;  // the keys up to the edit
  std::string edit;
  EditOutcome outcome;
  // What the session after the edit holds, beside the outcome.
  void (*holds)(const Session& before, const Session& after);
};

TEST(EditingTest, EditsThatWouldOverflowChangeNothingAndSaySo) {
  ScratchFolder folder;
  folder.write("tri.raw", triangleFile);
  const std::string loaded = load("tri.raw");
  const OverflowCase cases[] = {
      {"the first object scaling by 1e30 fits; the second would give infinities",
       loaded + selectObject() + scale('X', "1e30"), scale('X', "1e30"), EditOutcome::Refused,
       [](const Session&, const Session& after) {
         // .5 times 1e30 is 5e29, well inside the float range of about 3.4e38. A second factor
         // would give 5e59, so the vertex must still hold the first result.
         EXPECT_EQ(after.state.mesh.geometry.positions[0].x, 0.5F * 1e30F);
       }},
      {"an amount beyond the float range is refused before anything moves", loaded + selectObject(),
       translate('Y', "1e39"), EditOutcome::Refused,
       [](const Session&, const Session& after) {
         EXPECT_EQ(after.state.mesh.geometry.positions[1].y, 0.25F);
       }},
      {"the node scaling multiplies by the 64-bit amount: a finite product is taken",
       loaded + selectNode(0, 0, 1), scale('X', "1e39"), EditOutcome::Applied,
       [](const Session& before, const Session& after) {
         // selectNode takes patch, row, column but node takes column, row, patch: the selection
         // (0, 0, 1) is read back as (1, 0, 0).
         const float x = node(before.state.grid, 1, 0, 0).x;
         const float scaled = node(after.state.grid, 1, 0, 0).x;
         EXPECT_TRUE(std::isfinite(scaled));
         // The product is formed in double and narrowed once. 1e39 itself does not fit a float,
         // but times a coordinate smaller than about .34 it does.
         EXPECT_EQ(scaled, static_cast<float>(static_cast<double>(x) * 1e39));
       }},
      {"with no mode nothing is edited, so nothing is reported", "", rotate('X', "1e39"),
       EditOutcome::Ignored, [](const Session&, const Session&) {}},
      {"whole-grid scalings: the grid keeps its last finite size", loaded + scaleGrid('A', "1e30"),
       scaleGrid('A', "1e30"), EditOutcome::Refused,
       [](const Session&, const Session& after) {
         // The first scaling takes 1 to 1e30 on each axis; the second would need 1e60 and is
         // refused whole.
         EXPECT_EQ(after.state.grid.gridScale, (Point3{1e30F, 1e30F, 1e30F}));
       }},
      {"one whole-grid scaling by 1e30 fits", loaded, scaleGrid('A', "1e30"), EditOutcome::Applied,
       [](const Session&, const Session&) {}},
  };
  for (const OverflowCase& c : cases) {
    SCOPED_TRACE(c.label);
    const Session before(c.before);
    const Session after(c.before + c.edit);
    // Only a refusal writes to the start of row 28; for the other two outcomes its first nine
    // columns must be blank.
    EXPECT_EQ(after.text(28, 1, 9),
              c.outcome == EditOutcome::Refused ? "Overflow " : std::string(9, ' '));
    if (c.outcome == EditOutcome::Applied) {
      EXPECT_NE(after.state.grid.nodes, before.state.grid.nodes);
    } else {
      // Refused and ignored edits share this check: the model must equal that of the session which
      // never received the edit.
      expectSameModel(after.state, before.state);
    }
    c.holds(before, after);
  }
}

}  // namespace
