// Saves through Assimp's exporter: every fixture loaded and saved without
// edits, in every save format, loads back with the same triangles at the same
// model coordinates within float rounding, and with its texture coordinates
// and material names in OBJ and GLB, and with its meshes' names in OBJ, GLB
// and glTF; a RAW mesh (no scene) saves in every format; normals follow the
// edited positions; a failed save (also an export child that crashes, hangs,
// hands back a file elsewhere or reads nothing) changes nothing on disk and
// leaves no temporary file.
#include "meshio/model_save.h"

#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <gtest/gtest.h>

#include <assimp/Exporter.hpp>
#include <assimp/Importer.hpp>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "meshio/assimp_format_list.h"
#include "meshio/model_import.h"
#include "meshio/model_names.h"
#include "meshio_test_support.h"
#include "support/scratch_folder.h"
#include "support/test_names.h"
#include "system/child_process.h"

namespace {

const std::string fixtures = FFD_MODEL_FIXTURES;

// One triangle as the file has it: corners in model coordinates, the corners'
// texture coordinates (zero when the mesh has none) and its material's name.
struct Corner {
  double x, y, z;
  float u, v;
};
struct Triangle {
  Corner corners[3];
  std::string material;
};

std::vector<Triangle> trianglesOf(const ModelImport& loaded) {
  std::vector<Point3> model = loaded.mesh.positions;
  undoFit(loaded.scene.fit, model);
  std::vector<Triangle> result;
  for (const SceneMesh& part : loaded.scene.meshes) {
    for (std::uint32_t t = part.firstTriangle; t < part.firstTriangle + part.triangleCount; ++t) {
      Triangle triangle;
      triangle.material = loaded.scene.materials.at(part.materialIndex).name;
      for (int c = 0; c < 3; ++c) {
        const std::uint32_t v = loaded.mesh.triangles[3 * std::size_t{t} + c];
        const Point3& p = model[v];
        const TexCoord2 uv =
            part.texCoords.empty() ? TexCoord2{} : part.texCoords[v - part.firstVertex];
        triangle.corners[c] = {p.x, p.y, p.z, uv.u, uv.v};
      }
      result.push_back(triangle);
    }
  }
  return result;
}

// How far a coordinate read back may be from the one saved: `absolute`
// and `relative` times its size.
struct Tolerance {
  Tolerance(double absoluteBound, double relativeBound = 0.0)  // NOLINT: a plain bound converts
      : absolute(absoluteBound), relative(relativeBound) {}
  bool holds(double saved, double read) const {
    return std::fabs(saved - read) <= absolute + relative * std::fabs(saved);
  }
  double absolute;
  double relative;
};

bool sameCorner(const Corner& a, const Corner& b, const Tolerance& tolerance, bool withTexCoords) {
  return tolerance.holds(a.x, b.x) && tolerance.holds(a.y, b.y) && tolerance.holds(a.z, b.z) &&
         (!withTexCoords || (std::fabs(a.u - b.u) <= 1e-6F && std::fabs(a.v - b.v) <= 1e-6F));
}

// True when `a` and `b` are the same corners in the same turn (any first corner).
bool sameTriangle(const Triangle& a, const Triangle& b, const Tolerance& tolerance,
                  bool withSurface) {
  if (withSurface && a.material != b.material) return false;
  for (int shift = 0; shift < 3; ++shift) {
    bool all = true;
    for (int c = 0; c < 3 && all; ++c) {
      all = sameCorner(a.corners[c], b.corners[(c + shift) % 3], tolerance, withSurface);
    }
    if (all) return true;
  }
  return false;
}

// Every triangle of `expected` matched by its own triangle of `actual`.
void expectSameTriangles(const std::vector<Triangle>& expected, const std::vector<Triangle>& actual,
                         const Tolerance& tolerance, bool withSurface) {
  ASSERT_EQ(actual.size(), expected.size());
  std::vector<bool> used(actual.size(), false);
  for (std::size_t e = 0; e < expected.size(); ++e) {
    bool found = false;
    for (std::size_t a = 0; a < actual.size() && !found; ++a) {
      if (!used[a] && sameTriangle(expected[e], actual[a], tolerance, withSurface)) {
        used[a] = found = true;
      }
    }
    const Corner& first = expected[e].corners[0];
    EXPECT_TRUE(found) << "triangle " << e << " at (" << first.x << ", " << first.y << ", "
                       << first.z << ") material " << expected[e].material;
  }
}

// The largest coordinate magnitude of the model, for the rounding bound.
double modelSize(const ModelScene& scene) {
  return scene.fit.scale + std::max({std::fabs(scene.fit.centreX), std::fabs(scene.fit.centreY),
                                     std::fabs(scene.fit.centreZ)});
}

struct RoundTrip {
  std::string label;
  std::string fixture;
  std::string extension;  // of the save
  bool keepsSurface;      // texture coordinates and material names survive
};

std::vector<RoundTrip> roundTrips() {
  std::vector<RoundTrip> cases;
  for (const char* fixture :
       {"two_materials.obj", "two_materials.glb", "pyramid.stl", "tetrahedron.ply"}) {
    for (const char* extension :
         {"obj", "stl", "ply", "glb", "gltf", "dae", "fbx", "3ds", "3mf", "x3d", "x", "assbin"}) {
      const std::string source = fixture;
      const bool surface = (source.ends_with(".obj") || source.ends_with(".glb")) &&
                           (std::string(extension) == "obj" || std::string(extension) == "glb" ||
                            std::string(extension) == "gltf");
      cases.push_back({source + " to " + extension, source, extension, surface});
    }
  }
  return cases;
}

class SaveRoundTrip : public testing::TestWithParam<RoundTrip> {};

TEST_P(SaveRoundTrip, SameTrianglesWithinFloatRounding) {
  const RoundTrip& c = GetParam();
  const ModelImport original = importModel(fixtures + "/" + c.fixture);
  ASSERT_EQ(original.failure, "");
  const ScratchFolder folder;
  const std::string saved = "saved." + c.extension;
  ASSERT_TRUE(isModelSaveName(saved));
  ASSERT_EQ(saveModel(saved, original.mesh, original.scene), "");
  const ModelImport again = importModel(saved);
  ASSERT_EQ(again.failure, "");
  // Two roundings (into the world and back) of a coordinate of the model.
  const double tolerance = 4.0 * std::ldexp(modelSize(original.scene), -24);
  expectSameTriangles(trianglesOf(original), trianglesOf(again), tolerance, c.keepsSurface);
  if (c.keepsSurface) {
    // Exactly the two materials the meshes use, with their colours and texture.
    std::vector<std::string> names;
    for (const SceneMaterial& material : again.scene.materials) {
      names.push_back(material.name);
      if (material.name != "wood") continue;
      EXPECT_EQ(material.diffuseRed, 0.6F);
      EXPECT_EQ(material.diffuseGreen, 0.4F);
      EXPECT_EQ(material.diffuseBlue, 0.2F);
      // The path names the fixture's image from the folder of the save.
      EXPECT_EQ(textureFile(again.scene, material.diffuseTexture),
                textureFile(original.scene, "wood.png"));
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"metal", "wood"}));
  }
  // Nothing but the saved files is left in the folder.
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name.starts_with("saved.")) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, SaveRoundTrip, testing::ValuesIn(roundTrips()), LabelName());

