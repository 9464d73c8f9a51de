// Saving to a mesh format through Assimp's exporter: every format Assimp
// both writes and reads back (model_names.h: OBJ with its .mtl, binary STL
// and PLY, GLB, glTF with its .bin, FBX, COLLADA, 3DS, 3MF, X3D, ...). The
// exporter runs in a child process (the ffd-export program), so that a crash
// or runaway memory in it is a failed save and the modeller, with the user's
// work, goes on; the files it hands back are replaced as one set (text_file.h).
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "geometry/full_mesh.h"
#include "meshio/model_scene.h"
#include "meshio/model_transfer.h"
#include "meshio/text_file.h"

// True when the name's extension (any case) is a format the save writes
// (assimpExporterFor). Always false in a build without the mesh formats.
[[nodiscard]] bool isModelSaveName(std::string_view name);

// "" when a save to `name` is written: in its model format, or as RAW text
// (.raw, no extension, an extension that is no mesh format). For a mesh
// format the save does not write (.blend, .zae, ...; in a build without the
// mesh formats every one) the message that refuses it, "Cannot save as
// .zae: use .glb, .obj, .raw, ...": nothing is written.
[[nodiscard]] std::string modelSaveRefusal(std::string_view name);

// True when the files an export child hands back for a save to `target`
// through Assimp's exporter `exporter` are the target and side files of its
// format (isSideFileOf), each once, the target among them: the only files a
// save takes from the child. Names are compared as they are, byte for byte.
[[nodiscard]] bool exportFilesBelongTo(const std::string& target, std::string_view exporter,
                                       const std::vector<TransferFile>& files);

// The bounds of one save.
struct SaveLimits {
  std::chrono::milliseconds timeLimit{600'000};
  // The child's address space; 0: half the machine's memory (childMemoryBound
  // in child_process.h).
  std::size_t childMemoryBytes = 0;
  // The export program; "" is ffd-export in the folder of the running
  // program (FFD_EXPORT_PROGRAM names another, FFD_PROGRAM_FOLDER another folder).
  std::string helperPath;
};

// Writes `worldMesh` (world coordinates, as edited) to `path` in the format
// its extension names: positions go back to model coordinates through the
// inverse of scene.fit, the scene's meshes, texture coordinates and materials
// go with them, and normals are recomputed from the positions (vertex normals,
// each STL facet its own). Returns
// "" or the message for the prompt line ("Overflow" when a coordinate goes
// beyond the float range, "Cannot write NAME" and the exporter's reason,
// "gave up writing NAME after S s" (the time bound), "NAME needs more memory
// than allowed", "ffd-export is missing: reinstall the modeller", or the file
// messages of the RAW save); on failure the files on disk are as
// they were and no temporary file is left. The files (the target and the
// side files its format names, nothing else the child hands back) are all
// written and closed before the first is renamed; the side files are
// renamed first, the target last, and are always regular files in the
// target's folder (a link at a side file's name is replaced, not followed).
// Every file call goes through `files`.
[[nodiscard]] std::string saveModel(const std::string& path, const FullMesh& worldMesh,
                                    const ModelScene& scene, FileCalls& files,
                                    const SaveLimits& limits = {});
// The same through the system's file calls.
[[nodiscard]] std::string saveModel(const std::string& path, const FullMesh& worldMesh,
                                    const ModelScene& scene, const SaveLimits& limits = {});
