// Reading a model file with Assimp, as the importer child does: triangulated,
// node transforms baked into the positions, identical vertices joined where
// the reader gave every corner its own (OBJ, STL), points and lines dropped;
// the meshes, their first texture coordinates and the materials kept. The
// result is the transfer the child writes to its pipe.
#pragma once

#include <string>

#include "meshio/model_transfer.h"

// The encoded transfer (model_transfer.h) of the file `path`: the model in
// the file's own coordinates, Assimp's reason when it cannot read the file,
// or the size when the model is beyond `limits`. Meshes without triangles are
// left out; a model with none is a model of no meshes.
std::string importWithAssimp(const std::string& path, const TransferLimits& limits);
