// ffd-import: the importer child of the modeller. Reads one model file with
// Assimp and writes the transfer (meshes, texture coordinates, materials, or
// the reason it failed) to standard output, for the modeller to check and
// take. Run by the modeller, one process a load, so that a crash, a hang or
// runaway memory in the importer ends this process and not the modeller.
#include <cstdio>
#include <exception>
#include <new>

#include "meshio/assimp_reading.h"
#include "meshio/import_child.h"
#include "meshio/model_transfer.h"

int main(int argc, char** argv) {
  const auto options = parseImportChildArguments(argc, argv);
  if (!options || options->write) {
    std::fputs(
        "usage: ffd-import --max-vertices N --max-triangles N --memory-bytes N -- FILE\n"
        "Reads FILE with Assimp and writes the modeller's transfer of it to standard output.\n",
        stderr);
    return 2;
  }
  const int channel = takeTransferChannel();
  if (channel < 0 || !limitAddressSpace(options->memoryBytes)) return 1;
  std::string bytes;
  try {
    bytes = importWithAssimp(options->path, {options->maxVertices, options->maxTriangles});
  } catch (const std::bad_alloc&) {
    bytes = encodeFailure("out of memory");
  } catch (const std::exception& failure) {
    bytes = encodeFailure(failure.what());
  }
  return writeTransfer(channel, bytes) ? 0 : 1;
}
