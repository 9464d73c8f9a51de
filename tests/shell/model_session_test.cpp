// Model files in whole sessions: a model loads fitted into the world box (its
// centre at the origin, its widest half-extent 1), is deformed, saved to a
// mesh format and loads back; a model that fails (no triangles, an importer
// that crashes) shows its message at row 28, changes nothing, and the session
// goes on; an import that takes long says so on row 28 while the window goes
// on, and Esc or the close button gives it up. Enter at the save prompt writes
// a loaded model in its own format, or, for a format the save cannot write,
// refuses and writes nothing. A message longer than the prompt row is cut
// inside the drawing area, so the next redraw leaves nothing of it.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "mesh_state_checks.h"
#include "meshio/text_file.h"
#include "session_support.h"
#include "shell/file_commands.h"
#include "support/test_names.h"
#include "view/view.h"

namespace {

const std::string fixtures = FFD_MODEL_FIXTURES;

void copyFixture(const ScratchFolder& folder, const std::string& name) {
  std::filesystem::copy_file(fixtures + "/" + name, folder.path() / name);
}

// Points the load command at another importer program while it lives.
class ImporterProgram {
 public:
  explicit ImporterProgram(const char* program) {
    if (const char* before = std::getenv("FFD_IMPORT_PROGRAM")) previous_ = before;
    ::setenv("FFD_IMPORT_PROGRAM", program, 1);
  }
  ~ImporterProgram() {
    if (previous_.empty()) {
      ::unsetenv("FFD_IMPORT_PROGRAM");
    } else {
      ::setenv("FFD_IMPORT_PROGRAM", previous_.c_str(), 1);
    }
  }
  ImporterProgram(const ImporterProgram&) = delete;
  ImporterProgram& operator=(const ImporterProgram&) = delete;

 private:
  std::string previous_;
};

TEST(ModelSession, ModelLoadsFittedDeformsSavesAndLoadsBack) {
  const ScratchFolder folder;
  copyFixture(folder, "pyramid.stl");
  const Session loaded(load("pyramid.stl"));
  EXPECT_EQ(loaded.state.meshFileName, "pyramid.stl");
  EXPECT_EQ(drawnTriangleCount(loaded.state.mesh), 6);
  EXPECT_EQ(loaded.state.meshCentre, (Point3{0.0F, 0.0F, 0.0F}));
  float widest = 0.0F;
  for (const Point3& p : loaded.state.mesh.geometry.positions) {
    widest = std::max({widest, std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)});
  }
  EXPECT_EQ(widest, 1.0F);

  const Session edited(load("pyramid.stl") + selectNode(3, 3, 3) + translate('Y', "0.5") +
                       deform() + save("edited.glb") + load("edited.glb"));
  EXPECT_EQ(edited.state.meshFileName, "edited.glb");
  EXPECT_EQ(drawnTriangleCount(edited.state.mesh), 6);
  EXPECT_TRUE(folder.exists("edited.glb"));
  const Session again(load("edited.glb") + save("edited.raw"));
  EXPECT_TRUE(folder.exists("edited.raw"));
}

// The fit keeps the whole model inside the start view at the default zoom
// (a cube's corners reach past the window's edge in it when its half-extent
// is 1), and as large as fits: a vertex touches the window's edge.
TEST(ModelSession, FittedModelIsWhollyInsideTheStartViewAtTheDefaultZoom) {
  const ScratchFolder folder;
  copyFixture(folder, "pyramid.stl");
  std::string cube;
  for (int k = 0; k < 8; ++k) {
    cube += "v " + std::to_string(k & 1 ? 12 : 2) + " " + std::to_string(k & 2 ? 5 : -5) + " " +
            std::to_string(k & 4 ? 30 : 20) + "\n";
  }
  cube += "f 1 2 4 3\nf 5 7 8 6\nf 1 5 6 2\nf 3 4 8 7\nf 1 3 7 5\nf 2 6 8 4\n";
  folder.write("cube.obj", cube);
  for (const char* name : {"pyramid.stl", "cube.obj"}) {
    SCOPED_TRACE(name);
    const Session loaded(load(name));
    const View& view = loaded.state.view;
    double widest = 0.0;
    double farthest = 0.0;
    for (const Point3& p : loaded.state.mesh.geometry.positions) {
      widest = std::max(
          {widest, std::fabs(double{p.x}), std::fabs(double{p.y}), std::fabs(double{p.z})});
      const Point3 onScreen = projectPoint(view, p);
      farthest = std::max({farthest, std::fabs(double{onScreen.x}), std::fabs(double{onScreen.y})});
    }
    EXPECT_LE(widest, 1.0);
    EXPECT_LE(farthest, 1.0 + 1e-6);
    EXPECT_GE(std::max(widest, farthest), 1.0 - 1e-6);
  }
}

