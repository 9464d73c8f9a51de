// Fuzz target: the importer child's reading of a model file, in this process.
// The first byte picks the format (the file's extension), the rest is the
// file, written into a folder of its own in which it is the only file. What
// the child would write to its pipe must be a transfer the modeller takes
// (model_transfer.h), a model within the limits that holds only what the save
// and the session can use (transfer_checks.h), a failure or a size.
// Seeds: the small models of fuzz/corpus/model_import and, by scripts/fuzz,
// the small files of Debian's assimp-testmodels in these formats.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "meshio/assimp_reading.h"
#include "meshio/model_transfer.h"
#include "transfer_checks.h"

namespace {

// Formats the modeller is given most, and two of Assimp's older ones.
constexpr const char* extensions[] = {"obj", "stl", "ply", "off", "gltf", "glb", "dae", "3ds"};
constexpr std::size_t extensionCount = sizeof extensions / sizeof extensions[0];

constexpr TransferLimits limits{20000, 40000, 0};
// The importer's bound on its address space: sizes a file declares beyond it
// are refused before Assimp allocates them.
constexpr std::uint64_t memoryBytes = std::uint64_t{1} << 30;

std::filesystem::path folder;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  std::string pattern = (std::filesystem::temp_directory_path() / "ffd-fuzz-import-XXXXXX");
  if (::mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    std::abort();
  }
  folder = pattern;
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string path =
      (folder / (std::string("model.") + extensions[data[0] % extensionCount])).string();
  {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data) + 1, static_cast<std::streamsize>(size - 1));
  }
  // As in the child, an exception (Assimp's, or an allocation that fails) is a
  // failed import.
  std::string output;
  try {
    output = importWithAssimp(path, limits, memoryBytes);
  } catch (const std::exception&) {
    output = encodeFailure("");
  }
  std::error_code ignored;
  std::filesystem::remove(path, ignored);

  const auto transfer = decodeModelTransfer(output, limits);
  if (!transfer) failTransfer("the child's output is not a transfer the modeller takes");
  switch (transfer->kind) {
    case TransferKind::Model:
      checkTransferModel(*transfer, limits);
      break;
    case TransferKind::TooBig:
      if (transfer->vertexCount <= limits.maxVertices &&
          transfer->triangleCount <= limits.maxTriangles) {
        failTransfer("a model within the limits is called too big");
      }
      break;
    case TransferKind::Failure:
      if (transfer->reason.size() > maxTransferText) failTransfer("reason length");
      break;
    case TransferKind::Files:
      failTransfer("an import gives files");
  }
  return 0;
}
