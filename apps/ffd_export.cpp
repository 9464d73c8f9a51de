// ffd-export: the export child of the modeller. Reads the model the
// modeller saves (the transfer of its mesh in model coordinates and its
// scene) from standard input, has Assimp's exporter write it in the format
// the name's extension picks, and hands the files back on standard output
// for the modeller to write. Run by the modeller, one process a save, so that
// a crash or runaway memory in the exporter ends this process and not the
// modeller with the user's work.
#include "meshio/assimp_writing.h"
#include "meshio/child_program.h"
#include "meshio/model_transfer.h"

namespace {

std::string exportRequest(const ChildProgramOptions& options) {
  const TransferLimits limits{options.maxVertices, options.maxTriangles, 0};
  std::string request;
  if (!readTransfer(request, maxTransferBytes(limits))) return encodeFailure("input too long");
  const auto model = decodeModelTransfer(request, limits);
  std::string().swap(request);
  if (!model || model->kind != TransferKind::Model || model->scene.meshes.empty()) {
    return encodeFailure("no model to write");
  }
  return exportWithAssimp(options.path, model->mesh, std::move(model->scene));
}

}  // namespace

int main(int argc, char** argv) {
  return runChildProgram(
      argc, argv, true,
      "usage: ffd-export --write --max-vertices N --max-triangles N --memory-bytes N [--parent "
      "PID] -- FILE\n"
      "Writes the modeller's model, read from standard input, to FILE's format with Assimp\n"
      "and hands the files back on standard output.\n",
      exportRequest);
}
