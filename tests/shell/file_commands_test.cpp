// The load and save commands on an in-memory screen: prompts, the Info line,
// the progress counter, what a load commits, what a save writes, and that
// every failure leaves the state (and, for a save, the file on disk) unchanged.
#include "shell/file_commands.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "mesh_state_checks.h"
#include "meshio/meshio_test_support.h"
#include "meshio/raw_format.h"
#include "meshio/text_file.h"
#include "screen/key_script.h"
#include "screen/memory_backend.h"
#include "screen/screen.h"
#include "shell/modeller_state.h"
#include "support/point_checks.h"
#include "support/printed_value.h"
#include "support/screen_rows.h"
#include "support/unprivileged.h"

namespace {

// A screen in graphics mode whose keyboard types `answer` and Enter.
struct Terminal {
  explicit Terminal(const std::string& answer)
      : backend(parseKeyScript(answer + "\n").keys), screen(backend) {
    screen.setGraphicsMode();
  }
  // The backend must be declared before the screen: members are built in declaration order, and
  // the screen is constructed from the backend, so swapping the two would hand it an object that
  // does not exist yet.
  MemoryBackend backend;
  Screen screen;
};

// The braces zero the members that have no initializer of their own, so both grid scales start at
// 0. That lets a test tell an untouched state from a loaded one, since a load sets them to 1.
ModellerState freshState() {
  ModellerState state{};
  state.meshFileName = "-none-";
  return state;
}

// Returns the message of the load, empty on success. The screen is gone on return, so tests that
// look at its rows build a Terminal themselves.
std::string load(ModellerState& state, const std::string& answer) {
  Terminal terminal(answer);
  return loadRawFile(state, terminal.screen);
}

std::string save(ModellerState& state, const std::string& answer) {
  Terminal terminal(answer);
  return saveRawFile(state, terminal.screen);
}

// Vertex k is (k, -k, 1), so a file of n vertices has its centre at ((n + 1) / 2, -(n + 1) / 2,
// 1), and a misplaced vertex shows its number.
std::string vertexLines(int count) {
  std::string text;
  for (int k = 1; k <= count; ++k) text += std::to_string(k) + " " + std::to_string(-k) + " 1\r\n";
  return text;
}

TEST(LoadRawFile, ReadsTheMeshAndWritesTheTriangleCount) {
  ScratchFolder folder;
  writeBytes("tri.raw", "0 0 0 1 0 0 0 1 0\r\n");
  ModellerState state = freshState();
  Terminal terminal("tri.raw");
  EXPECT_EQ(loadRawFile(state, terminal.screen), "");
  EXPECT_EQ(rowText(terminal.screen, 28, 1, 27), "RAW Data FileName? tri.raw ");
  EXPECT_EQ(rowText(terminal.screen, 28, 62, 13), "< 1 > poly's ");
  EXPECT_EQ(drawnTriangleCount(state.mesh), 1);
  EXPECT_EQ(state.mesh.geometry.positions[0], (Point3{0, 0, 0}));
  EXPECT_EQ(state.mesh.geometry.positions[1], (Point3{1, 0, 0}));
  EXPECT_EQ(state.mesh.geometry.positions[2], (Point3{0, 1, 0}));
  // The centre is the middle of the bounding box, (0 + 1) / 2 on x and y, and not the mean of the
  // corners, which would be 1/3.
  EXPECT_EQ(state.meshCentre, (Point3{0.5F, 0.5F, 0}));
  EXPECT_EQ(state.meshFileName, "tri.raw");
  EXPECT_EQ(state.grid.gridScale, (Point3{1, 1, 1}));
  EXPECT_EQ(state.grid.frozenGridScale, (Point3{1, 1, 1}));

  // 35 vertices are 11 whole triangles and two vertices over, so the count rounds up to 12. The
  // centre stays (1 + 35) / 2 = 18 because the added zero corner is left out of it; counted in, it
  // would give 17.5.
  writeBytes("dozen.raw", vertexLines(35));
  Terminal second("dozen.raw");
  EXPECT_EQ(loadRawFile(state, second.screen), "");
  EXPECT_EQ(drawnTriangleCount(state.mesh), 12);
  EXPECT_EQ(rowText(second.screen, 28, 62, 13), "< 12 > poly's");
  EXPECT_EQ(state.meshCentre, (Point3{18, -18, 1}));
}

TEST(LoadRawFile, EmptyAnswerChangesNothing) {
  ScratchFolder folder;
  ModellerState state = freshState();
  setRawSoup(state, {{1, 2, 3}, {0, 0, 0}, {0, 0, 0}});
  state.meshCentre = {4, 5, 6};
  state.grid.gridScale = {2, 2, 2};
  const ModellerState before = state;
  EXPECT_EQ(load(state, ""), "");
  expectSameMeshState(state, before);
  // Still the 0 of the fresh state: an empty answer must not reach the step that sets the scales
  // to 1.
  EXPECT_EQ(state.grid.frozenGridScale, (Point3{0, 0, 0}));
}

TEST(LoadRawFile, IncompleteLastTriangleGetsZeroCorners) {
  ScratchFolder folder;
  writeBytes("nine.raw", vertexLines(9));
  writeBytes("four.raw", "7 7 7 8 8 8 9 9 9 6 6 6\r\n");
  ModellerState state = freshState();
  // The longer file goes first so that stale vertices would show: without the zero fill, corner 4
  // could still hold (5, -5, 1) from it.
  ASSERT_EQ(load(state, "nine.raw"), "");
  ASSERT_EQ(load(state, "four.raw"), "");
  EXPECT_EQ(drawnTriangleCount(state.mesh), 2);
  EXPECT_EQ(state.mesh.geometry.positions[3], (Point3{6, 6, 6}));
  EXPECT_EQ(state.mesh.geometry.positions[4], (Point3{0, 0, 0}));
  EXPECT_EQ(state.mesh.geometry.positions[5], (Point3{0, 0, 0}));
  EXPECT_EQ(state.mesh.geometry.positions.size(), 6U);
  // (6 + 9) / 2, from the four vertices in the file; the two zero corners would pull it down to
  // 4.5.
  EXPECT_EQ(state.meshCentre, (Point3{7.5F, 7.5F, 7.5F}));
}

TEST(LoadRawFile, FailedLoadChangesNothing) {
  ScratchFolder folder;
  writeBytes("good.raw", vertexLines(6));
  writeBytes("short.raw", "1 2 3 4 5\r\n");
  writeBytes("empty.raw", "");
  writeBytes("blankend.raw", "1 2 3\r\n\r\n");
  writeBytes("huge.raw", "1e39 0 0\r\n");
  writeBytes("many.raw", vertexLines(4998 + 1));
  std::filesystem::create_directory("sub");
  const struct {
    std::string name;
    std::string message;
  } cases[] = {
      {"missing.raw", "File not found"},
      {"nofolder/missing.raw", "Path not found"},
      {"sub", "Path/File access error"},
      {"short.raw", "Input past end of file"},
      {"empty.raw", "Input past end of file"},
      {"blankend.raw", "Input past end of file"},
      {"huge.raw", "Overflow"},
      {"many.raw", "many.raw is too big: more than 4998 vertices"},
  };
  // The bound of a mesh brought down to 4998, so that one vertex too many is
  // refused as a file beyond the bound is.
  ImportLimits limits = meshLoadLimits();
  limits.maxVertices = 4998;
  SystemFileCalls files;
  ModellerState state = freshState();
  ASSERT_EQ(load(state, "good.raw"), "");
  // Neither scale is the 1 that a successful load sets, so a reset made before the failure would
  // differ from the state kept here.
  state.grid.gridScale = {2, 3, 4};
  state.grid.frozenGridScale = {5, 6, 7};
  const ModellerState before = state;
  // The same state goes through all the cases, so a change made by one failure is not hidden by a
  // new start in the next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Terminal terminal(c.name);
    EXPECT_EQ(loadRawFile(state, terminal.screen, files, limits), c.message);
    expectSameMeshState(state, before);
    EXPECT_EQ(rowText(terminal.screen, 28, 62, 1), " ") << "no Info line after a failed load";
  }
}

