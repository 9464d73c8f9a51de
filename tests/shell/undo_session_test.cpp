// Undo and redo in whole sessions: each kind of step taken back bit for bit
// and brought again, the screen and row 28 after each, the whole history
// walked back to the start and forward again, commands that change nothing
// making no step, a new step dropping the redo steps, the saves of a small
// and a big mesh after an undo of F, the bound of the history, the keys at
// an open prompt, and the unsaved-work flag.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "mesh_state_checks.h"
#include "session_support.h"
#include "shell/undo_history.h"
#include "support/generated_mesh.h"
#include "support/raw_text.h"

namespace {

const std::string meshA =
    " 0   0   0   1   0   0   0   1   0 \r\n .5   .5   .5  -1   .25   0   .75  -.5   1 \r\n";
const std::string meshB =
    " 2   1   0   2.5   1.5   .25   3   1   .5 \r\n 2.2   .9   .1   2.8   1.2  -.2   2.4   1.4   "
    ".3 \r\n";

bool sameBytes(const void* a, const void* b, std::size_t size) {
  return size == 0 || std::memcmp(a, b, size) == 0;
}

template <class T>
bool sameBytes(const std::vector<T>& a, const std::vector<T>& b) {
  return a.size() == b.size() && sameBytes(a.data(), b.data(), a.size() * sizeof(T));
}

// The mesh record, its name and fit, the whole grid and the mesh centre, bit for bit.
void expectSameMeshAndLattice(const ModellerState& actual, const ModellerState& expected) {
  expectSameMeshState(actual, expected);
  EXPECT_TRUE(sameBytes(actual.mesh.geometry.positions, expected.mesh.geometry.positions));
  EXPECT_TRUE(sameBytes(&actual.grid, &expected.grid, sizeof(ControlGrid)));
  EXPECT_TRUE(sameBytes(&actual.meshCentre, &expected.meshCentre, sizeof(Point3)));
  EXPECT_TRUE(sameBytes(&actual.mesh.scene.fit, &expected.mesh.scene.fit, sizeof(ModelFit)));
}

// That, the mode and the selection: everything a step may change.
void expectSameEdits(const ModellerState& actual, const ModellerState& expected) {
  expectSameMeshAndLattice(actual, expected);
  EXPECT_EQ(actual.editMode, expected.editMode);
  EXPECT_EQ(actual.selectedPatch, expected.selectedPatch);
  EXPECT_EQ(actual.selectedCol, expected.selectedCol);
  EXPECT_EQ(actual.selectedRow, expected.selectedRow);
}

// The screen above the prompt row (rows 1 to 27, the menu panel with them).
bool sameScreenAbovePromptRow(const Session& a, const Session& b) {
  const Frame& x = a.screen->frame();
  const Frame& y = b.screen->frame();
  return std::memcmp(x.pixels.data(), y.pixels.data(), 27 * 16 * Frame::width) == 0;
}

// The keys that bend the grid of a loaded mesh (and leave node mode on).
std::string bendGrid() {
  return scaleGrid('A', "1.5") + freeze() + selectNode(3, 3, 3) + translate('X', ".5") +
         selectPatch(1) + rotate('Y', "20") + selectNode(2, 1, 0) + scale('Z', "1.3");
}

class UndoFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    folder.write("a.raw", meshA);
    folder.write("b.raw", meshB);
    const Session made(load("b.raw") + bendGrid() + save("bend.ffdl") + answer(""));
    ASSERT_TRUE(folder.exists("bend.ffdl"));
  }
  const ScratchFolder folder;
};

struct StepCase {
  const char* name;
  std::string before;  // the session up to the step
  std::string step;    // the command that makes it
  const char* undone;  // as row 28 says it
};

