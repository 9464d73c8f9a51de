// The names of a scene that Assimp's exporter is about to write, made safe
// for the format's file: every string of every material (its name, its
// texture paths), every mesh name and every node name goes through
// safeSceneName (model_names.h) with the format's name rules, so no name
// can add a line or a statement to the file or end a quoted string, and a
// UTF-8 format gets valid UTF-8. A glTF file's buffer is named after the
// file ("engine.bin" beside "engine.gltf") unless a node already has that
// name (then "engine_0.bin", which is not the file set the save writes): a
// node of that name gets a "_" after it.
#pragma once

#include <string_view>

struct aiScene;

// Rewrites the names of `scene` for Assimp's exporter `exporter` ("obj",
// "glb2", ...) writing to `path`.
void makeExportNamesSafe(aiScene& scene, std::string_view exporter, std::string_view path);
