// Saving to a mesh format through Assimp's exporter: OBJ (with its .mtl),
// binary STL, PLY, GLB and glTF (with its .bin). The exporter runs in a child
// process (the ffd-export program), so that a crash or runaway memory in it
// is a failed save and the modeller, with the user's work, goes on; the
// files it hands back are each written into a temporary file in the
// target's folder and renamed over it (text_file.h).
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "geometry/full_mesh.h"
#include "meshio/model_scene.h"

// True when the name ends in .obj, .stl, .ply, .glb or .gltf
// (case-insensitive). Always false in a build without the mesh formats.
[[nodiscard]] bool isModelSaveName(std::string_view name);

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
// beyond the float range, "Cannot write NAME" and the exporter's reason, or
// the file messages of the RAW save); on failure the files on disk are as
// they were and no temporary file is left.
[[nodiscard]] std::string saveModel(const std::string& path, const FullMesh& worldMesh,
                                    const ModelScene& scene, const SaveLimits& limits = {});