std::vector<StepCase> stepCases() {
  const std::string loaded = load("a.raw") + bendGrid();
  return {
      {"Load", loaded, load("b.raw"), "load"},
      {"LoadOfEmptyNameRebuildsGrid", loaded, load(""), "load"},
      {"LatticeLoad", load("a.raw"), load("bend.ffdl"), "lattice load"},
      {"ObjectRotation", loaded + selectObject(), rotate('Y', "30"), "object edit"},
      {"ObjectTranslation", loaded + selectObject(), translate('X', "-2.5"), "object edit"},
      {"ObjectScaling", loaded + selectObject(), scale('Z', "0"), "object edit"},
      {"NodeEdit", loaded + selectNode(0, 3, 2), translate('Y', ".25"), "node edit"},
      {"PatchEdit", loaded + selectPatch(2), scale('X', "1.7"), "patch edit"},
      {"WholeGrid", loaded + selectPatch(0), scaleGrid('Y', "2"), "W"},
      {"Freeze", loaded + scaleGrid('X', "3"), freeze(), "freeze"},
      {"Deform", loaded, deform(), "F"},
  };
}

TEST_F(UndoFiles, EachKindOfStepIsUndoneBitForBitAndRedoneAsTheCommandLeftIt) {
  for (const StepCase& c : stepCases()) {
    SCOPED_TRACE(c.name);
    const Session before(c.before + redraw());
    const Session after(c.before + c.step);
    ASSERT_EQ(after.state.undo.done.size(), before.state.undo.done.size() + 1)
        << "the command is one step";
    const Session undone(c.before + c.step + undo());
    expectSameEdits(undone.state, before.state);
    EXPECT_TRUE(sameScreenAbovePromptRow(undone, before)) << "drawn as before the step";
    EXPECT_EQ(undone.text(28, 1, 61),
              std::string("Undone: ") + c.undone + std::string(53 - std::strlen(c.undone), ' '));
    for (const std::string& again : {redo(), redoShiftZ()}) {
      const Session redone(c.before + c.step + undo() + again);
      expectSameEdits(redone.state, after.state);
      EXPECT_EQ(redone.text(28, 1, 8 + std::strlen(c.undone)), std::string("Redone: ") + c.undone);
      EXPECT_EQ(redone.beepCount(), after.beepCount()) << "no key beeps";
    }
  }
}

TEST_F(UndoFiles, WholeHistoryIsWalkedBackToTheStartAndForwardAgain) {
  const std::vector<std::string> steps = {
      load("a.raw"),        scaleGrid('A', "1.5"), freeze(),          selectNode(3, 3, 3),
      translate('X', ".5"), selectPatch(1),        rotate('Y', "20"), deform(),
      selectObject(),       scale('X', "2"),       load("bend.ffdl"), load("b.raw"),
      rotate('X', "10")};
  std::vector<std::string> prefixes = {""};
  for (const std::string& step : steps) prefixes.push_back(prefixes.back() + step);
  const std::string all = prefixes.back();
  const std::size_t made = Session(all).state.undo.done.size();
  ASSERT_EQ(made, 10U) << "the selections are no steps";

  // Back one step at a time: each state is the one before that step.
  std::string back = all;
  for (std::size_t k = steps.size(); k-- > 0;) {
    const Session expected(prefixes[k]);
    if (expected.state.undo.done.size() == Session(prefixes[k + 1]).state.undo.done.size()) {
      continue;  // a selection: no step of its own
    }
    back += undo();
    SCOPED_TRACE("back before step " + std::to_string(k));
    const Session walked(back);
    // The selections made since stay as they are.
    expectSameMeshAndLattice(walked.state, expected.state);
  }
  const Session start(back + undo());
  EXPECT_EQ(start.text(28, 1, 15), "Nothing to undo");
  EXPECT_EQ(start.state.meshFileName, "-none-");
  EXPECT_TRUE(start.state.mesh.geometry.positions.empty());
  EXPECT_EQ(start.state.undo.undone.size(), made);

  const Session forward(back + undo() + repeated(redo(), static_cast<int>(made)) + redo());
  expectSameEdits(forward.state, Session(all).state);
  EXPECT_EQ(forward.text(28, 1, 15), "Nothing to redo");
}