std::vector<std::string> meshNames(const ModelImport& loaded) {
  std::vector<std::string> names;
  for (const SceneMesh& part : loaded.scene.meshes) names.push_back(part.name);
  std::sort(names.begin(), names.end());
  return names;
}

class MeshNamesSave : public testing::TestWithParam<const char*> {};

// Two objects of one material stay two meshes with their names, also when
// the file is named as one of them (glTF's exporter then names its buffer
// file otherwise, and that file is still among those the save takes).
TEST_P(MeshNamesSave, EveryMeshKeepsItsName) {
  const ModelImport original = importModel(fixtures + "/two_objects.obj");
  ASSERT_EQ(original.failure, "");
  EXPECT_EQ(meshNames(original), (std::vector<std::string>{"left", "right"}));
  for (const char* stem : {"named", "left"}) {
    const ScratchFolder folder;
    const std::string saved = std::string(stem) + "." + GetParam();
    ASSERT_EQ(saveModel(saved, original.mesh, original.scene), "") << saved;
    const ModelImport again = importModel(saved);
    ASSERT_EQ(again.failure, "") << saved;
    EXPECT_EQ(meshNames(again), (std::vector<std::string>{"left", "right"})) << saved;
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, MeshNamesSave, testing::Values("obj", "glb", "gltf"),
                         [](const auto& info) { return std::string(info.param); });

// A RAW mesh: two triangles as a soup, no scene, the identity fit.
FullMesh rawSoup() {
  FullMesh mesh;
  mesh.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0.5F}, {1, 0, 0.5F}, {0, 1, 0.5F}};
  mesh.triangles = {0, 1, 2, 3, 4, 5};
  return mesh;
}

