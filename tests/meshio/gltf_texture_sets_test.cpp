// The texture coordinate sets put into a glTF's JSON after Assimp's export:
// each texture of each material gets its "texCoord", a GLB's chunk lengths
// still add up (padded to 4 bytes), and JSON not as the exporter writes it
// (a material or slot missing) leaves the file as it is.
#include "meshio/gltf_texture_sets.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

const std::string json =
    R"({"asset":{"version":"2.0"},"materials":[{"name":"a \"}\" b","normalTexture":{"index":0}},)"
    R"({"pbrMetallicRoughness":{"baseColorTexture":{"index":1},"metallicFactor":0},)"
    R"("emissiveTexture":{"index":0}}]})";

TEST(GltfTextureSets, EachTextureGetsItsSet) {
  const std::string out = withTextureSets(
      json, false, {{{"normalTexture", 1}}, {{"baseColorTexture", 2}, {"emissiveTexture", 1}}});
  EXPECT_NE(out.find(R"("normalTexture":{"texCoord":1,"index":0})"), std::string::npos) << out;
  EXPECT_NE(out.find(R"("baseColorTexture":{"texCoord":2,"index":1})"), std::string::npos) << out;
  EXPECT_NE(out.find(R"("emissiveTexture":{"texCoord":1,"index":0})"), std::string::npos) << out;
}

TEST(GltfTextureSets, JsonNotAsTheExporterWritesItStaysAsItIs) {
  EXPECT_EQ(withTextureSets(json, false, {{{"occlusionTexture", 1}}}), json);
  EXPECT_EQ(withTextureSets(json, false, {{}, {}, {{"normalTexture", 1}}}), json);
  EXPECT_EQ(withTextureSets("{\"materials\":[{\"normalTexture\"", false, {{{"normalTexture", 1}}}),
            "{\"materials\":[{\"normalTexture\"");
}

std::string glb(const std::string& text, const std::string& bin) {
  std::string out(20, '\0');
  const std::uint32_t header[5] = {0x46546C67U, 2, static_cast<std::uint32_t>(20 + text.size() + bin.size()),
                                   static_cast<std::uint32_t>(text.size()), 0x4E4F534AU};
  std::memcpy(out.data(), header, 20);
  return out + text + bin;
}

TEST(GltfTextureSets, GlbChunksStillAddUp) {
  std::string text = json;
  text.append((4 - text.size() % 4) % 4, ' ');
  const std::string bin = std::string("\x08\0\0\0BIN\0", 8) + "12345678";
  const std::string out = withTextureSets(glb(text, bin), true, {{{"normalTexture", 1}}});
  std::uint32_t total = 0;
  std::uint32_t length = 0;
  std::memcpy(&total, out.data() + 8, 4);
  std::memcpy(&length, out.data() + 12, 4);
  EXPECT_EQ(total, out.size());
  EXPECT_EQ(length % 4, 0U);
  EXPECT_NE(out.substr(20, length).find(R"("texCoord":1)"), std::string::npos);
  EXPECT_EQ(out.substr(20 + length), bin);
  // A GLB whose length is wrong stays as it is.
  std::string broken = glb(text, bin);
  broken[8] = 1;
  EXPECT_EQ(withTextureSets(broken, true, {{{"normalTexture", 1}}}), broken);
}

}  // namespace
