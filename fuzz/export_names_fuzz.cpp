// Fuzz target: which files a save takes from the export child. The input is
// the save's target name (its first line), then one name a line that the
// child hands back: a line "=" is the target itself and a line "*TEXT" the
// target's name without its extension followed by TEXT (so near misses such
// as "x.MTL", "x.mtl/" or "x.mtl\0" come easily). The names go through the
// transfer as the child writes it and the parent reads it, then through
// exportFilesBelongTo. Taken files must be the target and the side files of
// its format only, each once, in the target's folder; and every such set
// must be taken (a good export is never refused).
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

// The extensions of the side files an exporter writes.
std::vector<std::string_view> sideExtensions(std::string_view exporter) {
  if (exporter == "obj") return {".mtl"};
  if (exporter == "gltf2") return {".bin"};
  return {};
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

  // What a good export hands back: the target and its format's side files,
  // each at most once.
  const std::vector<std::string> sides = sideFileNames(target, exporter);
  const std::vector<std::string_view> extensions = sideExtensions(exporter);
  if (sides.size() != extensions.size()) fail("a format names other side files", target);
  bool good = true;
  bool hasTarget = false;
  std::vector<std::string> seen;
  for (const TransferFile& file : files) {
    const bool side = std::find(sides.begin(), sides.end(), file.name) != sides.end();
    if ((file.name != target && !side) ||
        std::find(seen.begin(), seen.end(), file.name) != seen.end()) {
      good = false;
    }
    hasTarget = hasTarget || file.name == target;
    seen.push_back(file.name);
  }
  good = good && hasTarget;
  if (good && !taken) fail("a good export is refused", target);
  if (!taken) return 0;

  // Taken files stay beside the target: its folder, a name of their own
  // that is the target's stem with a side file's extension, each once.
  if (!hasTarget) fail("the target is not among the taken files", target);
  if (files.size() > 1 + sides.size()) fail("more files are taken than the format writes", target);
  const std::string_view folder = folderPart(target);
  for (std::size_t k = 0; k < files.size(); ++k) {
    const std::string& name = files[k].name;
    for (std::size_t j = 0; j < k; ++j) {
      if (files[j].name == name) fail("a file is taken twice", target);
    }
    if (name == target) continue;
    if (name.find('\0') != std::string::npos) fail("a taken name holds a zero byte", target);
    if (folderPart(name) != folder)
      fail("a side file is taken outside the target's folder", target);
    const bool named = std::any_of(extensions.begin(), extensions.end(), [&](std::string_view ext) {
      return name == stem + std::string(ext);
    });
    if (!named) fail("a file the format does not name is taken", target);
  }
  return 0;
}
