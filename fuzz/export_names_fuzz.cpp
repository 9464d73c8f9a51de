// Fuzz target: which files a save takes from the export child. The input is
// the save's target name (its first line), then one name a line that the
// child hands back: a line "=" is the target itself and a line "*TEXT" the
// target's name without its extension followed by TEXT (so near misses such
// as "x.MTL", "x.mtl/" or "x.mtl\0" come easily). The names go through the
// transfer as the child writes it and the parent reads it, then through
// exportFilesBelongTo. Exactly the sets of the target and side files of its
// format (by the exporters' naming, written out here on its own), each once,
// are taken; nothing taken leaves the target's folder.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "meshio/model_names.h"
#include "meshio/model_save.h"
#include "meshio/model_transfer.h"

namespace {

void fail(const char* what, std::string_view target) {
  std::fprintf(stderr, "export names: %s (target '%.*s')\n", what, static_cast<int>(target.size()),
               target.data());
  std::abort();
}

// The folder part of a path, with its final slash ("" for a bare name).
std::string_view folderPart(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash + 1);
}

// The path without the extension of its last part.
std::string stemOf(std::string_view path) {
  const std::size_t dot = path.rfind('.');
  if (dot == std::string_view::npos || dot < folderPart(path).size()) return std::string(path);
  return std::string(path.substr(0, dot));
}

// True when `name` is a side file the exporter writes beside a target of
// stem `stem`, by the exporters' own naming: OBJ's material library STEM.mtl,
// glTF's buffer STEM.bin, or STEM_N.bin, STEM_buffer.bin, STEM_buffer_N.bin
// when a mesh or node already has the name STEM (N: digits), and the images
// of the other formats.
bool isSideName(std::string_view exporter, const std::string& stem, std::string_view name) {
  if (name.substr(0, stem.size()) != stem) return false;
  std::string_view rest = name.substr(stem.size());
  // An image the model held embedded, written beside a file of any format
  // but glTF's: STEM_textureN.EXT, N one to nine digits, EXT one to four
  // lower-case letters or digits.
  if (exporter != "gltf2" && exporter != "glb2" && rest.substr(0, 8) == "_texture") {
    const std::string_view image = rest.substr(8);
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    const auto isLowerOrDigit = [&](char c) { return isDigit(c) || (c >= 'a' && c <= 'z'); };
    std::size_t digits = 0;
    while (digits < image.size() && isDigit(image[digits])) ++digits;
    const std::string_view extension = digits < image.size() ? image.substr(digits + 1) : "";
    if (digits >= 1 && digits <= 9 && digits < image.size() && image[digits] == '.' &&
        !extension.empty() && extension.size() <= 4 &&
        std::all_of(extension.begin(), extension.end(), isLowerOrDigit)) {
      return true;
    }
  }
  if (exporter == "obj") return rest == ".mtl";
  if (exporter != "gltf2" || rest.size() < 4 || rest.substr(rest.size() - 4) != ".bin") {
    return false;
  }
  rest = rest.substr(0, rest.size() - 4);
  if (rest.substr(0, 7) == "_buffer") rest = rest.substr(7);
  if (rest.empty()) return true;
  if (rest.size() < 2 || rest[0] != '_') return false;
  return std::all_of(rest.begin() + 1, rest.end(), [](char c) { return c >= '0' && c <= '9'; });
}

constexpr TransferLimits limits{0, 0, 1 << 20};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::size_t lineEnd = bytes.find('\n');
  if (lineEnd == std::string_view::npos) return 0;
  const std::string target(bytes.substr(0, lineEnd));
  // A typed name holds no zero byte; a RAW save or a refused format runs no child.
  if (target.find('\0') != std::string::npos) return 0;
  const std::string_view exporter = assimpExporterFor(target);
  if (exporter.empty()) return 0;
  const std::string stem = stemOf(target);

  std::vector<TransferFile> handed;
  for (std::size_t at = lineEnd + 1; at <= size && handed.size() < maxTransferFiles;) {
    std::size_t end = bytes.find('\n', at);
    if (end == std::string_view::npos) end = size;
    const std::string_view line = bytes.substr(at, end - at);
    at = end + 1;
    if (line == "=") {
      handed.push_back({target, "t"});
    } else if (!line.empty() && line[0] == '*') {
      handed.push_back({stem + std::string(line.substr(1)), "s"});
    } else if (!line.empty()) {
      handed.push_back({std::string(line), "o"});
    }
  }
  if (handed.empty()) return 0;
  const auto read = decodeModelTransfer(encodeFiles(handed), limits);
  if (!read || read->kind != TransferKind::Files) return 0;  // refused as a transfer
  const std::vector<TransferFile>& files = read->files;
  if (files.size() != handed.size()) fail("the transfer changed the number of files", target);
  for (std::size_t k = 0; k < files.size(); ++k) {
    if (files[k].name != handed[k].name) fail("the transfer changed a name", target);
  }

  const bool taken = exportFilesBelongTo(target, exporter, files);

  // What a good export hands back: the target and side files of its format,
  // each once. Exactly such sets are taken.
  bool good = true;
  bool hasTarget = false;
  for (std::size_t k = 0; k < files.size(); ++k) {
    const std::string& name = files[k].name;
    if (name != target && !isSideName(exporter, stem, name)) good = false;
    for (std::size_t j = 0; j < k; ++j) {
      if (files[j].name == name) good = false;
    }
    hasTarget = hasTarget || name == target;
  }
  good = good && hasTarget;
  if (good && !taken) fail("a good export is refused", target);
  if (taken && !good) fail("a file that is no side file of the format is taken", target);

  // The format's own side-file names are side files; and nothing taken leaves
  // the target's folder or holds a zero byte.
  for (const std::string& side : sideFileNames(target, exporter)) {
    if (!isSideName(exporter, stem, side)) fail("a format names a file it does not write", target);
  }
  if (!taken) return 0;
  const std::string_view folder = folderPart(target);
  for (const TransferFile& file : files) {
    if (file.name == target) continue;
    if (file.name.find('\0') != std::string::npos) fail("a taken name holds a zero byte", target);
    if (folderPart(file.name) != folder)
      fail("a side file is taken outside the target's folder", target);
  }
  return 0;
}