TEST_F(UndoFiles, CommandsThatChangeNothingAreNoStepsAndKeepTheRedoSteps) {
  const std::string before =
      load("a.raw") + selectNode(1, 1, 1) + translate('Z', ".5") + scaleGrid('X', "2") + undo();
  const Session reference(before);
  ASSERT_EQ(reference.state.undo.done.size(), 2U);
  ASSERT_EQ(reference.state.undo.undone.size(), 1U);
  const std::vector<std::pair<const char*, std::string>> nothing = {
      {"views, zoom, grid style, redraw, clear",
       view('X') + zoomIn() + zoomOut("3") + gridStyle() + redraw() + clearScreen()},
      {"selections", selectPatch(2) + selectObject() + selectNode(0, 0, 0)},
      {"no axis", translate('Q', "1")},
      {"an edit undone for overflow", scale('X', "1e300")},
      {"a refused patch and an unbound key", selectPatch(7) + keys("q")},
      {"a failed load", load("missing.raw")},
      {"a missing lattice file", load("missing.ffdl")},
      {"W with factor 0 and W with no axis", scaleGrid('Y', "0") + command('W', {""})},
      {"a freeze of a frozen grid", freeze()},
      {"a save", save("saved.raw")},
  };
  for (const auto& [what, script] : nothing) {
    SCOPED_TRACE(what);
    const Session session(before + script);
    EXPECT_EQ(session.state.undo.done.size(), 2U);
    EXPECT_EQ(session.state.undo.undone.size(), 1U) << "the redo step stays";
    const Session redone(before + script + redo());
    EXPECT_EQ(redone.text(28, 1, 9), "Redone: W");
  }
  // A new step drops the redo step.
  const Session dropped(before + scaleGrid('Z', "3") + redo());
  EXPECT_EQ(dropped.text(28, 1, 15), "Nothing to redo");
  EXPECT_TRUE(dropped.state.undo.undone.empty());
  const Session direct(load("a.raw") + selectNode(1, 1, 1) + translate('Z', ".5") +
                       scaleGrid('Z', "3"));
  expectSameEdits(dropped.state, direct.state);
}

TEST_F(UndoFiles, TheKeysDoNothingWhileAPromptIsOpen) {
  // Typed into the amount and the patch answers, they are not part of them.
  const Session typed(load("a.raw") + selectNode(1, 2, 3) + keys("TX\r.{Ctrl+Z}5{Ctrl+Y}\r") +
                      keys("P{Ctrl+Shift+Z}2\r"));
  const Session plain(load("a.raw") + selectNode(1, 2, 3) + translate('X', ".5") + selectPatch(2));
  expectSameEdits(typed.state, plain.state);
  EXPECT_EQ(typed.state.undo.done.size(), 2U);
  EXPECT_EQ(typed.beepCount(), 0);
}

TEST_F(UndoFiles, SaveAfterUndoOfDeformEqualsTheSaveBeforeItAndRedoGivesTheSameBits) {
  // A small mesh counted element by element, and a big one drawn through its
  // proxy and counted once.
  folder.write("big.raw", rawMeshText(soupOf(generatedTorus(120, 50))));
  for (const char* mesh : {"a.raw", "big.raw"}) {
    SCOPED_TRACE(mesh);
    const std::string edited = load(mesh) + bendGrid() + selectObject() + rotate('Z', "15");
    const Session session(edited + save("before.raw") + deform() + save("deformed.raw") + undo() +
                          save("undone.raw") + redo() + save("redone.raw"));
    ASSERT_TRUE(folder.exists("before.raw"));
    EXPECT_EQ(folder.read("undone.raw"), folder.read("before.raw"));
    EXPECT_NE(folder.read("deformed.raw"), folder.read("before.raw"));
    EXPECT_EQ(folder.read("redone.raw"), folder.read("deformed.raw"));
    EXPECT_EQ(session.state.meshFileName, "redone.raw") << "a save is not undone";
  }
}

