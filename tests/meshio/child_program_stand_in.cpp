// A stand-in for the ffd-import and ffd-export children, for the tests of the
// parent's side: it takes the children's command line and misbehaves as the
// last part of the file's name says. Import: crash.obj aborts, hang.obj
// sleeps for ever, memory.obj allocates until its address-space bound stops
// it and reports that it ran out of memory, flood.obj writes without end,
// garbage.obj writes bytes that are no transfer, status.obj writes a good
// transfer and exits with status 1, bound.obj fails with the address-space
// bound it was given as its reason, good.obj writes a one-triangle model.
// Export (--write, after reading the model): crash.glb aborts, hang.glb
// sleeps for ever, memory.glb reports that it ran out of memory, stray.glb
// hands back a file outside the target's folder,
// unrelated.glb hands back the target and unrelated.txt beside it,
// unread.glb exits without reading its input, bound.glb fails with its
// address-space bound as its reason, good.glb hands back the target with the
// bytes "good".
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "meshio/child_program.h"
#include "meshio/model_transfer.h"

namespace {

std::string oneTriangle() {
  FullMesh mesh;
  mesh.positions = {{2, 0, 0}, {4, 0, 0}, {2, 2, 0}};
  mesh.triangles = {0, 1, 2};
  ModelScene scene;
  scene.materials.resize(1);
  SceneMesh part;
  part.vertexCount = 3;
  part.triangleCount = 1;
  scene.meshes = {part};
  return encodeModelTransfer(mesh, scene);
}

}  // namespace

int main(int argc, char** argv) {
  const auto options = parseChildProgramArguments(argc, argv);
  if (!options) return 2;
  if (!endWithParent(options->parentProcess)) return 1;
  const int channel = takeTransferChannel();
  if (channel < 0 || !limitAddressSpace(options->memoryBytes)) return 1;
  const std::string name = options->path.substr(options->path.rfind('/') + 1);
  if (options->write) {
    if (name == "unread.glb") return 0;
    std::string request;
    if (!readTransfer(request, std::uint64_t{1} << 32)) return 1;
    if (name == "crash.glb") std::abort();
    if (name == "hang.glb") {
      for (;;) ::pause();
    }
    if (name == "stray.glb") {
      return writeTransfer(channel, encodeFiles({{"/tmp/stray.glb", "x"}})) ? 0 : 1;
    }
    if (name == "memory.glb") {
      return writeTransfer(channel, encodeFailure(outOfMemoryReason)) ? 0 : 1;
    }
    if (name == "bound.glb") {
      return writeTransfer(channel, encodeFailure(std::to_string(options->memoryBytes))) ? 0 : 1;
    }
    if (name == "unrelated.glb") {
      const std::string folder = options->path.substr(0, options->path.size() - name.size());
      return writeTransfer(channel, encodeFiles({{options->path, "good"},
                                                 {folder + "unrelated.txt", "replaced"}}))
                 ? 0
                 : 1;
    }
    return writeTransfer(channel, encodeFiles({{options->path, "good"}})) ? 0 : 1;
  }
  if (name == "crash.obj") std::abort();
  if (name == "hang.obj") {
    for (;;) ::pause();
  }
  if (name == "memory.obj") {
    // Past 3 GiB the bound has failed: a good model then makes the test fail.
    std::vector<std::unique_ptr<char[]>> blocks;
    try {
      for (int k = 0; k < 48; ++k) {
        // Address space, not pages: the bound stops it at once, even on a busy machine.
        blocks.emplace_back(new char[std::size_t{64} << 20]);
        blocks.back()[0] = 1;
      }
    } catch (const std::bad_alloc&) {
      blocks.clear();  // the bound held
      return writeTransfer(channel, encodeFailure(outOfMemoryReason)) ? 0 : 1;
    }
  }
  if (name == "bound.obj") {
    return writeTransfer(channel, encodeFailure(std::to_string(options->memoryBytes))) ? 0 : 1;
  }
  if (name == "flood.obj") {
    const std::string piece(1 << 16, 'F');
    while (writeTransfer(channel, piece)) {
    }
    return 0;
  }
  if (name == "garbage.obj") return writeTransfer(channel, "FFDT\x09garbage") ? 0 : 1;
  if (name == "status.obj") {
    writeTransfer(channel, oneTriangle());
    return 1;
  }
  return writeTransfer(channel, oneTriangle()) ? 0 : 1;
}
