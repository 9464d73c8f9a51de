// Imports through the ffd-import child: the fixture models (OBJ with texture
// coordinates and two materials, binary STL, PLY, GLB, a glTF mesh held by
// two nodes) arrive triangulated, node transforms baked in (every instance),
// fitted into the world box, with their meshes, texture coordinates and
// materials; bad files give their message; a child that crashes, hangs, runs
// away with memory, floods its pipe, writes garbage or fails its exit gives
// its message in bounded time and the caller goes on; sizes a file declares
// that it cannot hold are refused before the importer allocates for them; a
// file is read once; of the files a model names, only those inside its
// folder or the working folder are read.
#include "meshio/model_import.h"

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>

#include "meshio/child_program.h"
#include "meshio/declared_sizes.h"
#include "meshio/model_names.h"
#include "support/point_checks.h"
#include "support/scratch_folder.h"
#include "support/test_names.h"
#include "support/unprivileged.h"
#include "system/child_process.h"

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
     "Only lines or points in points_and_lines.obj"},
    {"point cloud", "point_cloud.ply", nullptr, "Only lines or points in point_cloud.ply"},
    {"scene of a light only", "lamp.ogex",
     "LightNode $node1 {Name {string {\"Lamp\"}} ObjectRef {ref {$light1}}}\n"
     "LightObject $light1 (type = \"point\") {Color (attrib = \"light\") {float[3] {{1, 1, 1}}}}\n",
     "No triangles in lamp.ogex"},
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

