// The stand-in for a build without the mesh formats (-DFFD_MESH_FORMATS=OFF,
// a machine without Assimp): a model file is read as RAW text, as before; a
// save to a mesh format's name is refused (only RAW is written).
#include "meshio/model_import.h"
#include "meshio/model_names.h"
#include "meshio/model_save.h"

bool isModelFileName(std::string_view) { return false; }

bool isModelSaveName(std::string_view) { return false; }

std::string modelSaveRefusal(std::string_view name) {
  if (!isMeshFormatName(name)) return "";
  const std::string raw[] = {"raw"};
  return cannotSaveAsMessage(name, raw);
}

ModelImport importModel(const std::string&, const ImportLimits&, const std::function<bool()>&) {
  ModelImport result;
  result.failure = "Mesh formats are not in this build";
  return result;
}

std::string saveModel(const std::string&, const FullMesh&, const ModelScene&, FileCalls&,
                      const SaveLimits&) {
  return "Mesh formats are not in this build";
}

std::string saveModel(const std::string&, const FullMesh&, const ModelScene&, const SaveLimits&) {
  return "Mesh formats are not in this build";
}
