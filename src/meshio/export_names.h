// The names of a scene that Assimp's exporter is about to write, made safe
// for the format's file: every string of every material (its name, its
// texture paths), every mesh name and every node name goes through
// safeSceneName (model_names.h) with the format's name encoding, so no name
// can add a line or a statement to the file, and a UTF-8 format gets valid
// UTF-8.
#pragma once

#include <string_view>

struct aiScene;

// Rewrites the names of `scene` for Assimp's exporter `exporter` ("obj", "glb2", ...).
void makeExportNamesSafe(aiScene& scene, std::string_view exporter);
