/*
 * Rewrites the texture references of a scene's materials so that they still resolve from the
 * folder a model is saved to. For the exporters "glb2" and "gltf2" each reference goes through one
 * shared cache, which keeps PNG and JPEG images, converts other readable kinds to PNG held in the
 * scene's texture list, and empties references it cannot serve. For other exporters only the
 * relative path is recomputed, without touching the disk. The scene itself is changed, both its
 * materials and its embedded textures, so this has to run before the scene is exported.
 */
#include "meshio/save_textures.h"

// Debian's stb, compiled here with its functions static (no clash with a
// copy inside another library).
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#include <stb_image.h>
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb_image_write.h>

#include <algorithm>
#include <assimp/IOStream.hpp>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "meshio/confined_files.h"
#include "meshio/model_transfer.h"

namespace {

constexpr std::string_view textureFileKey = "$tex.file";
constexpr std::uint32_t stringType = 3;  // aiPTI_String

// The text of a string property (u32 length, the bytes, a zero).
std::optional<std::string> propertyText(const MaterialProperty& property) {
  std::uint32_t length = 0;
  // Five bytes are the least a string can take: four for the length and one for the closing zero,
  // with no text between.
  if (property.type != stringType || property.data.size() < 5) return std::nullopt;
  std::memcpy(&length, property.data.data(), 4);
  // The stored length must account for the data exactly; on a mismatch the caller leaves the
  // property as it was.
  if (length != property.data.size() - 5) return std::nullopt;
  return property.data.substr(4, length);
}

// The inverse of propertyText: "a.png" becomes 10 bytes, namely the length 5 in four bytes, the
// five characters and a zero.
std::string propertyBytes(const std::string& text) {
  std::string bytes(4, '\0');
  const auto length = static_cast<std::uint32_t>(text.size());
  std::memcpy(bytes.data(), &length, 4);
  bytes += text;
  bytes += '\0';
  return bytes;
}

// The whole file `name` (a path relative to the model's folder) as the
// import may read it; nullopt when the rule refuses it or it is not there.
std::optional<std::string> readModelFile(ConfinedFiles& files, const std::string& sourceFolder,
                                         const std::string& name) {
  std::string forward = name;
  std::replace(forward.begin(), forward.end(), '\\', '/');
  const std::string path = sourceFolder + "/" + forward;
  Assimp::IOStream* stream = files.Open(path.c_str(), "rb");
  if (stream == nullptr) return std::nullopt;
  std::string bytes(stream->FileSize(), '\0');
  const std::size_t read = bytes.empty() ? 0 : stream->Read(bytes.data(), 1, bytes.size());
  files.Close(stream);
  // A short read counts as no file, so a cut-off image is never passed on.
  if (read != bytes.size() || bytes.size() > maxTransferSceneBytes) return std::nullopt;
  return bytes;
}

// The write callback of stb: context is the std::string that imageAsPng passes in, and each call
// adds the next stretch of the PNG to it.
void appendBytes(void* context, void* data, int size) {
  static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                             static_cast<std::size_t>(size));
}

// What a texture path becomes in a glTF save: "" for one left out.
class GltfTextures {
 public:
  GltfTextures(ModelScene& scene, const std::string& targetFolder)
      : scene_(scene),
        targetFolder_(targetFolder),
        files_(scene.sourceFolder + "/model") {}

  std::string pathFor(const std::string& texture) {
    if (texture.empty()) return texture;
    if (texture.starts_with('*')) return embedded(texture);
    const auto known = paths_.find(texture);
    if (known != paths_.end()) return known->second;
    // The entry is created empty before anything can fail, so each early return below also
    // remembers the failure and the file is not tried again. References into a std::map stay valid
    // while it grows.
    std::string& result = paths_[texture];
    if (scene_.sourceFolder.empty()) return result;  // nothing can be read: left out
    const std::optional<std::string> bytes = readModelFile(files_, scene_.sourceFolder, texture);
    if (!bytes) return result;
    if (isPngOrJpeg(*bytes)) {
      result = textureFromFolder(texture, scene_.sourceFolder, targetFolder_);
      return result;
    }
    std::string png = imageAsPng(*bytes);
    if (png.empty()) return result;
    // Put in front: GCC 12 warns wrongly (-Wrestrict) at "*" + text.
    std::string name = std::to_string(scene_.textures.size());
    // The name is the index the image is about to get, so it must be formed before the push_back:
    // with two textures present the new one is "*2".
    name.insert(name.begin(), '*');
    result = std::move(name);
    scene_.textures.push_back({"png", std::filesystem::path(texture).filename().string(), std::move(png)});
    return result;
  }