// A RAW mesh whose coordinates have more digits than a float keeps, from
// 1e-9 to 1234.
FullMesh longDigitsSoup() {
  FullMesh mesh;
  mesh.positions = {{0.000123456789F, 0, 0},
                    {1234.56789F, 0, 0},
                    {0, 1.23456789e-9F, 0.5F},
                    {-98.7654321F, 3.14159265F, 2.71828183F},
                    {0.333333333F, -0.666666667F, 12.3456789F},
                    {7.77777777F, 0.1F, -0.2F}};
  mesh.triangles = {0, 1, 2, 3, 4, 5};
  return mesh;
}

// What each format keeps of a float: every bit (the binary formats; OBJ and
// COLLADA write nine or more significant digits), nine decimals (X), six
// decimals (ASCII FBX, X3D) or six significant digits (3MF), as Assimp's
// exporters write them.
struct FormatPrecision {
  const char* extension;
  Tolerance tolerance;
};

const FormatPrecision formatPrecisions[] = {
    {"obj", {0.0, 0x1p-24}},  {"stl", {0.0, 0x1p-24}},    {"ply", {0.0, 0x1p-24}},
    {"glb", {0.0, 0x1p-24}},  {"gltf", {0.0, 0x1p-24}},   {"dae", {0.0, 0x1p-24}},
    {"3ds", {0.0, 0x1p-24}},  {"assbin", {0.0, 0x1p-24}}, {"x", {5e-10, 0x1p-24}},
    {"fbx", {5e-7, 0x1p-24}}, {"x3d", {5e-7, 0x1p-24}},   {"3mf", {0.0, 5e-6}},
};

class RawMeshSave : public testing::TestWithParam<FormatPrecision> {};

// The triangles of a file as Assimp reads it (its node transforms applied),
// the file's own coordinates unfitted.
std::vector<Triangle> trianglesInFile(const std::string& path) {
  Assimp::Importer importer;
  const aiScene* scene =
      importer.ReadFile(path, aiProcess_Triangulate | aiProcess_PreTransformVertices);
  std::vector<Triangle> result;
  if (scene == nullptr) return result;
  for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
    const aiMesh* mesh = scene->mMeshes[m];
    for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
      if (mesh->mFaces[f].mNumIndices != 3) continue;
      Triangle triangle;
      for (int c = 0; c < 3; ++c) {
        const aiVector3D& p = mesh->mVertices[mesh->mFaces[f].mIndices[c]];
        triangle.corners[c] = {p.x, p.y, p.z, 0.0F, 0.0F};
      }
      result.push_back(triangle);
    }
  }
  return result;
}

