// Loading a model file of any format Assimp imports. The importer runs in a
// child process (the ffd-import program), so a crash, a hang or runaway
// memory in it is a failed load and the modeller goes on; the child hands the
// triangles, texture coordinates and materials back through a pipe, and the
// parent checks everything it receives (model_transfer.h) before using it.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "geometry/full_mesh.h"
#include "geometry/model_fit.h"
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
  // The child's address space; 0: half the machine's memory (childMemoryBound
  // in child_process.h).
  std::size_t childMemoryBytes = 0;
  // The fitted model's bounding box is inside the window of each of these
  // views (the start view); none: its largest half-extent is 1.
  std::vector<ViewAxes> fitViews;
  // The importer program; "" is ffd-import in the folder of the running
  // program (FFD_IMPORT_PROGRAM names another, FFD_PROGRAM_FOLDER another folder).
  std::string helperPath;
};

// A model read, fitted into the world box. On failure `failure` is the
// message for the prompt line (at most maxMessageLength characters) and the
// other fields are empty.
struct ModelImport {
  std::string failure;
  // The failure or the note in full, on one line, for a log ("" when both are "").
  std::string message;
  // On success, the message for the prompt line when a file the model names
  // was refused ("Not read: NAME is outside the model's folder", confined_files.h)
  // or faulty parts of its scene were left out ("Left out 1 light with no node"), else "".
  std::string note;
  FullMesh mesh;     // world coordinates (the scene's fit applied)
  ModelScene scene;  // the fit maps the file's coordinates to the world
};

// Imports the model file `path` (a name as typed at the load prompt) in a
// child process within `limits`; `keepWaiting` (when given) is called about
// every 50 ms while the child works, and the import is given up once it
// returns false. Messages: "No triangles in NAME", "Only lines or points in
// NAME", "Cannot read NAME: REASON"
// (Assimp's reason or the child's, cut to fit), "Cannot read NAME" (the
// importer crashed or its answer was broken), "gave up reading NAME after
// S s" (the time bound), "NAME needs more memory than allowed", "Stopped
// reading NAME" (keepWaiting said so), "ffd-import is missing: reinstall the
// modeller", "NAME has too many vertices (at most N)" (or triangles) and the
// file messages of the RAW load ("File not found", "Path not found",
// "Permission denied", ...). NAME is the last part of the path.
[[nodiscard]] ModelImport importModel(const std::string& path, const ImportLimits& limits = {},
                                      const std::function<bool()>& keepWaiting = {});
