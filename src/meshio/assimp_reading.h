// Reading a model file with Assimp, as the importer child does: triangulated,
// node transforms baked into the positions, identical vertices joined where
// the reader gave every corner its own (OBJ, STL), points and lines dropped;
// the meshes, their first texture coordinates and the materials kept. The
// result is the transfer the child writes to its pipe.
#pragma once

#include <cstdint>
#include <string>

#include "meshio/model_transfer.h"

// The encoded transfer (model_transfer.h) of the file `path`: the model in
// the file's own coordinates, the reason when it cannot be read (a size its
// header declares that the file cannot hold or that needs more than
// `memoryBytes`, the importer's bound on its address space, 0 for none; a
// file the model names that was refused, confined_files.h; Assimp's reason),
// or the size when the model is beyond `limits`. The file is read once.
// Meshes without triangles are left out; a model with no meshes is a model
// of no meshes, one whose meshes hold only lines or points fails with
// onlyLinesOrPointsReason. Parts of the scene that Assimp's checks refuse
// and the model does not need (an empty mesh, a light or a camera that no
// node holds) are left out. The model's note says what was not read: "Not
// read: " and the refusal of a file it names, then "Left out ..." the parts.
std::string importWithAssimp(const std::string& path, const TransferLimits& limits,
                             std::uint64_t memoryBytes = 0);
