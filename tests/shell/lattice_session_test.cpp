// Lattice files in whole sessions: a lattice saved with s, a second mesh
// loaded, the lattice loaded with l and F deforming the second mesh exactly
// as the edited grid would; a file that is no lattice refused with its
// message and nothing changed; the model frame carrying a lattice to the
// same place of another model's own coordinates.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "deform/ffd.h"
#include "deform/lattice_file.h"
#include "mesh_state_checks.h"
#include "meshio/raw_format.h"
#include "session_support.h"
#include "support/float_bits.h"
#include "support/string_source.h"

namespace {

// Two RAW meshes with different centres and extents.
const std::string meshA =
    " 0   0   0   1   0   0   0   1   0 \r\n .5   .5   .5  -1   .25   0   .75  -.5   1 \r\n";
const std::string meshB =
    " 2   1   0   2.5   1.5   .25   3   1   .5 \r\n 2.2   .9   .1   2.8   1.2  -.2   2.4   1.4   "
    ".3 \r\n";

// The answer to the frame question of a lattice save: "" fitted, "m" model.
std::string saveLattice(std::string_view name, std::string_view frame = "") {
  return save(name) + answer(frame);
}

// The keys that bend the grid of a loaded mesh.
std::string bendGrid() {
  return scaleGrid('A', "1.5") + freeze() + selectNode(3, 3, 3) + translate('X', ".5") +
         selectPatch(1) + rotate('Y', "20");
}

bool sameGrid(const ModellerState& a, const ModellerState& b) {
  for (std::size_t k = 0; k < a.grid.nodes.size(); ++k) {
    if (!sameBits(a.grid.nodes[k], b.grid.nodes[k])) return false;
  }
  return sameBits(a.grid.gridScale, b.grid.gridScale) &&
         sameBits(a.grid.frozenGridScale, b.grid.frozenGridScale) &&
         sameBits(a.meshCentre, b.meshCentre);
}

TEST(LatticeSession, SavedLatticeLoadedOntoAnotherMeshDeformsItAsTheEditedGrid) {
  const ScratchFolder folder;
  folder.write("a.raw", meshA);
  folder.write("b.raw", meshB);
  const Session made(load("a.raw") + bendGrid() + saveLattice("bend.ffdl"));
  EXPECT_EQ(made.state.meshFileName, "a.raw") << "a lattice save keeps the mesh's name";
  ASSERT_TRUE(folder.exists("bend.ffdl"));

  const Session used(load("b.raw") + load("bend.ffdl") + deform() + save("b-bent.raw"));
  EXPECT_EQ(used.text(28), std::string(61, ' ') + "< 2 > poly's       ")
      << "no message; the Info rows still show the mesh";

  // The same deformation computed from the first session's grid and b.raw.
  StringSource source(meshB);
  RawVerticesRead b = readRawVertices(source, 4998);
  ASSERT_EQ(b.failure, RawReadFailure::None);
  deformVertices(made.state.grid, made.state.meshCentre, b.vertices);
  EXPECT_EQ(folder.read("b-bent.raw"), rawTrianglesText(b.vertices));
  EXPECT_TRUE(sameGrid(used.state, made.state));
  EXPECT_EQ(used.state.meshFileName, "b-bent.raw");

  // Saved again from the second session, the lattice file is the same text.
  const Session again(load("b.raw") + load("bend.ffdl") + saveLattice("again.ffdl"));
  EXPECT_EQ(folder.read("again.ffdl"), folder.read("bend.ffdl"));
  EXPECT_EQ(again.state.meshFileName, "b.raw") << "a lattice load keeps the mesh's name";
}

TEST(LatticeSession, FileThatIsNoLatticeIsRefusedWithItsReasonAndChangesNothing) {
  const ScratchFolder folder;
  folder.write("b.raw", meshB);
  folder.write("mesh.ffdl", meshA);
  Session made(load("b.raw") + bendGrid() + saveLattice("good.ffdl"));
  std::string cut = folder.read("good.ffdl");
  folder.write("cut.ffdl", cut.substr(0, cut.rfind("\r\n", cut.size() / 2) + 2));  // whole lines
  struct Case {
    const char* file;
    const char* message;
  };
  const Case cases[] = {
      {"mesh.ffdl", "mesh.ffdl is not a lattice file: not a lattice file"},
      {"cut.ffdl", "cut.ffdl is not a lattice file: no node"},
      {"missing.ffdl", "File not found"},
  };
  for (const Case& c : cases) {
    const Session refused(load("b.raw") + bendGrid() + load(c.file));
    expectSameModel(refused.state, made.state);
    EXPECT_TRUE(sameGrid(refused.state, made.state)) << c.file;
    EXPECT_TRUE(refused.text(28).starts_with(c.message)) << refused.text(28);
  }
}

TEST(LatticeSession, StartFileThatNamesALatticeLoadsIt) {
  const ScratchFolder folder;
  folder.write("a.raw", meshA);
  const Session made(load("a.raw") + bendGrid() + saveLattice("bend.ffdl"));
  MemoryBackend backend({});
  Screen screen(backend);
  ModellerState state = createModellerState();
  runModeller(state, screen, "bend.ffdl");  // as ffd-modeler bend.ffdl, or a drop
  EXPECT_TRUE(sameGrid(state, made.state));
  EXPECT_EQ(state.meshFileName, "-none-");
}

TEST(LatticeSession, ModelFrameLatticeIsRefusedOnARawMeshUnlessItsFitIsTheIdentity) {
  const ScratchFolder folder;
  folder.write("a.raw", meshA);
  folder.write("b.raw", meshB);
  // Made on a RAW mesh, the model frame has the identity fit and loads anywhere RAW.
  const Session made(load("a.raw") + bendGrid() + saveLattice("raw.ffdl", "m"));
  EXPECT_NE(folder.read("raw.ffdl").find("frame model\r\nfit  0   0   0   1 \r\n"),
            std::string::npos);
  const Session used(load("b.raw") + load("raw.ffdl"));
  EXPECT_TRUE(sameGrid(used.state, made.state));

  std::string text = folder.read("raw.ffdl");
  text.replace(text.find("fit  0 "), 7, "fit  2 ");
  folder.write("moved.ffdl", text);
  const Session refused(load("b.raw") + load("moved.ffdl"));
  EXPECT_TRUE(refused.text(28).starts_with("moved.ffdl is for a mesh from a model file"))
      << refused.text(28);
  const Session plain(load("b.raw"));
  expectSameModel(refused.state, plain.state);
}

}  // namespace