TEST_P(RawMeshSave, LoadsBackWithItsTrianglesToTheFormatsPrecision) {
  const FormatPrecision& format = GetParam();
  for (const FullMesh& mesh : {rawSoup(), longDigitsSoup()}) {
    const ScratchFolder folder;
    const std::string saved = std::string("raw.") + format.extension;
    ASSERT_EQ(saveModel(saved, mesh, {}), "");
    ModelImport original;
    original.mesh = mesh;
    original.scene.meshes.push_back({"mesh", 0, 0, 6, 0, 2, {}, {}, {}, {}});
    original.scene.materials.emplace_back();
    // As the modeller loads it (fitted into the world box and back)...
    const ModelImport again = importModel(saved);
    ASSERT_EQ(again.failure, "");
    const double fitRounding = 4.0 * std::ldexp(modelSize(again.scene), -24);
    const Tolerance loaded(format.tolerance.absolute + fitRounding, format.tolerance.relative);
    expectSameTriangles(trianglesOf(original), trianglesOf(again), loaded, false);
    // ...and as the file holds it.
    expectSameTriangles(trianglesOf(original), trianglesInFile(saved), format.tolerance, false);
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, RawMeshSave, testing::ValuesIn(formatPrecisions),
                         [](const auto& info) { return std::string(info.param.extension); });

TEST(SaveModel, NormalsFollowTheEditedPositions) {
  const ScratchFolder folder;
  FullMesh mesh;  // a triangle in the plane x = 0, facing +x
  mesh.positions = {{0, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  mesh.triangles = {0, 1, 2};
  ASSERT_EQ(saveModel("flat.ply", mesh, {}), "");
  Assimp::Importer importer;
  const aiScene* scene = importer.ReadFile("flat.ply", 0);
  ASSERT_NE(scene, nullptr);
  ASSERT_EQ(scene->mNumMeshes, 1U);
  ASSERT_TRUE(scene->mMeshes[0]->HasNormals());
  for (unsigned v = 0; v < 3; ++v) {
    const aiVector3D& n = scene->mMeshes[0]->mNormals[v];
    EXPECT_EQ(n.x, 1.0F);
    EXPECT_EQ(n.y, 0.0F);
    EXPECT_EQ(n.z, 0.0F);
  }
}

TEST(SaveModel, StlFacetsCarryTheirTrianglesNormals) {
  const ScratchFolder folder;
  FullMesh mesh;  // a corner of the unit cube: three faces on the axis planes, one slanted
  mesh.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  mesh.triangles = {0, 2, 1, 0, 1, 3, 0, 3, 2, 1, 2, 3};
  ASSERT_EQ(saveModel("corner.stl", mesh, {}), "");
  const std::string bytes = folder.read("corner.stl");
  ASSERT_EQ(bytes.size(), 84U + 4U * 50U);
  const float third = static_cast<float>(1.0 / std::sqrt(3.0));
  const float expected[4][3] = {{0, 0, -1}, {0, -1, 0}, {-1, 0, 0}, {third, third, third}};
  for (std::size_t t = 0; t < 4; ++t) {
    float normal[3];
    std::memcpy(normal, bytes.data() + 84 + 50 * t, sizeof(normal));
    for (int axis = 0; axis < 3; ++axis) {
      EXPECT_NEAR(normal[axis], expected[t][axis], 1e-6F) << "facet " << t << " axis " << axis;
    }
  }
}

TEST(SaveModel, NamesOfTheSaveFormats) {
  for (const char* name : {"a.obj", "b.STL", "c.ply", "d.Glb", "e.gltf", "f.dae", "g.FBX", "h.3ds",
                           "i.3mf", "j.x3d", "k.x", "l.assbin"}) {
    EXPECT_TRUE(isModelSaveName(name)) << name;
    EXPECT_EQ(modelSaveRefusal(name), "") << name;
  }
  // RAW: the modeller's own extension, none, and extensions of no mesh format.
  for (const char* name : {"a.raw", "b", "c.txt", "d.xyz123", "obj", "dir.obj/mesh"}) {
    EXPECT_FALSE(isModelSaveName(name)) << name;
    EXPECT_EQ(modelSaveRefusal(name), "") << name;
  }
  // Formats Assimp reads (or writes) that the save does not write are refused.
  for (const char* name :
       {"a.blend", "b.ifc", "c.ZAE", "d.md2", "e.lwo", "f.off", "g.stp", "h.pbrt", "i.md5camera"}) {
    EXPECT_FALSE(isModelSaveName(name)) << name;
    const std::string refused = modelSaveRefusal(name);
    EXPECT_TRUE(
        refused.starts_with("Cannot save as ." + fileExtension(name) + ": use .glb, .obj, "))
        << refused;
    EXPECT_LE(refused.size(), maxMessageLength) << refused;
  }
  EXPECT_EQ(modelSaveRefusal("duck.zae"),
            "Cannot save as .zae: use .glb, .obj, .raw, .fbx, .dae, ...");
}

TEST(SaveModel, FormatListOfTheBuildIsWhatTheLibraryAnswers) {
  const Assimp::Importer importer;
  std::string extensions;
  importer.GetExtensionList(extensions);
  std::size_t listed = 0;
  for (const std::string_view extension : assimpReadExtensions()) {
    EXPECT_TRUE(importer.IsExtensionSupported("." + std::string(extension))) << extension;
    EXPECT_NE((extensions + ";").find("*." + std::string(extension) + ";"), std::string::npos);
    ++listed;
  }
  EXPECT_EQ(listed,
            static_cast<std::size_t>(std::count(extensions.begin(), extensions.end(), '*')));
  const Assimp::Exporter exporter;
  ASSERT_EQ(assimpExporters().size(), exporter.GetExportFormatCount());
  for (std::size_t k = 0; k < exporter.GetExportFormatCount(); ++k) {
    EXPECT_EQ(assimpExporters()[k].id, exporter.GetExportFormatDescription(k)->id);
  }
}

struct FailedSave {
  const char* label;
  const char* name;
  const char* message;
};

const FailedSave failedSaves[] = {
    {"missing folder", "no/such/folder/out.obj", "Path not found"},
    {"target is a folder", "taken.glb", "Path/File access error"},
    {"GLTF target is a folder", "taken.gltf", "Path/File access error"},
};

class SaveFailure : public testing::TestWithParam<FailedSave> {};

TEST_P(SaveFailure, ChangesNothingAndLeavesNoTemporary) {
  const ScratchFolder folder;
  std::filesystem::create_directory(folder.path() / "taken.glb");
  std::filesystem::create_directory(folder.path() / "taken.gltf");
  folder.write("taken.bin", "old");
  EXPECT_EQ(saveModel(GetParam().name, rawSoup(), {}), GetParam().message);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"taken.bin", "taken.glb", "taken.gltf"}));
  EXPECT_EQ(folder.read("taken.bin"), "old");
}

