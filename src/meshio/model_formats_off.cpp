// The stand-in for a build without the mesh formats (the web build has no
// Assimp and no processes): every name is a RAW name.
#include "meshio/model_import.h"
#include "meshio/model_save.h"

bool isModelFileName(std::string_view) { return false; }

bool isModelSaveName(std::string_view) { return false; }

ModelImport importModel(const std::string&, const ImportLimits&, const std::function<bool()>&) {
  ModelImport result;
  result.failure = "Mesh formats are not in this build";
  return result;
}

std::string saveModel(const std::string&, const FullMesh&, const ModelScene&, const SaveLimits&) {
  return "Mesh formats are not in this build";
}
