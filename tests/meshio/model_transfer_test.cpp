// The transfer between the importer child and the modeller: encoded models,
// failures and sizes decode to what was encoded; every malformed transfer
// (cut short anywhere, wrong header, indices, materials or numbers out of
// range, texts too long, empty meshes, bytes left over) is refused; a model
// beyond the limits is TooBig without its data being read; exported files
// decode within their byte limit.
#include "meshio/model_transfer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "support/point_checks.h"
#include "support/test_names.h"

namespace {

// Vertex limit first, triangle limit second. Both are far above the 7 vertices and 3 triangles of
// smallModel(), so a refusal under these limits comes from the content and not from the size.
constexpr TransferLimits roomy{1000, 1000};

// Two meshes: a textured triangle pair in material 1, a lone triangle in material 0.
struct SmallModel {
  // Holds the positions and the triangle indices of both meshes in one pair of arrays; the scene's
  // meshes mark out their own runs in them by first vertex, first triangle and counts.
  FullMesh mesh;
  ModelScene scene;
};

// The byte offsets below are counted by hand from this model. A change to a material's name,
// texture or properties, or to the quad's name, counts or sets, moves them, and the damage cases
// would then overwrite other fields.
SmallModel smallModel() {
  SmallModel model;
  model.mesh.positions = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                          {5, 5, 5}, {6, 5, 5}, {5, 6, 5}};
  // Indices count from the start of the shared positions, not from the start of a mesh, so the
  // lone triangle is 4, 5, 6 and not 0, 1, 2.
  model.mesh.triangles = {0, 1, 2, 0, 2, 3, 4, 5, 6};
  SceneMaterial plain;
  plain.name = "plain";
  SceneMaterial wood{"wood", 0.6F, 0.4F, 0.2F, "textures/wood.png", {}};
  // The explicit length is needed: the data begins with a zero byte, and building the string from
  // the bare literal would stop there and give an empty value. Key (22 bytes) and data (4 bytes)
  // both enter materialsEnd.
  wood.properties.push_back({"$mat.emissiveIntensity", 0, 0, 1, std::string("\0\0\x80\x3f", 4)});
  model.scene.materials = {plain, wood};
  SceneMesh quad;
  quad.name = "quad";
  quad.materialIndex = 1;
  quad.vertexCount = 4;
  quad.triangleCount = 2;
  // The quad carries one texture coordinate set and no colours, normals or further sets, while the
  // lone triangle has all of them, so the round trip covers a mesh with the optional arrays and
  // one without. It also keeps the quad's encoding short enough to address by simple offsets.
  quad.texCoords = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  SceneMesh lone;
  lone.name = "lone";
  lone.firstVertex = 4;
  lone.vertexCount = 3;
  // Counted in triangles, not indices: 2 means the mesh starts at element 6 of the triangles
  // array.
  lone.firstTriangle = 2;
  lone.triangleCount = 1;
  lone.texCoords = {{0, 0}, {1, 0}, {0, 1}};
  lone.moreTexCoords = {{{0.5F, 0.5F}, {0.25F, 0.5F}, {0.5F, 0.25F}}};
  lone.colours = {{{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 0.5F}}};
  lone.normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
  model.scene.meshes = {quad, lone};
  // Eight bytes that hold no complete picture. They include control bytes and are compared byte
  // for byte after decoding, so the transfer has to carry image data as it is.
  model.scene.textures = {{"png", "stone.png", std::string("\x89PNG\r\n\x1a\n", 8)}};
  // A node is its name, its parent's index and its meshes. The list keeps the rules the scene
  // faults break one by one: the first node has no parent, a parent stands before its children,
  // and mesh 0 and mesh 1 are each held once.
  model.scene.nodes = {{"root", noParent, {}}, {"quad", 0, {0}}, {"lone", 1, {1}}};
  model.scene.sourceFolder = "/models";
  return model;
}

// Byte offsets inside the encoding of smallModel().
constexpr std::size_t kindOffset = 4;
// Magic (4 bytes) and kind (1), material count at 5, mesh count at 9, vertex total at 13, triangle
// total at 21; the materials start at 29.
constexpr std::size_t headEnd = 5 + 4 + 4 + 8 + 8;
// A text is a 4-byte length and its characters. "plain" takes 4+5 for the name, 12 for three
// colour floats, 4 for an empty texture and 4 for a property count of zero, 29 in all; "wood" with
// its texture and one property takes 91. So 29 + 29 + 91 = 149.
constexpr std::size_t materialsEnd =
    headEnd + (4 + 5 + 12 + 4 + 4) + (4 + 4 + 12 + 4 + 17 + 4 + (4 + 22 + 12 + 4 + 4));