TEST(ModelSession, EnterAtTheSavePromptWritesTheLoadedModelInItsOwnFormat) {
  const ScratchFolder folder;
  copyFixture(folder, "pyramid.stl");
  const Session converted(load("pyramid.stl") + save("pyramid.dae"));
  ASSERT_TRUE(folder.read("pyramid.dae").starts_with("<?xml"));
  const Session saved(load("pyramid.dae") + command('s', {""}));
  EXPECT_EQ(saved.state.meshFileName, "pyramid.dae");
  EXPECT_TRUE(folder.read("pyramid.dae").starts_with("<?xml"));  // COLLADA, not RAW text
  const Session again(load("pyramid.dae"));
  EXPECT_EQ(again.state.meshFileName, "pyramid.dae");
  EXPECT_EQ(drawnTriangleCount(again.state.mesh), 6);
  EXPECT_EQ(folder.listing(), "pyramid.dae\npyramid.stl\n");
}

TEST(ModelSession, SaveToAFormatTheSaveCannotWriteIsRefusedAndWritesNothing) {
  const ScratchFolder folder;
  copyFixture(folder, "instanced.xgl");  // Assimp reads XGL and writes none
  folder.write("one.raw", "0 0 0 1 0 0 0 1 0\r\n");
  const std::string original = folder.read("instanced.xgl");
  const std::string listing = folder.listing();
  const struct {
    const char* label;
    std::string keys;
    const char* kept;  // the file name after the refusal
    std::string message;
  } cases[] = {
      {"Enter on a loaded model", load("instanced.xgl") + command('s', {""}), "instanced.xgl",
       "Cannot save as .xgl: use .glb, .obj, .raw, .fbx, .dae, ..."},
      {"a name typed", load("one.raw") + save("one.blend"), "one.raw",
       "Cannot save as .blend: use .glb, .obj, .raw, .fbx, .dae, ..."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const Session refused(c.keys);
    EXPECT_EQ(refused.text(28, 1, static_cast<int>(c.message.size())), c.message);
    EXPECT_EQ(refused.state.meshFileName, c.kept);
    EXPECT_EQ(folder.read("instanced.xgl"), original);
    EXPECT_EQ(folder.listing(), listing);
  }
}

struct FailedLoad {
  const char* label;
  const char* file;      // copied from the fixtures, or written as a one-line stand-in file
  bool standInImporter;  // the importer that crashes instead of ffd-import
  const char* message;
};

const FailedLoad failedLoads[] = {
    {"only lines or points", "points_and_lines.obj", false,
     "Only lines or points in points_and_lines.obj"},
    {"importer crashes", "crash.obj", true, "Cannot read crash.obj"},
};

class ModelLoadFailure : public testing::TestWithParam<FailedLoad> {};

TEST_P(ModelLoadFailure, ShowsItsMessageChangesNothingAndTheSessionGoesOn) {
  const FailedLoad& c = GetParam();
  const ScratchFolder folder;
  folder.write("one.raw", "0 0 0 1 0 0 0 1 0\r\n");
  folder.write("two.raw", "0 0 0 2 0 0 0 2 0\r\n0 0 0 2 0 0 0 2 0\r\n");
  if (c.standInImporter) {
    folder.write(c.file, "v 0 0 0\n");
  } else {
    copyFixture(folder, c.file);
  }
  const ImporterProgram importer(c.standInImporter ? FFD_IMPORT_STAND_IN : "");
  const Session before(load("one.raw"));
  const Session failed(load("one.raw") + load(c.file));
  expectSameMeshState(failed.state, before.state);
  EXPECT_EQ(failed.text(28, 1, static_cast<int>(std::string(c.message).size())), c.message);
  const Session goesOn(load("one.raw") + load(c.file) + load("two.raw"));
  EXPECT_EQ(goesOn.state.meshFileName, "two.raw");
  EXPECT_EQ(drawnTriangleCount(goesOn.state.mesh), 2);
}

INSTANTIATE_TEST_SUITE_P(Cases, ModelLoadFailure, testing::ValuesIn(failedLoads), LabelName());

TEST(ModelSession, LongMessageStaysInsideTheDrawingAreaAndTheRedrawClearsIt) {
  const ScratchFolder folder;
  const std::string name = "points_and_lines_under_a_name_longer_than_the_prompt_row.obj";
  std::filesystem::copy_file(fixtures + "/points_and_lines.obj", folder.path() / name);
  // Given at the start (a typed name would echo past the message).
  const Session failed("", name);
  EXPECT_EQ(failed.text(28, 1, 61),
            "Only lines or points in points_and_lines_under_a_name_longer ");
  const Session redrawn(redraw(), name);
  EXPECT_EQ(redrawn.text(28, 1, 61), std::string(61, ' '));
  EXPECT_EQ(redrawn.text(28, 62), "< 0 > poly's       ");
}

}  // namespace