TEST(LoadRawFile, ReadErrorCountsOnlyWhereTheReadingGoesAsFarAsIt) {
  // The reading goes as far as its first failure: an error in the file past
  // that is never met, one before it (or in a good file) is the message.
  ScratchFolder folder;
  const std::string lines = vertexLines(20000);  // about 260 KB
  writeBytes("good.raw", lines);
  writeBytes("huge.raw", "1 2 3\r\n1e39 0 0\r\n" + lines);
  writeBytes("many.raw", lines);
  ImportLimits limits = meshLoadLimits();
  const struct {
    const char* name;
    long readBudget;
    std::size_t vertexLimit;
    const char* message;
  } cases[] = {
      {"good.raw", 100000, limits.maxVertices, "Path/File access error"},
      {"good.raw", static_cast<long>(lines.size()), limits.maxVertices, "Path/File access error"},
      {"huge.raw", 100000, limits.maxVertices, "Overflow"},
      {"huge.raw", 10, limits.maxVertices, "Path/File access error"},
      {"many.raw", 200000, 1000, "many.raw is too big: more than 1000 vertices"},
      {"many.raw", 1000, 1000, "Path/File access error"},
  };
  // The budget is compared with where the reading stops. The 1000th line of many.raw ends near
  // byte 11 800, so 200000 bytes reach the vertex limit first and 1000 bytes do not. In huge.raw
  // the first line takes 7 bytes, so a budget of 10 ends inside 1e39, before the number is
  // complete. A budget of the whole file still fails: the end has to be read without an error too.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.readBudget));
    FaultyFileCalls failing;
    failing.readBudget = c.readBudget;
    // The table copied the default limit when it was built, so overwriting it here does not alter
    // later cases.
    limits.maxVertices = c.vertexLimit;
    ModellerState state = freshState();
    Terminal terminal(c.name);
    EXPECT_EQ(loadRawFile(state, terminal.screen, failing, limits), c.message);
  }
}