// The quad's record starts with its name, 4 bytes of length and 4 of text, and so ends at 157.
constexpr std::size_t quadNameEnd = materialsEnd + 4 + 4;
constexpr std::size_t quadMaterialOffset = quadNameEnd;
constexpr std::size_t quadTriangleCountOffset = quadNameEnd + 8;
// Three single bytes follow the 4-byte fields: texture coordinate sets here, colour sets next,
// then the normal flag. That is why the positions start at 15 and not at a multiple of 4.
constexpr std::size_t quadUvSetsOffset = quadNameEnd + 12;
constexpr std::size_t quadPositionsOffset = quadNameEnd + 15;
// Four positions of three floats take 48 bytes, from 172 to 220; four texture coordinates of two
// floats take 32 more, so the indices start at 252.
constexpr std::size_t quadUvOffset = quadPositionsOffset + 4 * 12;
constexpr std::size_t quadIndicesOffset = quadUvOffset + 4 * 8;

// T sets how many bytes are replaced, so integer callers name it: a plain 8 would be an int and
// change just part of a 64-bit total. memcpy copes with unaligned offsets such as 13 but checks no
// bounds; offset plus sizeof(T) must stay inside the string.
template <class T>
void overwrite(std::string& bytes, std::size_t offset, T value) {
  std::memcpy(bytes.data() + offset, &value, sizeof(T));
}

TEST(ModelTransfer, ModelDecodesToWhatWasEncoded) {
  const SmallModel model = smallModel();
  const auto decoded = decodeModelTransfer(encodeModelTransfer(model.mesh, model.scene), roomy);
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(decoded->kind, TransferKind::Model);
  EXPECT_EQ(decoded->vertexCount, 7U);
  EXPECT_EQ(decoded->triangleCount, 3U);
  EXPECT_EQ(decoded->mesh.positions.size(), 7U);
  for (std::size_t k = 0; k < 7; ++k) {
    EXPECT_EQ(decoded->mesh.positions[k], model.mesh.positions[k]) << "vertex " << k;
  }
  EXPECT_EQ(decoded->mesh.triangles, model.mesh.triangles);
  ASSERT_EQ(decoded->scene.materials.size(), 2U);
  EXPECT_EQ(decoded->scene.materials[1].name, "wood");
  EXPECT_EQ(decoded->scene.materials[1].diffuseGreen, 0.4F);
  EXPECT_EQ(decoded->scene.materials[1].diffuseTexture, "textures/wood.png");
  ASSERT_EQ(decoded->scene.meshes.size(), 2U);
  const SceneMesh& lone = decoded->scene.meshes[1];
  EXPECT_EQ(lone.name, "lone");
  EXPECT_EQ(lone.firstVertex, 4U);
  EXPECT_EQ(lone.firstTriangle, 2U);
  EXPECT_EQ(decoded->scene.meshes[0].texCoords, model.scene.meshes[0].texCoords);
  EXPECT_TRUE(decoded->scene.meshes[0].normals.empty());
  EXPECT_EQ(lone.texCoords, model.scene.meshes[1].texCoords);
  EXPECT_EQ(lone.moreTexCoords, model.scene.meshes[1].moreTexCoords);
  EXPECT_EQ(lone.colours, model.scene.meshes[1].colours);
  EXPECT_EQ(lone.normals, model.scene.meshes[1].normals);
  EXPECT_EQ(decoded->scene.materials[1].properties, model.scene.materials[1].properties);
  ASSERT_EQ(decoded->scene.textures.size(), 1U);
  EXPECT_EQ(decoded->scene.textures[0].bytes, model.scene.textures[0].bytes);
  EXPECT_EQ(decoded->scene.textures[0].formatHint, "png");
  EXPECT_EQ(decoded->scene.textures[0].fileName, "stone.png");
  ASSERT_EQ(decoded->scene.nodes.size(), 3U);
  EXPECT_EQ(decoded->scene.nodes[2].name, "lone");
  EXPECT_EQ(decoded->scene.nodes[2].parent, 1U);
  EXPECT_EQ(decoded->scene.nodes[2].meshes, std::vector<std::uint32_t>{1});
  EXPECT_EQ(decoded->scene.sourceFolder, "/models");
  EXPECT_EQ(decoded->scene.fit.scale, 1.0);
}

// A scene whose vertex data, nodes or extra data break the rules is refused
// (the encoder writes what it is given).
struct SceneFault {
  // One way to spoil the scene before it is encoded. Working on the scene instead of the bytes
  // needs no offsets, which suits the lone mesh, the nodes and the properties.
  const char* label;
  void (*apply)(ModelScene& scene);
};

