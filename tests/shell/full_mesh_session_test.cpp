// Whole sessions on big meshes (a generated RAW file of 100 000 triangles,
// kept with each distinct position once): after object, node and patch edits
// and two F the corners and the saved file are what the one-vertex-at-a-time
// reference gives over every corner of the file,
// and the proxy names them; the load note and Info rows, failed loads and
// overflowing edits that change nothing, a small load after a big one, the
// start file and dropped files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "deform/control_grid.h"
#include "deform/ffd.h"
#include "geometry/bounding_box.h"
#include "geometry/object_transform.h"
#include "meshio/model_import.h"
#include "meshio/model_save.h"
#include "meshio/raw_format.h"
#include "reference/deformation_reference.h"
#include "session_support.h"
#include "shell/file_commands.h"
#include "support/dropping_backend.h"
#include "support/float_bits.h"
#include "support/generated_mesh.h"
#include "support/raw_text.h"
#include "support/string_source.h"

namespace {

bool sameBits(const std::vector<Point3>& a, const std::vector<Point3>& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [](const Point3& p, const Point3& q) { return sameBits(p, q); });
}

// The RAW text of a torus of 100 000 triangles (300 000 vertices), moved off
// the origin so that its centre is not (0, 0, 0).
std::string bigRawText() {
  FullMesh soup = soupOf(generatedTorus(250, 200));
  for (Point3& p : soup.positions) p = {p.x + 0.2F, p.y - 0.1F, p.z + 0.05F};
  return rawTrianglesText(soup.positions);
}

RawVerticesRead readText(const std::string& text) {
  StringSource source(text);
  return readRawVertices(source, 1'000'000);
}

// The proxy is at most 1666 triangles whose corners name the mesh's vertices.
void expectProxyAgrees(const ModellerState& state) {
  const MeshRecord& mesh = state.mesh;
  ASSERT_FALSE(mesh.proxy.corners.empty());
  ASSERT_EQ(mesh.proxy.corners.size(), 3 * static_cast<std::size_t>(drawnTriangleCount(mesh)));
  for (std::size_t k = 0; k < mesh.proxy.corners.size(); ++k) {
    ASSERT_LT(mesh.proxy.corners[k], mesh.geometry.positions.size()) << "proxy corner " << k;
  }
}

void referenceObjectEdit(std::vector<Point3>& vertices, Point3 ObjectTransform::*member, char axis,
                         float amount) {
  ObjectTransform record{};
  resetObjectTransform(record);
  Point3& target = record.*member;
  (axis == 'X' ? target.x : axis == 'Y' ? target.y : target.z) = amount;
  applyObjectTransform(record, vertices);
}

void referenceDeformation(std::vector<Point3>& vertices, const ControlGrid& grid, Point3 centre) {
  deformVerticesStraightforward(grid, centre, vertices);
}

// Object, node and patch edits and two F after the load of `name`, then the
// RAW save "out.raw".
std::string editingSession(const std::string& name) {
  return "l" + name +
         "\r"
         "WA\r1.5\rf"                            // grid scale 1.5, frozen
         "ORY\r30\rTX\r0.1\rSZ\r1.2\r"           // object: rotate, translate, scale
         "N1\r2\r1\rTX\r0.3\rRZ\r15\rSY\r0.8\r"  // node (col 1, row 2, patch 1)
         "P2\rSY\r1.3\rTZ\r-0.2\r"               // patch 2
         "F"
         "N0\r3\r3\rTY\r0.25\r"  // node (col 3, row 3, patch 0)
         "ORX\r-20\r"
         "F"
         "sout.raw\r";
}

