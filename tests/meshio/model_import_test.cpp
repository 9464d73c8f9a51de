// Imports through the ffd-import child: the fixture models (OBJ with texture
// coordinates and two materials, binary STL, PLY, GLB, a glTF mesh held by
// two nodes) arrive triangulated, node transforms baked in (every instance),
// fitted into the world box, with their meshes, texture coordinates and
// materials; bad files give their message; a child that crashes, hangs, runs
// away with memory, floods its pipe, writes garbage or fails its exit gives
// "Cannot read NAME" in bounded time and the caller goes on.
#include "meshio/model_import.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>

#include "meshio/child_program.h"
#include "support/point_checks.h"
#include "support/scratch_folder.h"
#include "support/test_names.h"
#include "support/unprivileged.h"

namespace {

const std::string fixtures = FFD_MODEL_FIXTURES;

std::string fixture(const std::string& name) { return fixtures + "/" + name; }

// The largest absolute coordinate, per axis.
Point3 largestMagnitudes(const FullMesh& mesh) {
  Point3 largest;
  for (const Point3& p : mesh.positions) {
    largest.x = std::max(largest.x, std::fabs(p.x));
    largest.y = std::max(largest.y, std::fabs(p.y));
    largest.z = std::max(largest.z, std::fabs(p.z));
  }
  return largest;
}

TEST(IsModelFileName, AssimpExtensionsInAnyCaseOthersAreRaw) {
  for (const char* name : {"a.obj", "b.STL", "c.Ply", "d.off", "e.glb", "f.gltf", "g.3ds", "h.dae",
                           "i.fbx", "j.x3d", "dir.raw/k.obj"}) {
    EXPECT_TRUE(isModelFileName(name)) << name;
  }
  for (const char* name : {"a.raw", "b.RAW", "plain", "c.xyz123", "model.obj/plain", "d.", ""}) {
    EXPECT_FALSE(isModelFileName(name)) << name;
  }
}

TEST(ImportModel, ObjKeepsMeshesTexCoordsMaterialsAndDropsTheLine) {
  const ModelImport loaded = importModel(fixture("two_materials.obj"));
  ASSERT_EQ(loaded.failure, "");
  EXPECT_EQ(loaded.mesh.triangles.size(), 3U * 12U);  // six quads, split
  ASSERT_EQ(loaded.scene.meshes.size(), 2U);
  std::vector<std::string> materialNames;
  for (const SceneMesh& part : loaded.scene.meshes) {
    EXPECT_EQ(part.texCoords.size(), part.vertexCount) << part.name;
    materialNames.push_back(loaded.scene.materials.at(part.materialIndex).name);
  }
  std::sort(materialNames.begin(), materialNames.end());
  EXPECT_EQ(materialNames, (std::vector<std::string>{"metal", "wood"}));
  bool woodFound = false;
  for (const SceneMaterial& material : loaded.scene.materials) {
    if (material.name != "wood") continue;
    woodFound = true;
    EXPECT_EQ(material.diffuseRed, 0.6F);
    EXPECT_EQ(material.diffuseTexture, "wood.png");
  }
  EXPECT_TRUE(woodFound);
  // The cube is already centred with half-extent 1: the fit is the identity.
  EXPECT_EQ(loaded.scene.fit.centreX, 0.0);
  EXPECT_EQ(loaded.scene.fit.scale, 1.0);
}

struct FixtureCase {
  const char* label;
  const char* file;
  std::size_t triangles;
  std::size_t vertices;  // corners of the same position and texture coordinates joined
  double centre[3];
  double scale;
};

const FixtureCase fixtureCases[] = {
    {"binary STL pyramid", "pyramid.stl", 6, 5, {103.0, 52.0, 20.25}, 3.0},
    {"PLY with a quad", "tetrahedron.ply", 5, 5, {5.0, 5.0, 4.0}, 5.0},
    {"GLB of two materials", "two_materials.glb", 12, 24, {0.0, 0.0, 0.0}, 1.0},
    {"OBJ of two materials", "two_materials.obj", 12, 24, {0.0, 0.0, 0.0}, 1.0},
    {"glTF mesh held by two nodes", "instanced.gltf", 2, 6, {0.5, 0.5, 0.0}, 3.5},
    {"PLY with a vertex no face uses", "stray_vertex.ply", 1, 3, {1.0, 1.0, 0.0}, 1.0},
    // Assimp's XGL reader leaves the object positions out; both instances stay.
    {"XGL mesh held by two objects", "instanced.xgl", 2, 3, {0.5, 0.5, 0.0}, 0.5},
};

class ImportFixture : public testing::TestWithParam<FixtureCase> {};

TEST_P(ImportFixture, TrianglesFittedIntoTheWorldBox) {
  const FixtureCase& c = GetParam();
  const ModelImport loaded = importModel(fixture(c.file));
  ASSERT_EQ(loaded.failure, "");
  EXPECT_EQ(loaded.mesh.triangles.size(), 3 * c.triangles);
  EXPECT_EQ(loaded.mesh.positions.size(), c.vertices);
  for (const std::uint32_t index : loaded.mesh.triangles) {
    ASSERT_LT(index, loaded.mesh.positions.size());
  }
  EXPECT_EQ(loaded.scene.fit.centreX, c.centre[0]);
  EXPECT_EQ(loaded.scene.fit.centreY, c.centre[1]);
  EXPECT_EQ(loaded.scene.fit.centreZ, c.centre[2]);
  EXPECT_EQ(loaded.scene.fit.scale, c.scale);
  // The widest axis spans -1 .. 1 exactly; no coordinate leaves the box.
  const Point3 largest = largestMagnitudes(loaded.mesh);
  EXPECT_EQ(std::max({largest.x, largest.y, largest.z}), 1.0F);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ImportFixture, testing::ValuesIn(fixtureCases), LabelName());

// ---- Bad files ----

struct BadFileCase {
  const char* label;
  const char* name;      // in the scratch folder
  const char* contents;  // nullptr: made by the test
  const char* message;
};

const BadFileCase badFiles[] = {
    {"missing file", "absent.obj", nullptr, "File not found"},
    {"name in a missing folder", "no/such/folder/x.obj", nullptr, "Path not found"},
    {"folder", "folder.obj", nullptr, "Path/File access error"},
    {"garbage FBX", "duck.fbx", "this is no FBX file at all\n", "Cannot read duck.fbx: "},
    {"points and lines only", "points_and_lines.obj", nullptr,
     "No triangles in points_and_lines.obj"},
    {"point cloud", "point_cloud.ply", nullptr, "No triangles in point_cloud.ply"},
    {"truncated GLB", "cut.glb", nullptr, "Cannot read cut.glb: "},
    {"empty STL", "empty.stl", "", "Cannot read empty.stl: "},
};

class ImportBadFile : public testing::TestWithParam<BadFileCase> {};

TEST_P(ImportBadFile, GivesItsMessage) {
  const BadFileCase& c = GetParam();
  const ScratchFolder folder;
  const std::string name = c.name;
  if (c.contents != nullptr) folder.write(name, c.contents);
  if (name == "folder.obj") std::filesystem::create_directory(folder.path() / name);
  if (name == "points_and_lines.obj" || name == "point_cloud.ply") {
    std::filesystem::copy_file(fixture(name), folder.path() / name);
  }
  if (name == "cut.glb") {
    folder.write(name, readBytes(fixture("two_materials.glb")).substr(0, 1500));
  }
  const ModelImport loaded = importModel(name);
  EXPECT_EQ(loaded.failure.substr(0, std::string(c.message).size()), c.message);
  EXPECT_LE(loaded.failure.size(), maxMessageLength);
  EXPECT_TRUE(loaded.mesh.positions.empty());
  EXPECT_TRUE(loaded.scene.meshes.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, ImportBadFile, testing::ValuesIn(badFiles), LabelName());

TEST(ImportModel, UnreadableModelIsPermissionDenied) {
  const ScratchFolder folder;
  std::filesystem::copy_file(fixture("pyramid.stl"), folder.path() / "secret.stl");
  ::chmod("secret.stl", 0);
  EXPECT_TRUE(passesAsUnprivilegedUser([] {
    const ModelImport loaded = importModel("secret.stl");
    return loaded.failure == "Permission denied" && loaded.mesh.positions.empty();
  }));
}

TEST(ImportModel, SparseGigabyteFileFailsInBoundedTime) {
  const ScratchFolder folder;
  for (const char* name : {"sparse.obj", "sparse.stl", "sparse.glb", "sparse.ply", "sparse.dae"}) {
    const std::string path = (folder.path() / name).string();
    writeBytes(path, "");
    ASSERT_EQ(::truncate(path.c_str(), off_t{1} << 30), 0);
    ImportLimits limits;
    limits.timeLimit = std::chrono::milliseconds(20'000);
    limits.childMemoryBytes = std::size_t{4} << 30;
    const auto start = std::chrono::steady_clock::now();
    const ModelImport loaded = importModel(path, limits);
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start);
    EXPECT_NE(loaded.failure, "") << name;
    EXPECT_EQ(loaded.failure.find(name) != std::string::npos, true) << loaded.failure;
    EXPECT_LT(seconds.count(), 25.0) << name;
    std::filesystem::remove(path);
  }
}

TEST(ImportModel, BeyondTheVertexOrTriangleLimitIsTooBig) {
  ImportLimits limits;
  limits.maxVertices = 4;
  EXPECT_EQ(importModel(fixture("pyramid.stl"), limits).failure,
            "pyramid.stl has too many vertices (at most 4)");
  limits.maxVertices = 1000;
  limits.maxTriangles = 5;
  EXPECT_EQ(importModel(fixture("pyramid.stl"), limits).failure,
            "pyramid.stl has too many triangles (at most 5)");
  limits.maxTriangles = 6;
  EXPECT_EQ(importModel(fixture("pyramid.stl"), limits).failure, "");
}

// ---- A child that misbehaves ----

struct ChildCase {
  const char* label;
  const char* name;
};

const ChildCase childCases[] = {
    {"crash", "crash.obj"},
    {"hang past the time limit", "hang.obj"},
    {"runaway memory", "memory.obj"},
    {"endless output", "flood.obj"},
    {"garbage output", "garbage.obj"},
    {"failing exit status", "status.obj"},
};

class MisbehavingChild : public testing::TestWithParam<ChildCase> {};

TEST_P(MisbehavingChild, IsAFailedLoad) {
  const ChildCase& c = GetParam();
  if (std::string(c.name) == "memory.obj" && !boundsAddressSpace()) {
    GTEST_SKIP() << "the address-space bound is not applied under the sanitizers";
  }
  const ScratchFolder folder;
  folder.write(c.name, "v 0 0 0\n");
  ImportLimits limits;
  limits.helperPath = FFD_IMPORT_STAND_IN;
  limits.timeLimit = std::chrono::milliseconds(1500);
  limits.childMemoryBytes = std::size_t{1} << 30;
  limits.maxVertices = 1000;
  limits.maxTriangles = 1000;
  const auto start = std::chrono::steady_clock::now();
  const ModelImport loaded = importModel(c.name, limits);
  const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start);
  EXPECT_EQ(loaded.failure, "Cannot read " + std::string(c.name));
  EXPECT_TRUE(loaded.mesh.positions.empty());
  EXPECT_LT(seconds.count(), 10.0);
}

INSTANTIATE_TEST_SUITE_P(Cases, MisbehavingChild, testing::ValuesIn(childCases), LabelName());

TEST(ImportModel, TimeLimitGrowsWithTheFileSize) {
  const ScratchFolder folder;
  folder.write("hang.obj", std::string(std::size_t{3} << 20, ' '));  // 3 MB
  ImportLimits limits;
  limits.helperPath = FFD_IMPORT_STAND_IN;
  limits.timeLimit = std::chrono::milliseconds(300);
  limits.timePerMegabyte = std::chrono::milliseconds(400);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(importModel("hang.obj", limits).failure, "Cannot read hang.obj");
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_GE(seconds, 1.5);  // 0.3 s and 3 x 0.4 s
  EXPECT_LT(seconds, 6.0);
}

TEST(ImportModel, StandInChildThatBehavesIsTakenAndFitted) {
  const ScratchFolder folder;
  folder.write("good.obj", "v 0 0 0\n");
  ImportLimits limits;
  limits.helperPath = FFD_IMPORT_STAND_IN;
  const ModelImport loaded = importModel("good.obj", limits);
  ASSERT_EQ(loaded.failure, "");
  ASSERT_EQ(loaded.mesh.positions.size(), 3U);
  EXPECT_EQ(loaded.mesh.positions[0], (Point3{-1.0F, -1.0F, 0.0F}));
  EXPECT_EQ(loaded.mesh.positions[1], (Point3{1.0F, -1.0F, 0.0F}));
  EXPECT_EQ(loaded.mesh.positions[2], (Point3{-1.0F, 1.0F, 0.0F}));
}

TEST(ImportModel, MissingImporterProgramIsAFailedLoad) {
  ImportLimits limits;
  limits.helperPath = "/no/such/ffd-import";
  EXPECT_EQ(importModel(fixture("pyramid.stl"), limits).failure, "Cannot read pyramid.stl");
}

}  // namespace