INSTANTIATE_TEST_SUITE_P(Cases, SaveFailure, testing::ValuesIn(failedSaves), LabelName());

// The save reads no file: a texture named by a path stays a name in what is
// written, even one of a file outside the model's folder.
TEST(SaveModel, TexturePathsAreWrittenAsNamesNeverRead) {
  const ScratchFolder folder;
  ModelScene scene;
  SceneMesh part;
  part.name = "mesh";
  part.vertexCount = 6;
  part.triangleCount = 2;
  part.texCoords.resize(6);
  scene.meshes = {part};
  SceneMaterial material;
  material.name = "paper";
  material.diffuseTexture = "/etc/passwd";
  scene.materials = {material};
  for (const char* name : {"t.glb", "t.gltf", "t.obj"}) {
    ASSERT_EQ(saveModel(name, rawSoup(), scene), "") << name;
  }
  // A relative path out of the model's folder is refused as the import refuses it.
  scene.sourceFolder = folder.path().string();
  scene.materials[0].diffuseTexture = "../../../../../../../../etc/passwd";
  for (const char* name : {"u.glb", "u.gltf", "u.obj"}) {
    ASSERT_EQ(saveModel(name, rawSoup(), scene), "") << name;
  }
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
    const std::string bytes = readBytes(entry.path());
    EXPECT_EQ(bytes.find("root:"), std::string::npos) << entry.path();
  }
  // glTF names only images it can read (so the validator finds them); the
  // other formats keep the path as the model gave it.
  EXPECT_EQ(folder.read("t.gltf").find("passwd"), std::string::npos);
  EXPECT_EQ(folder.read("u.gltf").find("passwd"), std::string::npos);
  EXPECT_NE(folder.read("t.mtl").find("/etc/passwd"), std::string::npos);
  EXPECT_NE(folder.read("u.mtl").find("etc/passwd"), std::string::npos);
}

// ---- An export child that misbehaves ----

struct ChildCase {
  const char* label;
  const char* name;
  const char* message;
};

const ChildCase childCases[] = {
    {"crash", "crash.glb", "Cannot write crash.glb"},
    {"hang past the time limit", "hang.glb", "gave up writing hang.glb after 1.5 s"},
    {"runaway memory", "memory.glb", "memory.glb needs more memory than allowed"},
    {"file outside the folder", "stray.glb", "Cannot write stray.glb"},
    {"file its format does not name", "unrelated.glb", "Cannot write unrelated.glb"},
    {"input left unread", "unread.glb", "Cannot write unread.glb"},
};

class MisbehavingExportChild : public testing::TestWithParam<ChildCase> {};

