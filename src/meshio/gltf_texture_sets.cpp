#include "meshio/gltf_texture_sets.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>

namespace {

// ---- A reader of just enough JSON to find members ----

std::size_t skipSpace(std::string_view text, std::size_t at) {
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' ||
                              text[at] == '\r')) {
    ++at;
  }
  return at;
}

// The end of the string that opens at `at` (a '"'), or npos.
std::size_t skipString(std::string_view text, std::size_t at) {
  for (++at; at < text.size(); ++at) {
    if (text[at] == '\\') {
      ++at;
    } else if (text[at] == '"') {
      return at + 1;
    }
  }
  return std::string_view::npos;
}

// The end of the value that starts at `at`, or npos.
std::size_t skipValue(std::string_view text, std::size_t at) {
  at = skipSpace(text, at);
  if (at >= text.size()) return std::string_view::npos;
  if (text[at] == '"') return skipString(text, at);
  if (text[at] != '{' && text[at] != '[') {
    while (at < text.size() && std::strchr(",}] \t\r\n", text[at]) == nullptr) ++at;
    return at;
  }
  int depth = 0;
  while (at < text.size()) {
    const char c = text[at];
    if (c == '"') {
      at = skipString(text, at);
      if (at == std::string_view::npos) return at;
      continue;
    }
    if (c == '{' || c == '[') ++depth;
    if ((c == '}' || c == ']') && --depth == 0) return at + 1;
    ++at;
  }
  return std::string_view::npos;
}

// The start of the value of member `key` of the object at `at` (a '{'), or npos.
std::size_t findMember(std::string_view text, std::size_t at, std::string_view key) {
  at = skipSpace(text, at);
  if (at >= text.size() || text[at] != '{') return std::string_view::npos;
  at = skipSpace(text, at + 1);
  while (at < text.size() && text[at] == '"') {
    const std::size_t keyEnd = skipString(text, at);
    if (keyEnd == std::string_view::npos) return keyEnd;
    const std::string_view name = text.substr(at + 1, keyEnd - at - 2);
    std::size_t colon = skipSpace(text, keyEnd);
    if (colon >= text.size() || text[colon] != ':') return std::string_view::npos;
    const std::size_t value = skipSpace(text, colon + 1);
    if (name == key) return value;
    const std::size_t end = skipValue(text, value);
    if (end == std::string_view::npos) return end;
    at = skipSpace(text, end);
    if (at < text.size() && text[at] == ',') at = skipSpace(text, at + 1);
  }
  return std::string_view::npos;
}

// The starts of the elements of the array at `at` (a '[').
std::optional<std::vector<std::size_t>> elements(std::string_view text, std::size_t at) {
  at = skipSpace(text, at);
  if (at >= text.size() || text[at] != '[') return std::nullopt;
  std::vector<std::size_t> starts;
  at = skipSpace(text, at + 1);
  while (at < text.size() && text[at] != ']') {
    starts.push_back(at);
    const std::size_t end = skipValue(text, at);
    if (end == std::string_view::npos) return std::nullopt;
    at = skipSpace(text, end);
    if (at < text.size() && text[at] == ',') at = skipSpace(text, at + 1);
  }
  return starts;
}

// The JSON with the sets put in; nullopt when a place is not found.
std::optional<std::string> jsonWithSets(std::string_view json,
                                        const std::vector<std::vector<TextureSet>>& sets) {
  const std::size_t materials = findMember(json, skipSpace(json, 0), "materials");
  if (materials == std::string_view::npos) return std::nullopt;
  const std::optional<std::vector<std::size_t>> list = elements(json, materials);
  if (!list || list->size() < sets.size()) return std::nullopt;
  std::vector<std::pair<std::size_t, std::string>> insertions;
  for (std::size_t k = 0; k < sets.size(); ++k) {
    for (const TextureSet& texture : sets[k]) {
      std::size_t object = (*list)[k];
      if (texture.slot == "baseColorTexture" || texture.slot == "metallicRoughnessTexture") {
        object = findMember(json, object, "pbrMetallicRoughness");
        if (object == std::string_view::npos) return std::nullopt;
      }
      const std::size_t info = findMember(json, object, texture.slot);
      if (info == std::string_view::npos || json[info] != '{') return std::nullopt;
      insertions.emplace_back(info + 1, "\"texCoord\":" + std::to_string(texture.set) + ",");
    }
  }
  std::sort(insertions.begin(), insertions.end());
  std::string out(json);
  for (std::size_t k = insertions.size(); k-- > 0;) {
    out.insert(insertions[k].first, insertions[k].second);
  }
  return out;
}

std::uint32_t word(std::string_view bytes, std::size_t at) {
  std::uint32_t value = 0;
  std::memcpy(&value, bytes.data() + at, 4);
  return value;
}

void putWord(std::string& bytes, std::size_t at, std::uint32_t value) {
  std::memcpy(bytes.data() + at, &value, 4);
}

}  // namespace

std::string gltfSlotOf(std::uint32_t semantic) {
  switch (semantic) {
    case 1:   // diffuse
    case 12:  // base colour
      return "baseColorTexture";
    case 15:  // metalness
    case 16:  // roughness
    case 18:  // unknown: glTF's metallic-roughness map as Assimp reads it
      return "metallicRoughnessTexture";
    case 6:  // normals
      return "normalTexture";
    case 10:  // light map
    case 17:  // ambient occlusion
      return "occlusionTexture";
    case 4:  // emissive
      return "emissiveTexture";
    default:
      return "";
  }
}

std::string withTextureSets(std::string_view file, bool binary,
                            const std::vector<std::vector<TextureSet>>& sets) {
  const bool any = std::any_of(sets.begin(), sets.end(), [](const auto& s) { return !s.empty(); });
  if (!any) return std::string(file);
  if (!binary) return jsonWithSets(file, sets).value_or(std::string(file));
  // GLB: a 12-byte header, then the JSON chunk (length, type, bytes padded
  // with spaces to a multiple of 4) and the rest as it is.
  if (file.size() < 20 || word(file, 0) != 0x46546C67U || word(file, 8) != file.size()) {
    return std::string(file);
  }
  const std::uint32_t jsonLength = word(file, 12);
  if (word(file, 16) != 0x4E4F534AU || jsonLength > file.size() - 20) return std::string(file);
  std::optional<std::string> json = jsonWithSets(file.substr(20, jsonLength), sets);
  if (!json) return std::string(file);
  json->append((4 - json->size() % 4) % 4, ' ');
  std::string out(file.substr(0, 20));
  out += *json;
  out += file.substr(20 + jsonLength);
  putWord(out, 8, static_cast<std::uint32_t>(out.size()));
  putWord(out, 12, static_cast<std::uint32_t>(json->size()));
  return out;
}
