// Loading a model file of any format Assimp imports. The importer runs in a
// child process (the ffd-import program), so a crash, a hang or runaway
// memory in it is a failed load and the modeller goes on; the child hands the
// triangles, texture coordinates and materials back through a pipe, and the
// parent checks everything it receives (model_transfer.h) before using it.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "geometry/full_mesh.h"
#include "meshio/model_names.h"
#include "meshio/model_scene.h"

// True when the name's extension (after its last dot, case-insensitive) is one
// Assimp imports. ".raw", no extension and unknown extensions give false: the
// file is a RAW file. Always false in a build without the mesh formats.
[[nodiscard]] bool isModelFileName(std::string_view name);

// The bounds of one import.
struct ImportLimits {
  std::size_t maxVertices = 20'000'000;   // over all meshes
  std::size_t maxTriangles = 40'000'000;  // over all meshes
  // The child's time: timeLimit, and timePerMegabyte more for each megabyte
  // of the file (a 3 GB OBJ takes Assimp some 40 seconds).
  std::chrono::milliseconds timeLimit{30'000};
  std::chrono::milliseconds timePerMegabyte{50};
  std::size_t childMemoryBytes = std::size_t{12} << 30;  // address space of the child
  // The importer program; "" is ffd-import in the folder of the running
  // program (FFD_IMPORT_PROGRAM names another, FFD_PROGRAM_FOLDER another folder).
  std::string helperPath;
};

// A model read, fitted into the world box. On failure `failure` is the
// message for the prompt line (at most maxMessageLength characters) and the
// other fields are empty.
struct ModelImport {
  std::string failure;
  FullMesh mesh;     // world coordinates (the scene's fit applied)
  ModelScene scene;  // the fit maps the file's coordinates to the world
};

// Imports the model file `path` (a name as typed at the load prompt) in a
// child process within `limits`. Messages: "No triangles in NAME", "Cannot
// read NAME: REASON" (Assimp's reason, cut to fit), "Cannot read NAME" (the
// importer crashed, hung or ran out of memory), "NAME has too many vertices
// (at most N)" (or triangles) and the file messages of the RAW load ("File not
// found", "Path not found", "Permission denied", ...). NAME is the last part
// of the path.
[[nodiscard]] ModelImport importModel(const std::string& path, const ImportLimits& limits = {});