// The same session through the reference, vertex by vertex, on `vertices`
// (world coordinates as loaded) around `centre`; returns the grid it ends with.
ControlGrid referenceSession(std::vector<Point3>& vertices, Point3 centre) {
  ControlGrid grid{};
  grid.gridScale = {1, 1, 1};
  grid.frozenGridScale = {1, 1, 1};
  buildGrid(grid, centre);
  EXPECT_TRUE(scaleWholeGrid(grid, "A", 1.5F, centre));
  freezeGrid(grid);
  referenceObjectEdit(vertices, &ObjectTransform::rotation, 'Y', 30.0F);
  referenceObjectEdit(vertices, &ObjectTransform::translation, 'X', 0.1F);
  referenceObjectEdit(vertices, &ObjectTransform::scale, 'Z', 1.2F);
  translateNode(grid, 1, 2, 1, 'X', 0.3F);
  rotateNode(grid, 1, 2, 1, 'Z', 15.0F);
  scaleNode(grid, 1, 2, 1, 'Y', 0.8);
  scalePatch(grid, 2, 'Y', 1.3F);
  translatePatch(grid, 2, 'Z', -0.2F);
  referenceDeformation(vertices, grid, centre);
  translateNode(grid, 3, 3, 0, 'Y', 0.25F);
  referenceObjectEdit(vertices, &ObjectTransform::rotation, 'X', -20.0F);
  referenceDeformation(vertices, grid, centre);
  return grid;
}

void expectSameGrid(const ControlGrid& actual, const ControlGrid& expected) {
  for (std::size_t n = 0; n < actual.nodes.size(); ++n) {
    EXPECT_TRUE(sameBits(actual.nodes[n], expected.nodes[n])) << "node " << n;
  }
}

