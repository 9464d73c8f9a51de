// The texture coordinate set of each texture of a glTF or GLB file that
// Assimp's exporter wrote: it writes no "texCoord", so every texture would
// read set 0. The sets go into the file's JSON afterwards, each texture of
// each material given its own.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A texture of a material that reads a set other than 0: its place in the
// material's JSON ("baseColorTexture" and "metallicRoughnessTexture" inside
// "pbrMetallicRoughness", "normalTexture", "occlusionTexture",
// "emissiveTexture") and the set.
struct TextureSet {
  std::string slot;
  std::uint32_t set = 0;
};

// The glTF slot Assimp's exporter writes a texture of type `semantic`
// (aiTextureType) into; "" for a type it writes elsewhere or not at all.
std::string gltfSlotOf(std::uint32_t semantic);

// `file` (the JSON of a .gltf, or a whole .glb when `binary`) with
// "texCoord" set for each texture of sets[k] in material k. The file as it
// is when its JSON is not as the exporter writes it (a material or slot
// missing, a .glb whose chunks do not add up).
std::string withTextureSets(std::string_view file, bool binary,
                            const std::vector<std::vector<TextureSet>>& sets);