TEST_P(MisbehavingExportChild, IsAFailedSaveThatLeavesNothing) {
  const ChildCase& c = GetParam();
  const ScratchFolder folder;
  folder.write(c.name, "old");
  SaveLimits limits;
  limits.helperPath = FFD_IMPORT_STAND_IN;
  limits.timeLimit = std::chrono::milliseconds(1500);
  if (std::string(c.name) == "unrelated.glb") {
    folder.write("unrelated.txt", "kept");
    EXPECT_EQ(saveModel(c.name, rawSoup(), {}, limits), c.message);
    EXPECT_EQ(folder.read("unrelated.txt"), "kept");
    EXPECT_EQ(folder.listing(), "unrelated.glb\nunrelated.txt\n");
    return;
  }
  EXPECT_EQ(saveModel(c.name, rawSoup(), {}, limits), c.message);
  EXPECT_EQ(folder.read(c.name), "old");
  EXPECT_EQ(folder.listing(), std::string(c.name) + "\n");
  EXPECT_FALSE(std::filesystem::exists("/tmp/stray.glb"));
}

INSTANTIATE_TEST_SUITE_P(Cases, MisbehavingExportChild, testing::ValuesIn(childCases), LabelName());

TEST(SaveModel, FilesTheExportChildHandsBackAreWritten) {
  const ScratchFolder folder;
  folder.write("good.glb", "old");
  SaveLimits limits;
  limits.helperPath = FFD_IMPORT_STAND_IN;
  EXPECT_EQ(saveModel("good.glb", rawSoup(), {}, limits), "");
  EXPECT_EQ(folder.read("good.glb"), "good");
}

TEST(SaveModel, MissingExportProgramIsAFailedSave) {
  const ScratchFolder folder;
  SaveLimits limits;
  limits.helperPath = "/no/such/ffd-export";
  EXPECT_EQ(saveModel("out.stl", rawSoup(), {}, limits),
            "ffd-export is missing: reinstall the modeller");
  EXPECT_FALSE(folder.exists("out.stl"));
}

// The stand-in reports the address-space bound it was given as its reason.
TEST(SaveModel, ExporterIsGivenTheMachinesMemoryBound) {
  const ScratchFolder folder;
  SaveLimits limits;
  limits.helperPath = FFD_IMPORT_STAND_IN;
  EXPECT_EQ(saveModel("bound.glb", rawSoup(), {}, limits),
            "Cannot write bound.glb: " + std::to_string(childMemoryBound(machineMemoryBytes())));
}

TEST(SaveModel, ModelCoordinatesBeyondTheFloatRangeAreOverflow) {
  const ScratchFolder folder;
  ModelScene scene;
  scene.fit.scale = 1.0e38;
  FullMesh mesh = rawSoup();
  mesh.positions[1].x = 10.0F;  // deformed far out: 1e39 in the model's coordinates
  EXPECT_EQ(saveModel("far.stl", mesh, scene), "Overflow");
  EXPECT_FALSE(folder.exists("far.stl"));
}

// ---- A file set replaced as one ----

