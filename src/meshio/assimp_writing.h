// Writing a model with Assimp's exporter, as the export child does: the mesh
// and its scene become an aiScene (one node a mesh, named as the mesh) with
// normals recomputed from the positions (face normals for STL), and the
// exporter writes into memory (an IOSystem that keeps every file it opens).
// The result is the transfer the child hands back: the files, or the reason.
#pragma once

#include <string>

#include "geometry/full_mesh.h"
#include "meshio/model_scene.h"
#include "meshio/model_transfer.h"

// The encoded transfer of the files that saving `modelMesh` (model
// coordinates) with `scene` (meshes covering the mesh in order, at least one)
// to `path` makes, in the format assimpExporterFor(path) names: the main file
// and any it refers to (OBJ's .mtl, glTF's .bin, the embedded images of a
// format that holds none, embeddedImageName), or a Failure. The textures are
// made right for the save first (save_textures.h). For glTF and GLB, whose
// validator allows no more, colours and material factors are kept to 0..1
// and a mesh with fewer texture coordinate sets than its material's textures
// use gets the material without those textures.
std::string exportWithAssimp(const std::string& path, const FullMesh& modelMesh,
                             ModelScene scene);
