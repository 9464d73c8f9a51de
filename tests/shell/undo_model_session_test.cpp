// Undo and redo with model files: the undo of a model's load brings back the
// mesh before it with its name and scene, and the undo of a lattice in the
// model's frame, which moves the mesh into the lattice's fit, brings back the
// positions and the fit bit for bit; the saves after them are the saves
// before.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "mesh_state_checks.h"
#include "session_support.h"

namespace {

const std::string fixtures = FFD_MODEL_FIXTURES;

bool sameFitBits(const ModelFit& a, const ModelFit& b) {
  return std::memcmp(&a, &b, sizeof(ModelFit)) == 0;
}

TEST(UndoModelSession, ModelLoadAndModelFrameLatticeAreUndoneAndRedoneBitForBit) {
  const ScratchFolder folder;
  for (const char* name : {"pyramid.stl", "tetrahedron.ply"}) {
    std::filesystem::copy_file(fixtures + "/" + name, folder.path() / name);
  }
  folder.write("one.raw", "0 0 0 1 0 0 0 1 0\r\n");
  // A lattice in the pyramid's frame, bent.
  const Session made(load("pyramid.stl") + selectNode(3, 3, 3) + translate('Y', ".5") +
                     save("pyramid.ffdl") + answer("m"));
  ASSERT_TRUE(folder.exists("pyramid.ffdl"));

  const std::string tetrahedron = load("one.raw") + load("tetrahedron.ply");
  const Session before(tetrahedron + save("before.ply"));
  const Session placed(tetrahedron + load("pyramid.ffdl") + save("placed.ply"));
  ASSERT_FALSE(sameFitBits(placed.state.mesh.scene.fit, before.state.mesh.scene.fit))
      << "the lattice moved the mesh into its fit";
  ASSERT_EQ(placed.state.undo.done.size(), 3U);

  const Session undone(tetrahedron + load("pyramid.ffdl") + undo() + save("undone.ply"));
  EXPECT_EQ(Session(tetrahedron + load("pyramid.ffdl") + undo()).text(28, 1, 20),
            "Undone: lattice load");
  EXPECT_EQ(undone.state.mesh.geometry.positions, before.state.mesh.geometry.positions);
  EXPECT_TRUE(sameFitBits(undone.state.mesh.scene.fit, before.state.mesh.scene.fit));
  EXPECT_EQ(folder.read("undone.ply"), folder.read("before.ply"));

  const Session redone(tetrahedron + load("pyramid.ffdl") + undo() + redo() + save("redone.ply"));
  EXPECT_TRUE(sameFitBits(redone.state.mesh.scene.fit, placed.state.mesh.scene.fit));
  EXPECT_EQ(folder.read("redone.ply"), folder.read("placed.ply"));

  // Two undos more: the RAW mesh, with its name and no scene, then the start.
  const Session raw(tetrahedron + load("pyramid.ffdl") + undo() + undo());
  expectSameModel(raw.state, Session(load("one.raw")).state);
  EXPECT_TRUE(raw.state.mesh.scene.meshes.empty());
  EXPECT_EQ(raw.text(27, 62, 9), "<one.raw>");
  const Session back(tetrahedron + load("pyramid.ffdl") + undo() + undo() + redo());
  EXPECT_EQ(back.state.meshFileName, "tetrahedron.ply");
  EXPECT_EQ(back.state.mesh.scene.meshes.size(), before.state.mesh.scene.meshes.size());
  EXPECT_EQ(back.state.mesh.geometry.positions, before.state.mesh.geometry.positions);
}

}  // namespace