// The names in the folder, sorted.
std::vector<std::string> namesIn(const ScratchFolder& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

struct SetFault {
  const char* label;
  long writeBudget;  // bytes; -1: no bound; below -1: the new target's size and -2 - this
  int syncError;
  int closeError;
  int failingRename;
  const char* message;
};

const SetFault setFaults[] = {
    {"disk full at once", 0, 0, 0, -1, "Disk full"},
    {"disk full in the side file", -12, 0, 0, -1, "Disk full"},
    {"sync fails", -1, EIO, 0, -1, "Path/File access error"},
    {"disk full at close", -1, 0, ENOSPC, -1, "Disk full"},
    {"side file's rename refused", -1, 0, 0, 0, "Permission denied"},
    {"target's rename refused after the side file's", -1, 0, 0, 1, "Permission denied"},
};

class FileSetFault : public testing::TestWithParam<SetFault> {};

// A glTF save (the .gltf and its .bin) and an OBJ save (the .obj and its .mtl)
// over an older save of another mesh: a fault at any step leaves both old
// files as they were, the old set still loads, and nothing else is left.
TEST_P(FileSetFault, LeavesEveryOldFileAndNothingBehind) {
  const SetFault& fault = GetParam();
  const ModelImport model = importModel(fixtures + "/two_materials.obj");
  ASSERT_EQ(model.failure, "");
  for (const char* extension : {"gltf", "obj"}) {
    SCOPED_TRACE(extension);
    const ScratchFolder folder;
    const std::string target = std::string("set.") + extension;
    ASSERT_EQ(saveModel(target, model.mesh, model.scene), "");
    const long newTargetBytes = static_cast<long>(folder.read(target).size());
    ASSERT_EQ(saveModel(target, rawSoup(), {}), "");
    const std::vector<std::string> before = namesIn(folder);
    ASSERT_EQ(before.size(), 2U);
    std::vector<std::string> old;
    for (const std::string& name : before) old.push_back(folder.read(name));

    FaultyFileCalls calls;
    calls.writeBudget =
        fault.writeBudget < -1 ? newTargetBytes + (-2 - fault.writeBudget) : fault.writeBudget;
    calls.syncError = fault.syncError;
    calls.closeError = fault.closeError;
    calls.failingRename = fault.failingRename;
    EXPECT_EQ(saveModel(target, model.mesh, model.scene, calls), fault.message);
    EXPECT_EQ(namesIn(folder), before);
    for (std::size_t k = 0; k < before.size(); ++k) EXPECT_EQ(folder.read(before[k]), old[k]);
    const ModelImport again = importModel(target);
    ASSERT_EQ(again.failure, "");
    EXPECT_EQ(again.mesh.triangles.size(), 6U);  // the old two triangles
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, FileSetFault, testing::ValuesIn(setFaults), LabelName());

TEST(SaveModel, SideFilesAreRenamedBeforeTheTarget) {
  const ScratchFolder folder;
  FaultyFileCalls calls;
  ASSERT_EQ(saveModel("order.gltf", rawSoup(), {}, calls), "");
  EXPECT_EQ(calls.renameCalls, 2);
  // The first rename failing leaves no file at all of a new set.
  FaultyFileCalls refusing;
  refusing.failingRename = 1;
  EXPECT_EQ(saveModel("fresh.gltf", rawSoup(), {}, refusing), "Permission denied");
  EXPECT_EQ(namesIn(folder), (std::vector<std::string>{"order.bin", "order.gltf"}));
}

// ---- Links at the side files' names ----

TEST(SaveModel, SideFilesReplaceLinksInsteadOfWritingThroughThem) {
  for (const char* extension : {"gltf", "obj"}) {
    SCOPED_TRACE(extension);
    const ScratchFolder folder;
    std::filesystem::create_directory("elsewhere");
    folder.write("elsewhere/victim.txt", "victim");
    const std::string side =
        std::string("linked.") + (std::string(extension) == "obj" ? "mtl" : "bin");
    // A link to a file, then a dangling link.
    for (const char* pointsAt : {"elsewhere/victim.txt", "elsewhere/created.txt"}) {
      std::filesystem::remove(side);
      std::filesystem::create_symlink(pointsAt, side);
      ASSERT_EQ(saveModel(std::string("linked.") + extension, rawSoup(), {}), "");
      EXPECT_FALSE(std::filesystem::is_symlink(side));
      EXPECT_TRUE(std::filesystem::is_regular_file(side));
      EXPECT_EQ(folder.read("elsewhere/victim.txt"), "victim");
      EXPECT_FALSE(folder.exists("elsewhere/created.txt"));
      const ModelImport again = importModel(std::string("linked.") + extension);
      ASSERT_EQ(again.failure, "");
      EXPECT_EQ(again.mesh.triangles.size(), 6U);
    }
  }
}

// A link at the target's name is written through, as a RAW save does; the
// side file is a file of its own beside the name, where a load of that name
// looks for it.
TEST(SaveModel, TargetLinkIsWrittenThroughWithItsSideFileBesideTheName) {
  const ScratchFolder folder;
  std::filesystem::create_directory("store");
  folder.write("store/real.gltf", "old");
  std::filesystem::create_symlink("store/real.gltf", "link.gltf");
  ASSERT_EQ(saveModel("link.gltf", rawSoup(), {}), "");
  EXPECT_TRUE(std::filesystem::is_symlink("link.gltf"));
  EXPECT_NE(folder.read("store/real.gltf"), "old");
  EXPECT_TRUE(std::filesystem::is_regular_file("link.bin"));
  EXPECT_EQ(namesIn(folder), (std::vector<std::string>{"link.bin", "link.gltf", "store"}));
  const ModelImport again = importModel("link.gltf");
  ASSERT_EQ(again.failure, "");
  EXPECT_EQ(again.mesh.triangles.size(), 6U);
}

}  // namespace