TEST(SaveRawFile, EmptyAnswerSavesUnderTheCurrentName) {
  ScratchFolder folder;
  ModellerState state = freshState();
  setRawSoup(state, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0.5F}, {-2, 3, -4}, {0, 0, 0}, {0, 0, 0}});
  const ModellerState before = state;
  Terminal terminal("");
  EXPECT_EQ(saveRawFile(state, terminal.screen), "");
  EXPECT_EQ(rowText(terminal.screen, 28, 1, 19), "Save As [-none-]?  ");
  // The progress counter shows 3t - 2 of the last triangle.
  EXPECT_EQ(rowText(terminal.screen, 1, 1, 3), " 4 ");
  // One line per triangle. A number is printed with a blank or a minus in front and a blank
  // behind, and a further blank separates it from the next; a fraction has no leading 0.
  EXPECT_EQ(readBytes("-none-"),
            " 0   0   0   1   0   0   0   1   .5 \r\n"
            "-2   3  -4   0   0   0   0   0   0 \r\n");
  expectSameMeshState(state, before);
  // A successful save leaves no helper file beside the mesh.
  EXPECT_EQ(folder.listing(), "-none-\n");
}

TEST(SaveRawFile, TypedNameBecomesTheMeshFileName) {
  ScratchFolder folder;
  ModellerState state = freshState();
  EXPECT_EQ(save(state, "out.raw"), "");
  EXPECT_EQ(state.meshFileName, "out.raw");
  EXPECT_TRUE(std::filesystem::exists("out.raw"));
  EXPECT_EQ(readBytes("out.raw"), "");  // no triangles: an empty file
}

