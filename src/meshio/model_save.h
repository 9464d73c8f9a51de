// Saving to a mesh format through Assimp's exporter: OBJ (with its .mtl),
// binary STL, PLY, GLB and glTF (with its .bin). Each file is written into a
// temporary file in the target's folder and renamed over it (text_file.h).
#pragma once

#include <string>
#include <string_view>

#include "geometry/full_mesh.h"
#include "meshio/model_scene.h"

// True when the name ends in .obj, .stl, .ply, .glb or .gltf
// (case-insensitive). Always false in a build without the mesh formats.
[[nodiscard]] bool isModelSaveName(std::string_view name);

// Writes `worldMesh` (world coordinates, as edited) to `path` in the format
// its extension names: positions go back to model coordinates through the
// inverse of scene.fit, the scene's meshes, texture coordinates and materials
// go with them, and vertex normals are recomputed from the positions. Returns
// "" or the message for the prompt line; on failure the files on disk are as
// they were and no temporary file is left.
[[nodiscard]] std::string saveModel(const std::string& path, const FullMesh& worldMesh,
                                    const ModelScene& scene);