// ---- While an import runs ----

namespace {

// An importer that hangs; the load after it shows whether the session goes on.
struct HangingImport {
  ScratchFolder folder;
  ImporterProgram importer{FFD_IMPORT_STAND_IN};
  HangingImport() {
    folder.write("one.raw", "0 0 0 1 0 0 0 1 0\r\n");
    folder.write("hang.obj", "v 0 0 0\n");
  }
};

TEST(ModelSession, EscGivesTheImportUpAndChangesNothing) {
  const HangingImport files;
  const Session before(load("one.raw"));
  const auto start = std::chrono::steady_clock::now();
  const Session stopped(load("one.raw") + load("hang.obj"),
                        [](MemoryBackend& backend) { backend.requestCancel(); });
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LT(seconds, 10.0);  // the importer's own bound is 30 s
  expectSameMeshState(stopped.state, before.state);
  EXPECT_EQ(stopped.text(28, 1, 24), "Stopped reading hang.obj");
  EXPECT_FALSE(stopped.screen->programEnded());
}

TEST(ModelSession, CloseDuringAnImportGivesItUpAndAsksToQuit) {
  const HangingImport files;
  const Session before(load("one.raw"));
  const Session closed(load("one.raw") + load("hang.obj") + "Y\n",
                       [](MemoryBackend& backend) { backend.requestCloseDuringWork(); });
  expectSameMeshState(closed.state, before.state);
  EXPECT_TRUE(closed.screen->programEnded());
}

// Past a moment the prompt line says what is read, and the window is kept
// up to date (the backend's progress) while the importer works.
TEST(ModelSession, PromptLineSaysWhatIsReadWhileTheWindowGoesOn) {
  const HangingImport files;
  MemoryBackend backend({});
  Screen screen(backend);
  screen.setGraphicsMode();
  ModellerState state = createModellerState();
  ImportLimits limits = meshLoadLimits();
  limits.timeLimit = std::chrono::milliseconds(800);
  SystemFileCalls calls;
  screen.moveCursor(29, 1);  // where the load prompt leaves it
  EXPECT_EQ(loadMeshFile(state, screen, "hang.obj", calls, limits).failure,
            "gave up reading hang.obj after 0.8 s");
  // The cursor is back where it was, as after a quick import.
  EXPECT_EQ(screen.cursorRow(), 29);
  EXPECT_EQ(screen.cursorColumn(), 1);
  EXPECT_EQ(rowText(screen, 28, 1, 60), "Reading hang.obj ..." + std::string(40, ' '));
  EXPECT_GE(backend.progressCount(), 5);  // some 15 waits of 50 ms after the first 250 ms
}

}  // namespace