// Values sit just past a rule where there is a range: with two meshes, index 2 is the first that
// does not exist. Giving node 1 the parent 2 also closes a loop, as node 2 already has parent 1.
const SceneFault sceneFaults[] = {
    {"normal NaN",
     [](ModelScene& s) { s.meshes[1].normals[2].y = std::numeric_limits<float>::quiet_NaN(); }},
    {"colour infinite",
     [](ModelScene& s) { s.meshes[1].colours[0][1].alpha = std::numeric_limits<float>::infinity(); }},
    {"second texture coordinate set NaN",
     [](ModelScene& s) { s.meshes[1].moreTexCoords[0][0].u = std::numeric_limits<float>::quiet_NaN(); }},
    {"node whose parent comes after it", [](ModelScene& s) { s.nodes[1].parent = 2; }},
    {"root with a parent", [](ModelScene& s) { s.nodes[0].parent = 0; }},
    {"mesh held by two nodes", [](ModelScene& s) { s.nodes[2].meshes = {0}; }},
    {"mesh held by no node", [](ModelScene& s) { s.nodes[2].meshes.clear(); }},
    {"node holding a mesh past the meshes", [](ModelScene& s) { s.nodes[2].meshes = {1, 2}; }},
    {"empty property key", [](ModelScene& s) { s.materials[1].properties[0].key.clear(); }},
};

class SceneFaultTransfer : public testing::TestWithParam<SceneFault> {};

TEST_P(SceneFaultTransfer, IsRefused) {
  SmallModel model = smallModel();
  // The untouched model must decode first; otherwise the refusal below could have another cause
  // than the fault applied.
  ASSERT_TRUE(decodeModelTransfer(encodeModelTransfer(model.mesh, model.scene), roomy));
  GetParam().apply(model.scene);
  EXPECT_FALSE(decodeModelTransfer(encodeModelTransfer(model.mesh, model.scene), roomy));
}

INSTANTIATE_TEST_SUITE_P(Cases, SceneFaultTransfer, testing::ValuesIn(sceneFaults), LabelName());

// Images, properties and further sets share one room: an image beyond it is refused.
TEST(ModelTransfer, ImageBeyondTheSceneRoomIsRefused) {
  SmallModel model = smallModel();
  // Still enough for the 7 vertices and 3 triangles, so the outcome depends on the image and not
  // on the model's size.
  const TransferLimits small{10, 10};
  // The image alone fills the whole room, and the property, second coordinate set and colours of
  // smallModel() need some of it too, so the sum goes over. At half the room everything fits.
  model.scene.textures[0].bytes.assign(transferSceneRoom(small), 'x');
  EXPECT_FALSE(decodeModelTransfer(encodeModelTransfer(model.mesh, model.scene), small));
  model.scene.textures[0].bytes.resize(transferSceneRoom(small) / 2);
  EXPECT_TRUE(decodeModelTransfer(encodeModelTransfer(model.mesh, model.scene), small));
}

// The note of a model (a file it names that was not read) comes along, cut
// to the longest text; a model without one has an empty note.
TEST(ModelTransfer, ModelNoteDecodesCut) {
  // The note comes back in the reason field, the one that holds the message of a failure. A model
  // with a note is still of use: its triangles must arrive unchanged.
  const SmallModel model = smallModel();
  const auto plain = decodeModelTransfer(encodeModelTransfer(model.mesh, model.scene), roomy);
  ASSERT_TRUE(plain.has_value());
  EXPECT_EQ(plain->reason, "");
  const auto noted = decodeModelTransfer(
      encodeModelTransfer(model.mesh, model.scene, "/etc/hostname is an absolute path"), roomy);
  ASSERT_TRUE(noted.has_value());
  EXPECT_EQ(noted->reason, "/etc/hostname is an absolute path");
  EXPECT_EQ(noted->mesh.triangles, model.mesh.triangles);
  const auto cut = decodeModelTransfer(
      encodeModelTransfer(model.mesh, model.scene, std::string(5000, 'x')), roomy);
  ASSERT_TRUE(cut.has_value());
  EXPECT_EQ(cut->reason.size(), maxTransferText);
}