 private:
  // An embedded image in PNG or JPEG stays; one of another kind is turned
  // into PNG; one that cannot be is left out.
  std::string embedded(const std::string& texture) {
    const std::string digits = texture.substr(1);
    // At most six digits keeps std::stoul within range, so it cannot throw here.
    if (digits.empty() || digits.size() > 6 ||
        digits.find_first_not_of("0123456789") != std::string::npos) {
      return "";
    }
    const std::size_t index = std::stoul(digits);
    if (index >= scene_.textures.size()) return "";
    SceneTexture& image = scene_.textures[index];
    if (image.bytes.empty()) return "";
    if (!isPngOrJpeg(image.bytes)) {
      // Converted in place, so a second material naming the same image finds a PNG. After a failed
      // conversion the bytes stay empty, and later references stop at the empty test above.
      image.bytes = imageAsPng(image.bytes);
      image.formatHint = "png";
      if (image.bytes.empty()) return "";
    }
    return texture;
  }

  ModelScene& scene_;
  std::string targetFolder_;
  ConfinedFiles files_;
  std::map<std::string, std::string> paths_;
};

}  // namespace

// Works on the text of the paths alone: texture "tex\x.jpg" with source folder "/a/m" and target
// folder "/a/out" gives "../m/tex/x.jpg".
std::string textureFromFolder(const std::string& texture, const std::string& sourceFolder,
                              const std::string& targetFolder) {
  if (sourceFolder.empty() || texture.empty() || texture.starts_with('*') ||
      std::filesystem::path(texture).is_absolute()) {
    return texture;
  }
  // Readers of files made on Windows give back slashes.
  std::string forward = texture;
  std::replace(forward.begin(), forward.end(), '\\', '/');
  const std::filesystem::path file =
      (std::filesystem::path(sourceFolder) / forward).lexically_normal();
  const std::filesystem::path relative = file.lexically_relative(targetFolder);
  // The result is empty when no relative path exists, for instance between an absolute and a
  // relative folder; the texture then keeps its old text.
  return relative.empty() ? texture : relative.generic_string();
}

bool isPngOrJpeg(std::string_view bytes) {
  return bytes.starts_with("\x89PNG\r\n\x1a\n") || bytes.starts_with("\xFF\xD8\xFF");
}

std::string imageAsPng(std::string_view bytes) {
  // stb takes the length as an int, so longer input is turned away before the cast below.
  if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT32_MAX)) return "";
  int width = 0;
  int height = 0;
  int channels = 0;
  const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
  const int size = static_cast<int>(bytes.size());
  // The size is checked before the pixels are made (a header may claim anything).
  if (stbi_info_from_memory(data, size, &width, &height, &channels) == 0 || width <= 0 ||
      height <= 0 || std::uint64_t{static_cast<std::uint32_t>(width)} * static_cast<std::uint32_t>(height) * 4 >
                         maxTransferSceneBytes) {
    return "";
  }
  // Asking for 4 channels makes every pixel four bytes whatever the file holds, which is why the
  // writer below gets 4 and a row length of width * 4.
  std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
      stbi_load_from_memory(data, size, &width, &height, &channels, 4), stbi_image_free);
  if (pixels == nullptr) return "";
  std::string png;
  if (stbi_write_png_to_func(appendBytes, &png, width, height, 4, pixels.get(), width * 4) == 0) {
    return "";
  }
  return png;
}

void prepareTexturesForSave(ModelScene& scene, const std::string& path, std::string_view exporter) {
  std::error_code failure;
  const std::filesystem::path absolute = std::filesystem::absolute(path, failure);
  const std::string targetFolder =
      failure ? std::string() : absolute.lexically_normal().parent_path().string();
  const bool gltf = exporter == "glb2" || exporter == "gltf2";
  // One object serves all materials, so a file named by several of them is read and embedded once.
  std::optional<GltfTextures> gltfTextures;
  if (gltf) gltfTextures.emplace(scene, targetFolder);
  const auto moved = [&](const std::string& texture) {
    if (gltf) return gltfTextures->pathFor(texture);
    return targetFolder.empty() ? texture
                                : textureFromFolder(texture, scene.sourceFolder, targetFolder);
  };
  for (SceneMaterial& material : scene.materials) {
    material.diffuseTexture = moved(material.diffuseTexture);
    for (MaterialProperty& property : material.properties) {
      if (property.key != textureFileKey) continue;
      const std::optional<std::string> texture = propertyText(property);
      if (!texture) continue;
      // The length prefix changes with the text, so the whole property is rebuilt.
      property.data = propertyBytes(moved(*texture));
    }
  }
}
