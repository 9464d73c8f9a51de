// ffd-import: the importer child of the modeller. Reads one model file with
// Assimp and writes the transfer (meshes, texture coordinates, materials, or
// the reason it failed) to standard output, for the modeller to check and
// take. Run by the modeller, one process a load, so that a crash, a hang or
// runaway memory in the importer ends this process and not the modeller.
#include "meshio/assimp_reading.h"
#include "meshio/child_program.h"

int main(int argc, char** argv) {
  return runChildProgram(
      argc, argv, false,
      "usage: ffd-import --max-vertices N --max-triangles N --memory-bytes N [--parent PID] -- "
      "FILE\n"
      "Reads FILE with Assimp and writes the modeller's transfer of it to standard output.\n",
      [](const ChildProgramOptions& options) {
        return importWithAssimp(options.path, {options.maxVertices, options.maxTriangles},
                                options.memoryBytes);
      });
}