TEST(ModelTransfer, FailureAndSizeDecode) {
  const auto failure = decodeModelTransfer(encodeFailure("Unexpected end of file"), roomy);
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->kind, TransferKind::Failure);
  EXPECT_EQ(failure->reason, "Unexpected end of file");
  const auto cut = decodeModelTransfer(encodeFailure(std::string(5000, 'x')), roomy);
  ASSERT_TRUE(cut.has_value());
  EXPECT_EQ(cut->reason.size(), maxTransferText);

  // Both numbers are far beyond the limits in roomy and must still decode, since a TooBig transfer
  // reports a size and carries no model.
  const auto size = decodeModelTransfer(encodeTooBig(123456789, 987654321), roomy);
  ASSERT_TRUE(size.has_value());
  EXPECT_EQ(size->kind, TransferKind::TooBig);
  EXPECT_EQ(size->vertexCount, 123456789U);
  EXPECT_EQ(size->triangleCount, 987654321U);
}

TEST(ModelTransfer, ModelOfNoMeshesDecodesEmpty) {
  const auto decoded = decodeModelTransfer(encodeModelTransfer({}, {}), roomy);
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(decoded->kind, TransferKind::Model);
  EXPECT_TRUE(decoded->mesh.triangles.empty());
}

TEST(ModelTransfer, ModelBeyondTheLimitsIsTooBigUnread) {
  const SmallModel model = smallModel();
  std::string bytes = encodeModelTransfer(model.mesh, model.scene);
  bytes.resize(headEnd);  // the data is not needed to refuse the size
  // Each pair is one short in a single number, 6 for 7 vertices or 2 for 3 triangles, so either
  // limit has to be enough to refuse by itself.
  for (const TransferLimits limits : {TransferLimits{6, 1000}, TransferLimits{1000, 2}}) {
    const auto decoded = decodeModelTransfer(bytes, limits);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->kind, TransferKind::TooBig);
    EXPECT_EQ(decoded->vertexCount, 7U);
    EXPECT_EQ(decoded->triangleCount, 3U);
    EXPECT_TRUE(decoded->mesh.positions.empty());
  }
  // The limits are inclusive: exactly 7 vertices and 3 triangles are accepted.
  EXPECT_TRUE(decodeModelTransfer(encodeModelTransfer(model.mesh, model.scene), {7, 3}));
}

TEST(ModelTransfer, EveryCutShortTransferIsRefused) {
  const SmallModel model = smallModel();
  for (const std::string& whole : {encodeModelTransfer(model.mesh, model.scene),
                                   encodeFailure("reason"), encodeTooBig(1, 2)}) {
    // Starts with the empty transfer and stops one byte before the full length, so a cut inside a
    // number or a text is tried as well as one between fields.
    for (std::size_t length = 0; length < whole.size(); ++length) {
      EXPECT_FALSE(decodeModelTransfer(std::string_view(whole).substr(0, length), roomy))
          << "cut to " << length << " of " << whole.size() << " bytes";
    }
  }
}

struct Damage {
  // Edits the encoded bytes directly, which reaches counts, lengths and flags that a scene cannot
  // express.
  const char* label;
  void (*apply)(std::string& bytes);
};

// The totals become 8 and 4 where the meshes add up to 7 and 3. Both stay below the limits in
// roomy, so the mismatch has to be noticed; a larger value would give TooBig, which decodes
// instead of being refused.
const Damage damages[] = {
    {"wrong magic", [](std::string& b) { b[0] = 'X'; }},
    {"unknown kind", [](std::string& b) { b[kindOffset] = 7; }},
    {"a byte left over", [](std::string& b) { b += '\0'; }},
    {"vertex total above the meshes", [](std::string& b) { overwrite<std::uint64_t>(b, 13, 8); }},
    {"triangle total above the meshes", [](std::string& b) { overwrite<std::uint64_t>(b, 21, 4); }},
    {"huge material count", [](std::string& b) { overwrite<std::uint32_t>(b, 5, 0xFFFFFFFFU); }},
    {"huge mesh count", [](std::string& b) { overwrite<std::uint32_t>(b, 9, 0x7FFFFFFFU); }},
    {"text longer than the bound",
     [](std::string& b) { overwrite<std::uint32_t>(b, headEnd, maxTransferText + 1); }},
    {"material index past the materials",
     [](std::string& b) { overwrite<std::uint32_t>(b, quadMaterialOffset, 2); }},
    {"mesh without triangles",
     [](std::string& b) { overwrite<std::uint32_t>(b, quadTriangleCountOffset, 0); }},
    {"more texture coordinate sets than the bound",
     [](std::string& b) { b[quadUvSetsOffset] = maxTexCoordSets + 1; }},
    {"colour sets beyond the bound", [](std::string& b) { b[quadUvSetsOffset + 1] = 9; }},
    {"normal flag neither 0 nor 1", [](std::string& b) { b[quadUvSetsOffset + 2] = 2; }},
    {"position NaN",
     [](std::string& b) {
       // Four bytes in is the y of the quad's first vertex.
       overwrite(b, quadPositionsOffset + 4, std::numeric_limits<float>::quiet_NaN());
     }},
    {"position infinite",
     [](std::string& b) {
       overwrite(b, quadPositionsOffset, std::numeric_limits<float>::infinity());
     }},
    {"texture coordinate NaN",
     [](std::string& b) { overwrite(b, quadUvOffset, std::numeric_limits<float>::quiet_NaN()); }},
    {"diffuse colour infinite",
     [](std::string& b) {
       // Skips the length and the five letters of "plain" to reach the first colour float of the
       // first material, at byte 38.
       overwrite(b, headEnd + 4 + 5, -std::numeric_limits<float>::infinity());
     }},
    {"index past the mesh's vertices",
     [](std::string& b) { overwrite<std::uint32_t>(b, quadIndicesOffset + 8, 4); }},
    {"index of the next mesh's vertex",
     [](std::string& b) { overwrite<std::uint32_t>(b, quadIndicesOffset, 6); }},
};

