// The load command in whole sessions: a load that fails changes nothing, so
// every node and patch edit of the grid still reaches the deformation and the
// saved file; an empty answer keeps the mesh and rebuilds the grid; a long
// name shows its end in the panel and in the save prompt, and nothing scrolls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mesh_state_checks.h"
#include "meshio/raw_format.h"
#include "session_support.h"
#include "shell/file_commands.h"
#include "shell/menu_panel.h"

namespace {

const std::string twoTriangles =
    "0 0 0 1 0 0 0 1 0\r\n"
    "0 0 1 .5 .5 .5 1 1 1\r\n";

// Grid scaled, one node and one patch edited, Patch mode on patch 2.
const std::string loadAndEdit = load("tri.raw") + scaleGrid('A', "1.5") + selectNode(1, 2, 3) +
                                translate('X', ".25") + selectPatch(2) + scale('Y', "1.5");

struct FailedLoadCase {
  const char* name;
  const char* file;      // "" when the file is not written
  std::string contents;  // of `file`
  const char* message;   // on the prompt line after the load
};

std::vector<FailedLoadCase> failedLoadCases() {
  std::string tooMany;
  for (int k = 0; k <= 4998; ++k) tooMany += "1 2 3\r\n";
  return {
      {"missing file", "", "", "File not found"},
      {"empty file", "empty.raw", "", "Input past end of file"},
      {"triple cut short", "short.raw", "1 2 3\r\n4 5\r\n", "Input past end of file"},
      {"number beyond the float range", "huge.raw", "1e39 0 0\r\n", "Overflow"},
      // A file of more than 4998 vertices is read whole too; one cut short fails alike.
      {"more vertices than the array holds, cut short", "many.raw", tooMany + "4 5\r\n",
       "Input past end of file"},
  };
}

TEST(LoadCommand, FailedLoadKeepsTheEditedGridForTheDeformationAndTheSave) {
  for (const FailedLoadCase& c : failedLoadCases()) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    folder.write("tri.raw", twoTriangles);
    if (*c.file != '\0') folder.write(c.file, c.contents);
    const std::string failedLoad = load(*c.file != '\0' ? c.file : "none.raw");

    const Session edited(loadAndEdit);
    ASSERT_EQ(edited.state.selectedPatch, 2);
    const Session failed(loadAndEdit + failedLoad);
    expectSameModel(failed.state, edited.state);
    // The command still redraws and writes the Info rows and the message.
    EXPECT_EQ(failed.text(28, 1, static_cast<int>(std::string(c.message).size()) + 1),
              std::string(c.message) + " ");
    EXPECT_EQ(failed.text(27, 62, 10), "<tri.raw> ");
    EXPECT_EQ(failed.text(28, 62, 12), "< 2 > poly's");
    EXPECT_GT(failed.drawingPixels(14), 0);  // the selected patch, yellow

    const Session direct(loadAndEdit + deform() + save("direct.raw"));
    const Session afterFailure(loadAndEdit + failedLoad + deform() + save("after.raw"));
    expectSameModel(afterFailure.state, [&] {
      ModellerState expected = direct.state;
      expected.meshFileName = "after.raw";
      return expected;
    }());
    EXPECT_EQ(folder.read("after.raw"), folder.read("direct.raw"));
    // The edits made a difference: an unedited grid deforms the mesh otherwise.
    const Session unedited(load("tri.raw") + deform() + save("plain.raw"));
    EXPECT_NE(folder.read("after.raw"), folder.read("plain.raw"));
  }
}

TEST(LoadCommand, EmptyAnswerKeepsTheMeshButRebuildsTheGrid) {
  ScratchFolder folder;
  folder.write("tri.raw", twoTriangles);
  const Session rebuilt(loadAndEdit + load(""));
  const Session scaledOnly(load("tri.raw") + scaleGrid('A', "1.5"));
  EXPECT_EQ(rebuilt.state.grid.nodes, scaledOnly.state.grid.nodes);
  EXPECT_EQ(rebuilt.state.grid.gridScale, (Point3{1.5F, 1.5F, 1.5F}));
  EXPECT_EQ(rebuilt.state.selectedPatch, 3);
  EXPECT_EQ(drawnTriangleCount(rebuilt.state.mesh), 2);
  EXPECT_EQ(rebuilt.state.meshFileName, "tri.raw");
  EXPECT_TRUE(rebuilt.state.mesh.geometry.positions == scaledOnly.state.mesh.geometry.positions);
}

TEST(LoadCommand, LongNameShowsItsEndInThePanelAndTheSavePromptWithoutScrolling) {
  const ScratchFolder folder;
  const std::string name = "a_mesh_with_a_name_much_longer_than_the_panel_number_7.raw";
  folder.write(name, twoTriangles);
  const std::string path = (folder.path() / name).string();
  // The full path given at the start; the keys end at the save prompt, which stands on the screen.
  const Session session(keys("s"), path);
  EXPECT_EQ(session.state.meshFileName, path);
  EXPECT_EQ(session.text(1, panelColumn), " VELM FFD Modeler  ");
  EXPECT_EQ(session.text(26, panelColumn), "Info:              ");
  EXPECT_EQ(session.text(27, panelColumn), "<...l_number_7.raw>");
  EXPECT_EQ(session.text(28), "Save As [..._name_much_longer_than_the_panel_number_7.raw]? " +
                                  std::string(20, ' ').replace(1, 12, "< 2 > poly's"));
  EXPECT_EQ(session.text(29), std::string(80, ' '));
  EXPECT_EQ(session.text(30), std::string(80, ' '));

  // A name that fits is shown whole, and leaves the end of the longer one behind it.
  folder.write("tri.raw", twoTriangles);
  const Session shorter(load("tri.raw"), path);
  EXPECT_EQ(shorter.text(27, panelColumn), "<tri.raw>ber_7.raw>");
}

}  // namespace