// A scene whose meshes are sound loads without the parts Assimp's checks
// refuse (an empty solid, a light or a camera no node holds), and the note
// says what was left out.
TEST(ImportModel, FaultyPartsBesideSoundMeshesAreLeftOutWithANote) {
  const std::string triangleStl =
      "solid triangle\n facet normal 0 0 1\n  outer loop\n   vertex 1 1 0\n   vertex -1 1 0\n"
      "   vertex 0 -1 0\n  endloop\n endfacet\nendsolid\n";
  // OpenGEX: one triangle on a node, and lights of no node (Assimp's reader
  // itself crashes on a camera of no node).
  const std::string geometry =
      "GeometryNode $node1 {Name {string {\"Tri\"}} ObjectRef {ref {$geometry1}}}\n"
      "GeometryObject $geometry1 {Mesh (primitive = \"triangles\") {\n"
      " VertexArray (attrib = \"position\") {float[3] {{0, 0, 0}, {2, 0, 0}, {0, 1, 0}}}\n"
      " IndexArray {unsigned_int32[3] {{0, 1, 2}}}}}\n";
  const std::string light =
      "LightObject $light1 (type = \"point\") {Color (attrib = \"light\") {float[3] {{1, 1, "
      "1}}}}\n";
  const struct {
    const char* label;
    const char* name;
    std::string contents;
    const char* note;
  } cases[] = {
      {"empty solid after a triangle", "empty_solid.stl",
       triangleStl + "solid emptySolid\nendsolid\n", "Left out 1 empty mesh"},
      {"light of no node", "lamp.ogex", geometry + light, "Left out 1 light with no node"},
      {"two lights of no node", "lamps.ogex",
       geometry + light + light.substr(0, 18) + "2" + light.substr(19),
       "Left out 2 lights with no node"},
      {"sound scene", "plain.ogex", geometry, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const ScratchFolder folder;
    folder.write(c.name, c.contents);
    const ModelImport loaded = importModel(c.name);
    ASSERT_EQ(loaded.failure, "");
    EXPECT_EQ(loaded.note, c.note);
    EXPECT_EQ(loaded.message, c.note);
    EXPECT_LE(loaded.note.size(), maxMessageLength);
    EXPECT_EQ(loaded.mesh.triangles.size(), 3U);
    EXPECT_EQ(loaded.mesh.positions.size(), 3U);
    ASSERT_EQ(loaded.scene.meshes.size(), 1U);
  }
}

TEST(ImportModel, UnreadableModelIsPermissionDenied) {
  const ScratchFolder folder;
  std::filesystem::copy_file(fixture("pyramid.stl"), folder.path() / "secret.stl");
  ::chmod("secret.stl", 0);
  EXPECT_TRUE(passesAsUnprivilegedUser([] {
    const ModelImport loaded = importModel("secret.stl");
    return loaded.failure == "Permission denied" && loaded.mesh.positions.empty();
  }));
}

// Files of zeros, as a sparse file reads: each format gives its message.
TEST(ImportModel, ZeroFilledFilesGiveTheirMessage) {
  const ScratchFolder folder;
  for (const char* name : {"zeros.obj", "zeros.stl", "zeros.glb", "zeros.dae", "zeros.off"}) {
    writeBytes(name, "");
    ASSERT_EQ(::truncate(name, off_t{2} << 20), 0);
    const ModelImport loaded = importModel(name);
    EXPECT_NE(loaded.failure, "") << name;
    EXPECT_NE(loaded.failure.find(name), std::string::npos) << loaded.failure;
    EXPECT_TRUE(loaded.mesh.positions.empty()) << name;
  }
}

// Assimp's PLY reader crashes on a megabyte of zeros: the magic is checked first.
TEST(ImportModel, ZeroFilledPlyIsNoPlyFileNotACrash) {
  const ScratchFolder folder;
  writeBytes("zeros.ply", "");
  ASSERT_EQ(::truncate("zeros.ply", off_t{2} << 20), 0);
  EXPECT_EQ(importModel("zeros.ply").failure, "Cannot read zeros.ply: no \"ply\" at its start");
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
  const char* message;
};

const ChildCase childCases[] = {
    {"crash", "crash.obj", "Cannot read crash.obj"},
    {"hang past the time limit", "hang.obj", "gave up reading hang.obj after 1.5 s"},
    {"runaway memory", "memory.obj", "memory.obj needs more memory than allowed"},
    {"endless output", "flood.obj", "Cannot read flood.obj"},
    {"garbage output", "garbage.obj", "Cannot read garbage.obj"},
    {"failing exit status", "status.obj", "Cannot read status.obj"},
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
  EXPECT_EQ(loaded.failure, c.message);
  EXPECT_TRUE(loaded.mesh.positions.empty());
  EXPECT_LT(seconds.count(), 10.0);
}

INSTANTIATE_TEST_SUITE_P(Cases, MisbehavingChild, testing::ValuesIn(childCases), LabelName());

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

// The time bound itself, on a small file with a small bound, and the bound
// growing with the file's size.
TEST(ImportModel, HangingImporterIsStoppedAtItsTimeBound) {
  const struct {
    std::size_t megabytes;
    int limitMs;
    int perMegabyteMs;
    const char* message;
    double seconds;
  } cases[] = {
      {0, 400, 0, "gave up reading hang.obj after 0.4 s", 0.4},
      {3, 300, 400, "gave up reading hang.obj after 1.5 s", 1.5},  // 0.3 s and 3 x 0.4 s
  };
  for (const auto& c : cases) {
    const ScratchFolder folder;
    folder.write("hang.obj", std::string(std::max<std::size_t>(c.megabytes << 20, 1), ' '));
    ImportLimits limits;
    limits.helperPath = FFD_IMPORT_STAND_IN;
    limits.timeLimit = std::chrono::milliseconds(c.limitMs);
    limits.timePerMegabyte = std::chrono::milliseconds(c.perMegabyteMs);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(importModel("hang.obj", limits).failure, c.message);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(seconds, c.seconds);
    EXPECT_LT(seconds, c.seconds + 3.0);
  }
}

TEST(ImportModel, GivenUpWhenTheCallerStopsWaiting) {
  const ScratchFolder folder;
  folder.write("hang.obj", "v 0 0 0\n");
  ImportLimits limits;
  limits.helperPath = FFD_IMPORT_STAND_IN;
  int calls = 0;
  const ModelImport loaded = importModel("hang.obj", limits, [&calls] { return ++calls < 3; });
  EXPECT_EQ(loaded.failure, "Stopped reading hang.obj");
  EXPECT_EQ(calls, 3);
  EXPECT_TRUE(loaded.mesh.positions.empty());
}

TEST(ImportModel, MissingOrNonExecutableImporterSaysSo) {
  const ScratchFolder folder;
  folder.write("not-a-program", "#!/bin/sh\n");
  std::filesystem::create_directory("a-folder");
  for (const std::string& program :
       {std::string("/no/such/ffd-import"), (folder.path() / "not-a-program").string(),
        (folder.path() / "a-folder").string()}) {
    ImportLimits limits;
    limits.helperPath = program;
    EXPECT_EQ(importModel(fixture("pyramid.stl"), limits).failure,
              "ffd-import is missing: reinstall the modeller")
        << program;
  }
}

// ---- The child's memory ----

TEST(ChildMemory, BoundIsHalfTheMachineAndAtLeastOneGibibyte) {
  constexpr std::uint64_t gib = std::uint64_t{1} << 30;
  EXPECT_EQ(childMemoryBound(24 * gib), 12 * gib);
  EXPECT_EQ(childMemoryBound(4 * gib), 2 * gib);
  EXPECT_EQ(childMemoryBound(gib), gib);
  EXPECT_EQ(childMemoryBound(gib / 2), gib);
  EXPECT_EQ(childMemoryBound(0), 4 * gib);  // the machine's memory unknown
  const std::uint64_t machine = machineMemoryBytes();
  EXPECT_GT(machine, 0U);
  EXPECT_LE(machine, static_cast<std::uint64_t>(::sysconf(_SC_PHYS_PAGES)) *
                         static_cast<std::uint64_t>(::sysconf(_SC_PAGE_SIZE)));
  EXPECT_EQ(childMemoryBytes(0), childMemoryBound(machine));
  EXPECT_EQ(childMemoryBytes(5 * gib), 5 * gib);
}

// The stand-in reports the bound it was given as its reason.
TEST(ChildMemory, ImporterIsGivenTheMachinesBound) {
  const ScratchFolder folder;
  folder.write("bound.obj", "v 0 0 0\n");
  ImportLimits limits;
  limits.helperPath = FFD_IMPORT_STAND_IN;
  EXPECT_EQ(importModel("bound.obj", limits).failure,
            "Cannot read bound.obj: " + std::to_string(childMemoryBound(machineMemoryBytes())));
  limits.childMemoryBytes = std::size_t{3} << 30;
  EXPECT_EQ(importModel("bound.obj", limits).failure,
            "Cannot read bound.obj: " + std::to_string(std::uint64_t{3} << 30));
}

// ---- Sizes a file declares ----

std::string littleEndian32(std::uint32_t value) {
  std::string bytes;
  for (int k = 0; k < 4; ++k) bytes += static_cast<char>((value >> (8 * k)) & 0xFFU);
  return bytes;
}

// A zip archive of one stored entry `name` holding `data`, whose central
// directory claims `inflated` bytes for it.
std::string zipClaiming(const std::string& name, const std::string& data, std::uint32_t inflated) {
  const auto u16 = [](unsigned value) {
    return std::string{static_cast<char>(value & 0xFFU), static_cast<char>(value >> 8)};
  };
  const std::string size = littleEndian32(static_cast<std::uint32_t>(data.size()));
  std::string zip = littleEndian32(0x04034b50U) + u16(20) + u16(0) + u16(0) + u16(0) + u16(0) +
                    littleEndian32(0) + size + littleEndian32(inflated) + u16(name.size()) +
                    u16(0) + name + data;
  const std::string directory = littleEndian32(0x02014b50U) + u16(20) + u16(20) + u16(0) + u16(0) +
                                u16(0) + u16(0) + littleEndian32(0) + size +
                                littleEndian32(inflated) + u16(name.size()) + u16(0) + u16(0) +
                                u16(0) + u16(0) + littleEndian32(0) + littleEndian32(0) + name;
  const std::string end = littleEndian32(0x06054b50U) + u16(0) + u16(0) + u16(1) + u16(1) +
                          littleEndian32(static_cast<std::uint32_t>(directory.size())) +
                          littleEndian32(static_cast<std::uint32_t>(zip.size())) + u16(0);
  return zip + directory + end;
}

struct DeclaredCase {
  const char* label;
  const char* name;
  std::string bytes;
  const char* message;
};

class ImportDeclaredSize : public testing::TestWithParam<DeclaredCase> {};

// Refused before anything is allocated for them (the child's bound is 2 GiB:
// an archive entry may inflate to 512 MiB).
TEST_P(ImportDeclaredSize, IsRefusedWithItsReason) {
  const DeclaredCase& c = GetParam();
  const ScratchFolder folder;
  folder.write(c.name, c.bytes);
  ImportLimits limits;
  limits.childMemoryBytes = std::size_t{2} << 30;
  limits.timeLimit = std::chrono::milliseconds(5'000);
  const ModelImport loaded = importModel(c.name, limits);
  EXPECT_EQ(loaded.failure, c.message);
  EXPECT_TRUE(loaded.mesh.positions.empty());
}

const DeclaredCase declaredCases[] = {
    // Assimp took 3.9 GB and 12 s to find that this is no glTF.
    {"GLB whose JSON chunk claims 4 GB", "claims.glb",
     "glTF" + littleEndian32(2) + littleEndian32(664) + littleEndian32(0xF0000000U) + "JSON" +
         R"({"asset":{"version":"2.0"}})" + std::string(617, ' '),
     "Cannot read claims.glb: file too short for its header"},
    {"GLB longer than its file", "long.glb",
     "glTF" + littleEndian32(2) + littleEndian32(100000) + littleEndian32(8) + "JSON{}      ",
     "Cannot read long.glb: file too short for its header"},
    {"PLY of two billion vertices", "billions.ply",
     "ply\nformat ascii 1.0\nelement vertex 2000000000\nproperty float x\nproperty float y\n"
     "property float z\nelement face 1\nproperty list uchar int vertex_indices\nend_header\n"
     "0 0 0\n",
     "Cannot read billions.ply: file too short for its header"},
    {"binary PLY of a million vertices in 49 bytes", "short.ply",
     std::string("ply\nformat binary_little_endian 1.0\nelement vertex 1000000\n"
                 "property float x\nproperty float y\nproperty float z\nelement face 1\n"
                 "property list uchar int vertex_indices\nend_header\n") +
         std::string(36, '\0') + std::string("\x03", 1) + std::string(12, '\0'),
     "Cannot read short.ply: file too short for its header"},
    {"OFF of two billion vertices", "billions.off", "OFF\n2000000000 1 0\n0 0 0\n",
     "Cannot read billions.off: file too short for its header"},
    {"ZAE entry that inflates to 3 GB", "inflates.zae",
     zipClaiming("model.dae", "<COLLADA/>", 3'000'000'000U),
     "inflates.zae needs more memory than allowed"},
};

INSTANTIATE_TEST_SUITE_P(Cases, ImportDeclaredSize, testing::ValuesIn(declaredCases), LabelName());

// An archive that inflates a thousand-fold is refused whatever the machine's
// memory (the bound here is the machine's own).
TEST(ImportModel, ZipBombIsRefusedWhateverTheBound) {
  const ScratchFolder folder;
  folder.write("bomb.zae", zipClaiming("model.dae", std::string(3'000'000, ' '), 3'000'000'000U));
  EXPECT_EQ(importModel("bomb.zae").failure,
            "Cannot read bomb.zae: an entry inflates 200-fold or more");
}

// Entries whose sizes are in their ZIP64 field, zip bombs, and the end
// record found behind a comment.
TEST(ZipDeclaredSize, Zip64SizesBombsAndCommentedEndRecords) {
  const auto u16 = [](unsigned value) {
    return std::string{static_cast<char>(value & 0xFFU), static_cast<char>(value >> 8)};
  };
  const std::string name = "model.dae";
  const auto entry = [&](std::uint64_t inflated, std::uint32_t deflated = 0xFFFFFFFFU) {
    // ZIP64: the inflated size, then the deflated one (inflated / 4 unless given).
    const std::uint64_t packed = deflated == 0xFFFFFFFFU ? inflated / 4 : deflated;
    std::string field = u16(1) + u16(16) + littleEndian32(static_cast<std::uint32_t>(inflated)) +
                        littleEndian32(static_cast<std::uint32_t>(inflated >> 32)) +
                        littleEndian32(static_cast<std::uint32_t>(packed)) +
                        littleEndian32(static_cast<std::uint32_t>(packed >> 32));
    // The fixed 46 bytes (versions, flags to CRC, sizes, lengths, the rest), name, extra.
    return littleEndian32(0x02014b50U) + u16(45) + u16(45) + std::string(12, '\0') +
           littleEndian32(0xFFFFFFFFU) + littleEndian32(0xFFFFFFFFU) + u16(name.size()) +
           u16(field.size()) + std::string(10, '\0') + littleEndian32(0) + name + field;
  };
  constexpr std::uint64_t gib = std::uint64_t{1} << 30;
  EXPECT_EQ(zipDeclaredSize(entry(5 * gib), gib), DeclaredSize::BeyondMemory);
  EXPECT_EQ(zipDeclaredSize(entry(gib / 2), gib), DeclaredSize::Fits);
  EXPECT_EQ(zipDeclaredSize(entry(gib / 2) + entry(3 * gib), gib), DeclaredSize::BeyondMemory);
  // A zip bomb whatever the bound: 3 GB from 3 MB; 300 MB from 30 MB is none.
  EXPECT_EQ(zipDeclaredSize(entry(3'000'000'000U, 3'000'000U), 64 * gib), DeclaredSize::ZipBomb);
  EXPECT_EQ(zipDeclaredSize(entry(300'000'000U, 30'000'000U), 64 * gib), DeclaredSize::Fits);

  const std::string zip = zipClaiming(name, "<COLLADA/>", 100);
  const std::string commented = zip.substr(0, zip.size() - 2) + u16(7) + "comment";
  for (const std::string& archive : {zip, commented}) {
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    ASSERT_TRUE(zipDirectoryPlace(archive, archive.size(), offset, size));
    EXPECT_EQ(archive.substr(offset, 4), littleEndian32(0x02014b50U));
    EXPECT_EQ(zipDeclaredSize(archive.substr(offset, size), 99), DeclaredSize::BeyondMemory);
    EXPECT_EQ(zipDeclaredSize(archive.substr(offset, size), 100), DeclaredSize::Fits);
  }
  // A directory placed beyond the file is no directory.
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
  EXPECT_FALSE(zipDirectoryPlace(zip, 40, offset, size));
}

// The header forms the PLY and OFF checks read, each at the least bytes its
// counts need (Fits) and one byte fewer (BeyondFile), and headers they cannot
// read, which are left to the importer (Fits whatever the size).
TEST(DeclaredSize, PlyAndOffHeaderForms) {
  const struct {
    const char* label;
    std::string header;
    std::uint64_t least;  // bytes after the header; 0: not read
    bool ply;
  } cases[] = {
      {"PLY with comments and CRLF",
       "ply\r\nformat ascii 1.0\r\ncomment made by hand\r\n"
       "element vertex 10\r\nproperty float x\r\nend_header\r\n",
       19, true},
      {"PLY in capitals, binary big-endian",
       "PLY\nformat binary_big_endian 1.0\nelement vertex 4\n"
       "property double x\nproperty uchar c\nend_header\n",
       36, true},
      {"PLY whose list counts only its count",
       "ply\nformat binary_little_endian 1.0\n"
       "element face 5\nproperty list uint8 int32 i\n"
       "end_header\n",
       5, true},
      {"binary PLY of an unknown type",
       "ply\nformat binary_little_endian 1.0\n"
       "element vertex 1000000\nproperty half x\nend_header\n",
       0, true},
      {"PLY header without its end", "ply\nformat ascii 1.0\nelement vertex 1000000\n", 0, true},
      {"OFF with counts on its line", "OFF 2 1 0\n", 13, false},
      {"COFF with comments", "COFF\n# made by hand\n\n3 2 0 # counts\n", 21, false},
      {"OFF without keyword", "4 0 0\n", 23, false},
      {"binary OFF", "OFF BINARY\n1000000 0 0\n", 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const auto check = [&c](std::uint64_t size) {
      return c.ply ? plyDeclaredSize(c.header, size) : offDeclaredSize(c.header, size);
    };
    if (c.least == 0) {
      EXPECT_EQ(check(c.header.size()), DeclaredSize::Fits);
      continue;
    }
    EXPECT_EQ(check(c.header.size() + c.least), DeclaredSize::Fits);
    EXPECT_EQ(check(c.header.size() + c.least - 1), DeclaredSize::BeyondFile);
  }
  EXPECT_EQ(plyDeclaredSize("plz\n", 4), DeclaredSize::NotTheFormat);
  EXPECT_EQ(plyDeclaredSize(std::string(64, '\0'), 1 << 20), DeclaredSize::NotTheFormat);
}

// The counts a file holds exactly pass: the bound is the least a file can take.
TEST(ImportModel, PlyAndOffOfTheLeastBytesLoad) {
  const ScratchFolder folder;
  folder.write("least.ply",
               "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\n"
               "property float z\nelement face 1\nproperty list uchar int vertex_indices\n"
               "end_header\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2");
  folder.write("least.off", "OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2");
  for (const char* name : {"least.ply", "least.off"}) {
    const ModelImport loaded = importModel(name);
    EXPECT_EQ(loaded.failure, "") << name;
    EXPECT_EQ(loaded.mesh.triangles.size(), 3U) << name;
  }
}

// ---- Read once ----

// The times `name` is opened while `work` runs.
template <class Work>
int opensDuring(const std::string& name, Work work) {
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  EXPECT_GE(::inotify_add_watch(watch, name.c_str(), IN_OPEN), 0);
  work();
  int opens = 0;
  alignas(inotify_event) char events[4096];
  for (ssize_t got; (got = ::read(watch, events, sizeof(events))) > 0;) {
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(events + at);
      opens += (event->mask & IN_OPEN) != 0;
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  ::close(watch);
  return opens;
}

// A load that fails reads its file no more often than one that succeeds
// (the import used to read a failed file a second time, to tell a model
// without surfaces from a broken one).
TEST(ImportModel, FailedLoadReadsTheFileOnce) {
  const ScratchFolder folder;
  folder.write("good.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
  folder.write("bad.obj", "v 0 0 0\nf 1 2 3\n");
  ModelImport good;
  ModelImport bad;
  const int goodOpens = opensDuring("good.obj", [&good] { good = importModel("good.obj"); });
  const int badOpens = opensDuring("bad.obj", [&bad] { bad = importModel("bad.obj"); });
  EXPECT_EQ(good.failure, "");
  EXPECT_NE(bad.failure, "");
  EXPECT_GT(goodOpens, 0);
  EXPECT_EQ(badOpens, goodOpens);
}

// ---- Files a model names ----

// A glTF of one triangle whose positions (36 bytes) come from the buffer `uri`.
std::string triangleGltf(const std::string& uri) {
  return R"({"asset":{"version":"2.0"},"buffers":[{"uri":")" + uri +
         R"(","byteLength":36}],"bufferViews":[{"buffer":0,"byteLength":36}],)"
         R"("accessors":[{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3",)"
         R"("min":[0,0,0],"max":[1,1,0]}],"meshes":[{"primitives":[{"attributes":{"POSITION":0}}]}],)"
         R"("nodes":[{"mesh":0}],"scenes":[{"nodes":[0]}],"scene":0})";
}

std::string trianglePositions() {
  const float values[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  return std::string(reinterpret_cast<const char*>(values), sizeof(values));
}

// As many "../" as lead from the current folder to the root.
std::string upToTheRoot() {
  std::string up;
  for (const auto& part : std::filesystem::current_path().relative_path()) {
    if (!part.empty()) up += "../";
  }
  return up;
}

// A folder outside the scratch folder, holding the positions of a triangle.
class OutsideFolder {
 public:
  OutsideFolder()
      : path_(std::filesystem::temp_directory_path() /
              ("ffd-outside-" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(path_);
    writeBytes(path_ / "secret.bin", trianglePositions());
  }
  ~OutsideFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  OutsideFolder(const OutsideFolder&) = delete;
  OutsideFolder& operator=(const OutsideFolder&) = delete;
  std::filesystem::path file() const { return path_ / "secret.bin"; }

 private:
  std::filesystem::path path_;
};

struct RefusedCase {
  const char* label;
  std::string uri;      // the buffer the glTF names
  const char* refused;  // the message after "Cannot read models/m.gltf: "
};

// The model lies in models/ under the working folder; data.bin is a link to
// a file outside both, pipe.bin a FIFO, sub.bin a folder.
TEST(ImportModel, FilesOutsideTheModelsFoldersAreRefused) {
  const ScratchFolder folder;
  const OutsideFolder outside;
  std::filesystem::create_directories("models");
  std::filesystem::create_symlink(outside.file(), "models/data.bin");
  std::filesystem::create_directory("models/sub.bin");
  ASSERT_EQ(::mkfifo("models/pipe.bin", 0600), 0);
  const RefusedCase cases[] = {
      {"parent folders up to /etc/passwd", "../" + upToTheRoot() + "etc/passwd",
       " is outside the model's folder"},
      {"absolute path /etc/hostname", "/etc/hostname", " is an absolute path"},
      {"device /dev/urandom", "/dev/urandom", " is an absolute path"},
      {"link out of the folders", "data.bin", " is outside the model's folder"},
      {"FIFO", "pipe.bin", " is not a regular file"},
      {"folder", "sub.bin", " is not a regular file"},
  };
  ImportLimits limits;
  limits.timeLimit = std::chrono::milliseconds(3'000);  // a FIFO opened would wait for ever
  for (const RefusedCase& c : cases) {
    folder.write("models/m.gltf", triangleGltf(c.uri));
    // Named from the working folder and by its absolute path.
    for (const std::string& model :
         {std::string("models/m.gltf"), (folder.path() / "models/m.gltf").string()}) {
      SCOPED_TRACE(std::string(c.label) + ", " + model);
      const ModelImport loaded = importModel(model, limits);
      EXPECT_EQ(loaded.failure, promptRowMessage("Cannot read m.gltf: " + c.uri + c.refused));
      EXPECT_TRUE(loaded.mesh.positions.empty());
    }
  }
}

// The rest of the model loads: an OBJ whose material library is refused
// keeps its triangle and says what it did not read.
TEST(ImportModel, ObjWhoseMaterialLibraryIsRefusedLoadsWithANote) {
  const ScratchFolder folder;
  folder.write("proc.obj", "mtllib /proc/self/fd/0\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
  const ModelImport loaded = importModel("proc.obj");
  EXPECT_EQ(loaded.failure, "");
  EXPECT_EQ(loaded.note, "Not read: /proc/self/fd/0 is an absolute path");
  EXPECT_EQ(loaded.mesh.triangles.size(), 3U);
}

// What a model names inside its folder or the working folder is read: a
// textures/ folder beside it, a folder of the working folder, a link that
// stays inside, and an OBJ's material library in a folder of its own.
TEST(ImportModel, FilesInsideTheModelsFoldersAreRead) {
  const ScratchFolder folder;
  std::filesystem::create_directories("models/textures");
  std::filesystem::create_directories("shared");
  folder.write("models/textures/cube.bin", trianglePositions());
  folder.write("shared/cube.bin", trianglePositions());
  std::filesystem::create_symlink("textures/cube.bin", "models/inside.bin");
  for (const char* uri : {"textures/cube.bin", "../shared/cube.bin", "inside.bin"}) {
    folder.write("models/m.gltf", triangleGltf(uri));
    const ModelImport loaded = importModel("models/m.gltf");
    EXPECT_EQ(loaded.failure, "") << uri;
    EXPECT_EQ(loaded.note, "") << uri;
    EXPECT_EQ(loaded.mesh.triangles.size(), 3U) << uri;
  }
  std::filesystem::create_directories("models/materials");
  folder.write("models/materials/m.mtl", "newmtl brass\nKd 0.8 0.6 0.2\n");
  folder.write("models/m.obj",
               "mtllib materials/m.mtl\nusemtl brass\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
  const ModelImport loaded = importModel("models/m.obj");
  ASSERT_EQ(loaded.failure, "");
  ASSERT_EQ(loaded.scene.materials.size(), 1U);
  EXPECT_EQ(loaded.scene.materials[0].name, "brass");
}

}  // namespace