TEST(FullMeshSession, SavedMeshAndProxyAgreeWithTheReferenceAfterEditsAndTwoDeformations) {
  ScratchFolder folder;
  const std::string text = bigRawText();
  folder.write("big.raw", text);
  const Session session(editingSession("big.raw"));
  const ModellerState& state = session.state;

  RawVerticesRead read = readText(text);
  ASSERT_EQ(read.failure, RawReadFailure::None);
  std::vector<Point3> expected = std::move(read.vertices);
  ASSERT_EQ(expected.size(), 300'000U);
  const ControlGrid grid = referenceSession(expected, read.centre);

  EXPECT_EQ(state.meshCentre, read.centre);
  expectSameGrid(state.grid, grid);
  // The file's 300 000 corners are kept as the torus's 50 000 positions, each
  // edited once; every corner ends with the bits the reference gives it.
  EXPECT_EQ(state.mesh.geometry.positions.size(), 50'000U);
  EXPECT_TRUE(sameBits(cornerSoup(state.mesh.geometry).positions, expected));
  EXPECT_TRUE(folder.read("out.raw") == rawTrianglesText(expected)) << "out.raw differs";
  expectProxyAgrees(state);
  // The deformation moved the mesh: the reference is no copy of the file.
  EXPECT_FALSE(sameBits(expected, readText(text).vertices));
}

// The same for a model of shared vertices (a GLB of 100 000 triangles, fitted
// into the box on import): every vertex once, the RAW save corner by corner.
TEST(FullMeshSession, ModelAgreesWithTheReferenceToo) {
  if (!isModelFileName("torus.glb")) GTEST_SKIP() << "built without the mesh formats";
  ScratchFolder folder;
  FullMesh torus = generatedTorus(250, 200);
  for (Point3& p : torus.positions) p = {3 * p.x + 7, 3 * p.y, 3 * p.z - 2};  // not in the box
  ASSERT_EQ(saveModel("torus.glb", torus, ModelScene{}), "");
  const Session session(editingSession("torus.glb"));
  const ModellerState& state = session.state;

  ModelImport imported = importModel("torus.glb", meshLoadLimits());
  ASSERT_EQ(imported.failure, "");
  std::vector<Point3> expected = std::move(imported.mesh.positions);
  const Point3 centre = boundingBoxCentre(expected);
  const ControlGrid grid = referenceSession(expected, centre);

  EXPECT_EQ(state.meshCentre, centre);
  expectSameGrid(state.grid, grid);
  EXPECT_TRUE(sameBits(state.mesh.geometry.positions, expected));
  std::vector<Point3> corners;
  for (std::uint32_t index : imported.mesh.triangles) corners.push_back(expected[index]);
  EXPECT_TRUE(folder.read("out.raw") == rawTrianglesText(corners)) << "out.raw differs";
  expectProxyAgrees(state);
}

TEST(FullMeshSession, LoadShowsTheProxyCountAndWhatIsShown) {
  ScratchFolder folder;
  folder.write("big.raw", bigRawText());
  const Session session(load("big.raw"));
  const ModellerState& state = session.state;
  EXPECT_EQ(state.mesh.counting, MeshCounting::Once);
  EXPECT_EQ(state.mesh.geometry.triangles.size(), 300'000U);
  const int shown = drawnTriangleCount(state.mesh);
  EXPECT_GE(shown, 1000);
  EXPECT_LE(shown, 1666);
  const std::string note = "Showing " + std::to_string(shown) + " of 100000 triangles";
  EXPECT_EQ(session.text(28, 1, static_cast<int>(note.size()) + 1), note + " ");
  const std::string info = "< " + std::to_string(shown) + " > poly's";
  EXPECT_EQ(session.text(28, 62, static_cast<int>(info.size())), info);
  EXPECT_EQ(session.text(27, 62, 9), "<big.raw>");
  expectProxyAgrees(state);
  // The mesh is drawn: its colour is in the drawing area.
  EXPECT_GT(session.drawingPixels(7), 1000);
}

// A failed load, and an edit that would overflow, leave the full mesh, its
// proxy and the rest of the state as they were.
TEST(FullMeshSession, FailuresChangeNothing) {
  ScratchFolder folder;
  folder.write("big.raw", bigRawText());
  folder.write("short.raw", "1 2 3 4\r\n");
  const struct {
    const char* name;
    std::string keys;      // after the load of big.raw
    std::string keptKeys;  // the keys whose state is kept
    const char* message;
  } cases[] = {
      {"missing file", load("missing.raw"), "", "File not found"},
      {"cut short", load("short.raw"), "", "Input past end of file"},
      {"overflowing object scale", selectObject() + scale('X', "1e30") + scale('X', "1e30"),
       selectObject() + scale('X', "1e30"), "Overflow"},
      {"overflowing object translation",
       selectObject() + scale('X', "1e30") + translate('X', "3e38") + translate('X', "3e38"),
       selectObject() + scale('X', "1e30") + translate('X', "3e38"), "Overflow"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Session session(load("big.raw") + c.keys);
    const Session kept(load("big.raw") + c.keptKeys);
    const ModellerState& state = session.state;
    const std::string message = c.message;
    EXPECT_EQ(session.text(28, 1, static_cast<int>(message.size()) + 1), message + " ");
    EXPECT_EQ(state.meshFileName, "big.raw");
    EXPECT_TRUE(sameBits(state.mesh.geometry.positions, kept.state.mesh.geometry.positions));
    EXPECT_FALSE(sameBits(state.mesh.geometry.positions, readText(bigRawText()).vertices) &&
                 !c.keptKeys.empty())
        << "the kept edits were made";
    EXPECT_EQ(state.mesh.proxy.corners, kept.state.mesh.proxy.corners);
    EXPECT_EQ(state.meshCentre, kept.state.meshCentre);
    expectProxyAgrees(state);
  }
}

// 5000 vertices: 1667 triangles, the last with a zero third corner as for a
// small file; the centre is that of the vertices in the file.
TEST(FullMeshSession, LastTriangleIsCompletedWithZeroCornersAsInTheArray) {
  ScratchFolder folder;
  std::string text;
  for (int k = 1; k <= 5000; ++k) text += std::to_string(k) + " 1 2\r\n";
  folder.write("odd.raw", text);
  const Session session("lodd.raw\rOTY\r1\r");
  const MeshRecord& mesh = session.state.mesh;
  EXPECT_EQ(mesh.counting, MeshCounting::Once);
  ASSERT_EQ(mesh.geometry.positions.size(), 5001U);
  EXPECT_EQ(mesh.geometry.positions[4999], (Point3{5000, 2, 2}));
  EXPECT_EQ(mesh.geometry.positions[5000], (Point3{0, 1, 0}));  // the zero corner, moved by T
  EXPECT_EQ(session.state.meshCentre, (Point3{2500.5F, 1, 2}));
  expectProxyAgrees(session.state);
}

TEST(FullMeshSession, SmallLoadAfterABigOneCountsEachElementAgain) {
  ScratchFolder folder;
  folder.write("big.raw", bigRawText());
  folder.write("small.raw", "0 0 0 1 0 0 0 1 0\r\n");
  const Session session(load("big.raw") + load("small.raw") + save("out.raw"));
  EXPECT_EQ(session.state.mesh.counting, MeshCounting::EachElement);
  EXPECT_EQ(drawnTriangleCount(session.state.mesh), 1);
  EXPECT_EQ(session.state.meshCentre, (Point3{0.5F, 0.5F, 0.0F}));
  EXPECT_EQ(folder.read("out.raw"), " 0   0   0   1   0   0   0   1   0 \r\n");
}

// A save writes the whole mesh, and its counter shows 3t - 2 of the last
// triangle once, beyond 16 bits.
TEST(FullMeshSession, SaveWritesTheFullMeshAndCountsOnce) {
  ScratchFolder folder;
  folder.write("big.raw", bigRawText());
  const Session session(load("big.raw"));
  ModellerState state = session.state;
  MemoryBackend backend(keyPresses(answer("out.raw")));
  Screen screen(backend);
  screen.setGraphicsMode();
  EXPECT_EQ(saveRawFile(state, screen), "");
  EXPECT_TRUE(folder.read("out.raw") == folder.read("big.raw")) << "out.raw differs";
  EXPECT_EQ(rowText(screen, 1, 1, 8), " 299998 ");
}

// A RAW file's mesh keeps each distinct position once, yet a save to a mesh
// format writes the soup of the file, as when every corner was kept (the
// normals are the triangles' own): the same bytes.
TEST(FullMeshSession, ModelSaveOfABigRawFileIsTheSoupOfTheFile) {
  if (!isModelFileName("out.glb")) GTEST_SKIP() << "built without the mesh formats";
  ScratchFolder folder;
  const std::string text = bigRawText();
  folder.write("big.raw", text);
  const Session session(load("big.raw") + save("out.glb"));
  ASSERT_EQ(session.state.mesh.geometry.positions.size(), 50'000U);
  FullMesh soup;
  soup.positions = readText(text).vertices;
  soup.triangles.resize(soup.positions.size());
  for (std::size_t n = 0; n < soup.triangles.size(); ++n) {
    soup.triangles[n] = static_cast<std::uint32_t>(n);
  }
  ASSERT_EQ(saveModel("soup.glb", soup, ModelScene{}), "");
  EXPECT_TRUE(folder.read("out.glb") == folder.read("soup.glb")) << "out.glb differs";
}

struct DropRun {
  DroppingBackend backend;
  Screen screen{backend};
  ModellerState state = createModellerState();
  DropRun(const std::string& keys, std::vector<DroppingBackend::Drop> drops,
          const std::string& startFile = "")
      : backend(keyPresses(keys), std::move(drops)) {
    runModeller(state, screen, startFile);  // to the quit, or where it stands when the keys run out
  }
};

// The start file and a file dropped between commands load as if typed at the
// load prompt; a file dropped while a prompt waits is ignored.
TEST(FullMeshSession, StartFileAndDroppedFilesLoadLikeTheLoadPrompt) {
  ScratchFolder folder;
  folder.write("one.raw", "0 0 0 1 0 0 0 1 0\r\n");
  folder.write("two.raw", "0 0 0 2 0 0 0 2 0\r\n0 0 0 2 0 0 0 2 0\r\n");
  const Session typed(load("one.raw"));
  {
    const DropRun run("", {}, "one.raw");
    EXPECT_EQ(run.state.meshFileName, "one.raw");
    EXPECT_EQ(drawnTriangleCount(run.state.mesh), 1);
    EXPECT_EQ(run.screen.frame().pixels, typed.screen->frame().pixels);
    EXPECT_EQ(run.screen.textGrid(), typed.screen->textGrid());
  }
  {
    const DropRun run(redraw(), {{0, "one.raw"}});
    EXPECT_EQ(run.state.meshFileName, "one.raw");
  }
  {
    // The drop after key 3 comes while the load prompt waits.
    const DropRun run(view('I') + load("two.raw"), {{0, "one.raw"}, {3, "missing.raw"}});
    EXPECT_EQ(run.state.meshFileName, "two.raw");  // the drop during the prompt was not taken
    EXPECT_EQ(drawnTriangleCount(run.state.mesh), 2);
    EXPECT_EQ(run.backend.dropsLeft(), 0U);
  }
  {
    const DropRun run("", {}, "missing.raw");
    EXPECT_EQ(run.state.meshFileName, "-none-");
    EXPECT_EQ(rowText(run.screen, 28, 1, 14), "File not found");
  }
}

}  // namespace