TEST(SaveRawFile, RoundTripKeepsTheCountAndThePrintForms) {
  ScratchFolder folder;
  // A fixed seed, so a failing vertex comes back on the next run.
  std::mt19937 random(99);
  std::uniform_real_distribution<float> coordinate(-50.0F, 50.0F);
  for (const int vertices : {3, 4, 5, 300, 4998}) {
    SCOPED_TRACE(vertices);
    ModellerState saved = freshState();
    // Rounds up to whole triangles: 4 vertices give (4 + 2) / 3 * 3 = 6 corners. The loop below
    // fills the first 4 and the rest stay zero, which the save writes out like other corners.
    std::vector<Point3> corners(static_cast<std::size_t>(vertices + 2) / 3 * 3);
    for (int k = 0; k < vertices; ++k) {
      corners[static_cast<std::size_t>(k)] = {coordinate(random), coordinate(random),
                                              coordinate(random)};
    }
    setRawSoup(saved, corners);
    ASSERT_EQ(save(saved, "round.raw"), "");
    ModellerState loaded = freshState();
    ASSERT_EQ(load(loaded, "round.raw"), "");
    EXPECT_EQ(drawnTriangleCount(loaded.mesh), drawnTriangleCount(saved.mesh));
    ASSERT_EQ(loaded.mesh.geometry.positions.size(), corners.size());
    for (std::size_t k = 0; k < corners.size(); ++k) {
      const Point3& s = corners[k];
      const Point3& l = loaded.mesh.geometry.positions[k];
      // The text keeps fewer digits than a float may need, so the loaded value is compared with
      // the printed form of the saved one and not with the saved value itself.
      ASSERT_EQ(l.x, printedValue(s.x)) << k;
      ASSERT_EQ(l.y, printedValue(s.y)) << k;
      ASSERT_EQ(l.z, printedValue(s.z)) << k;
    }
  }
}

ModellerState stateWithTriangles(int triangles) {
  ModellerState state = freshState();
  std::vector<Point3> corners(3 * static_cast<std::size_t>(triangles));
  for (std::size_t k = 0; k < corners.size(); ++k) {
    // Thirds and a tiny z print long, which makes the file big: at 1666 triangles it has 4998
    // corners, and just over 13 bytes for each already exceeds the largest write budget used
    // below.
    corners[k] = {static_cast<float>(k + 1) / 3.0F, -1.5F, 1e-9F};
  }
  setRawSoup(state, corners);
  return state;
}

TEST(SaveRawFile, FailedSaveLeavesTheFileAsItWas) {
  ScratchFolder folder;
  writeBytes("mesh.raw", "old mesh");
  std::filesystem::create_directory("sub");
  ModellerState state = stateWithTriangles(1666);
  state.meshFileName = "mesh.raw";

  EXPECT_EQ(save(state, "sub"), "Path/File access error");
  EXPECT_EQ(state.meshFileName, "sub");  // the typed name is taken before the save is tried
  EXPECT_EQ(save(state, "nofolder/x.raw"), "Path not found");
  EXPECT_EQ(state.meshFileName, "nofolder/x.raw");

  // The write fails at once, early on, and after a good part of the text. In none of these may the
  // old file have been cut or overwritten.
  for (const long budget : {0L, 1000L, 65536L}) {
    SCOPED_TRACE(budget);
    FaultyFileCalls full;
    full.writeBudget = budget;
    Terminal terminal("mesh.raw");
    EXPECT_EQ(saveRawFile(state, terminal.screen, full), "Disk full");
    EXPECT_EQ(readBytes("mesh.raw"), "old mesh");
  }
  // The listing covers all the failed saves above: none left a partly written file behind.
  EXPECT_EQ(folder.listing(), "mesh.raw\nsub\n");
  EXPECT_TRUE(std::filesystem::is_empty("sub"));
  EXPECT_EQ(drawnTriangleCount(state.mesh), 1666);
}

TEST(SaveRawFile, ReadOnlyFolderIsPermissionDenied) {
  ScratchFolder folder;
  std::filesystem::create_directory("locked");
  // Written before the folder loses its write permission, as afterwards the file could not be
  // created by an ordinary user.
  writeBytes("locked/mesh.raw", "old mesh");
  ::chmod("locked", 0555);
  // Permission bits do not stop root, so the save has to run as an ordinary user to be refused.
  // The lambda builds its own state and reports through one bool.
  EXPECT_TRUE(passesAsUnprivilegedUser([] {
    ModellerState state = stateWithTriangles(3);
    return save(state, "locked/mesh.raw") == "Permission denied";
  }));
  EXPECT_EQ(readBytes("locked/mesh.raw"), "old mesh");
  ::chmod("locked", 0755);
}

}  // namespace