class DamagedTransfer : public testing::TestWithParam<Damage> {};

TEST_P(DamagedTransfer, IsRefused) {
  const SmallModel model = smallModel();
  std::string bytes = encodeModelTransfer(model.mesh, model.scene);
  // Shows that the bytes were good before the damage, so the one edit is what gets them refused.
  ASSERT_TRUE(decodeModelTransfer(bytes, roomy).has_value());
  GetParam().apply(bytes);
  EXPECT_FALSE(decodeModelTransfer(bytes, roomy).has_value());
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedTransfer, testing::ValuesIn(damages), LabelName());

TEST(ModelTransfer, FilesDecodeToWhatWasEncoded) {
  const std::vector<TransferFile> files = {{"out/model.obj", "v 0 0 0\n"},
                                           {"out/model.mtl", std::string("\0\1", 2)}};
  // The third limit counts file contents, here 8 + 2 = 10 bytes, exactly allowed; the names are
  // longer than that and do not count. Vertex and triangle limits of zero do not matter to files.
  const TransferLimits limits{0, 0, 10};
  const auto decoded = decodeModelTransfer(encodeFiles(files), limits);
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(decoded->kind, TransferKind::Files);
  ASSERT_EQ(decoded->files.size(), 2U);
  EXPECT_EQ(decoded->files[0].name, "out/model.obj");
  EXPECT_EQ(decoded->files[1].bytes, std::string("\0\1", 2));
  EXPECT_FALSE(decodeModelTransfer(encodeFiles(files), {0, 0, 9})) << "bytes beyond the limit";
  EXPECT_FALSE(decodeModelTransfer(encodeFiles({{"", "x"}}), limits)) << "empty name";
  // One file more than allowed, with empty contents, so the byte total stays 0 and cannot be what
  // refuses them.
  const std::vector<TransferFile> many(maxTransferFiles + 1, {"f", ""});
  EXPECT_FALSE(decodeModelTransfer(encodeFiles(many), limits)) << "too many files";
  const std::string whole = encodeFiles(files);
  for (std::size_t length = 0; length < whole.size(); ++length) {
    EXPECT_FALSE(decodeModelTransfer(std::string_view(whole).substr(0, length), limits))
        << "cut to " << length;
  }
}

// Checks maxTransferBytes from both sides: it must hold a model that fills its limits with the
// longest texts, yet stay under 2 GiB for 20 million vertices and 40 million triangles.
TEST(ModelTransfer, BoundCoversTheLargestModel) {
  const TransferLimits limits{3, 1};
  FullMesh mesh;
  mesh.positions.resize(3);
  mesh.triangles = {0, 1, 2};
  ModelScene scene;
  scene.materials.resize(1);
  scene.materials[0].name.assign(maxTransferText, 'm');
  scene.materials[0].diffuseTexture.assign(maxTransferText, 't');
  SceneMesh part;
  part.name.assign(maxTransferText, 'n');
  part.vertexCount = 3;
  part.triangleCount = 1;
  part.texCoords.resize(3);
  // No nodes are added, and the model is still expected to decode; the rule that a mesh needs a
  // node shows in the scene faults, where the scene has nodes.
  scene.meshes = {part};
  const std::string bytes = encodeModelTransfer(mesh, scene);
  EXPECT_TRUE(decodeModelTransfer(bytes, limits).has_value());
  EXPECT_LE(bytes.size(), maxTransferBytes(limits));
  // Normals and a colour set a vertex are part of the bound.
  EXPECT_LT(maxTransferBytes({20'000'000, 40'000'000}), std::uint64_t{2} << 30);
}

}  // namespace