TEST_F(UndoFiles, DeformOfPartOfTheMeshKeepsOnlyTheMovedVerticesAndUndoesThemExactly) {
  // A box narrowed along X, frozen: F moves only the vertices inside it.
  folder.write("big.raw", rawMeshText(soupOf(generatedTorus(120, 50))));
  const std::string edited = load("big.raw") + scaleGrid('X', ".15") + freeze() +
                             selectNode(2, 1, 2) + translate('Z', ".2");
  const Session deformed(edited + save("before.raw") + deform() + save("deformed.raw"));
  const UndoStep& step = deformed.state.undo.done.back();
  ASSERT_EQ(step.name, "F");
  const std::size_t vertices = deformed.state.mesh.geometry.positions.size();
  EXPECT_GT(step.movedIndices.size(), 0U);
  EXPECT_LT(step.movedIndices.size(), vertices / 3) << "only the vertices inside the box";
  EXPECT_EQ(step.positions.size(), 0U) << "not every position";
  EXPECT_NE(folder.read("deformed.raw"), folder.read("before.raw"));

  const Session back(edited + save("before.raw") + deform() + undo() + save("undone.raw") + redo() +
                     save("redone.raw") + undo());
  EXPECT_EQ(folder.read("undone.raw"), folder.read("before.raw"));
  EXPECT_EQ(folder.read("redone.raw"), folder.read("deformed.raw"));
  EXPECT_TRUE(
      sameBytes(back.state.mesh.geometry.positions, Session(edited).state.mesh.geometry.positions));
}

TEST_F(UndoFiles, HistoryKeepsTheLastHundredStepsAndUndoesOnlyThose) {
  // Each W rebuilds the grid at another size: one step each.
  const std::string grow = scaleGrid('A', "2") + scaleGrid('A', ".5");
  const std::string first = load("a.raw") + scaleGrid('X', "3") + repeated(grow, 2);
  const std::string all = first + repeated(grow, maxUndoSteps / 2);
  const Session full(all + repeated(undo(), maxUndoSteps));
  EXPECT_EQ(full.text(28, 1, 9), "Undone: W");
  EXPECT_EQ(full.state.undo.undone.size(), maxUndoSteps);
  expectSameEdits(full.state, Session(first).state);
  const Session beyond(all + repeated(undo(), maxUndoSteps + 1));
  EXPECT_EQ(beyond.text(28, 1, 15), "Nothing to undo");
  expectSameEdits(beyond.state, Session(first).state);
}

TEST_F(UndoFiles, UnsavedWorkFollowsUndoAndRedo) {
  const std::string saved = load("a.raw") + scaleGrid('A', "2") + save("saved.raw");
  const std::vector<std::pair<std::string, bool>> cases = {
      {"", false},
      {load("a.raw"), true},
      {saved, false},
      {saved + deform(), true},
      {saved + deform() + undo(), false},
      {saved + deform() + undo() + redo(), true},
      {saved + undo(), true},
      {saved + undo() + redo(), false},
      {saved + view('Y') + selectObject(), false},
      {saved + deform() + undo() + scaleGrid('X', "2"), true},
  };
  for (const auto& [script, unsaved] : cases) {
    SCOPED_TRACE(script);
    EXPECT_EQ(hasUnsavedEdits(Session(script).state.undo), unsaved);
  }
}

// The byte bound, on the state alone: object edits of a mesh whose kept
// positions pass it drop the oldest steps.
TEST(UndoHistory, BytesBeyondTheBoundDropTheOldestStepsFirst) {
  ModellerState state = createModellerState();
  state.mesh.geometry = soupOf(generatedTorus(40, 25));  // 6000 corners
  const std::size_t kept = state.mesh.geometry.positions.size() * sizeof(Point3);
  state.undo.byteLimit = 3 * (kept + sizeof(UndoStep) + 64);
  std::vector<std::vector<Point3>> seen;
  for (int k = 0; k < 6; ++k) {
    seen.push_back(state.mesh.geometry.positions);
    StepStart start = beginStep(state, true);
    for (Point3& p : state.mesh.geometry.positions) p.x += 1.0F;
    endStep(state, std::move(start), "object edit");
  }
  EXPECT_EQ(state.undo.done.size(), 3U);
  EXPECT_LE(state.undo.bytes, state.undo.byteLimit);
  for (int k = 5; k >= 3; --k) {
    EXPECT_EQ(undoStep(state), "object edit");
    EXPECT_TRUE(sameBytes(state.mesh.geometry.positions, seen[static_cast<std::size_t>(k)]));
  }
  EXPECT_EQ(undoStep(state), "");
  EXPECT_TRUE(hasUnsavedEdits(state.undo)) << "the oldest steps are gone: not the start";
}

}  // namespace
