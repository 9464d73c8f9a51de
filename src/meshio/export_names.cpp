#include "meshio/export_names.h"

#include <assimp/material.h>
#include <assimp/scene.h>

#include <string>

#include "meshio/model_names.h"

namespace {

aiString safeString(const aiString& text, NameEncoding encoding) {
  return aiString(safeSceneName(std::string_view(text.data, text.length), encoding, MAXLEN - 1));
}

void makeNodeNamesSafe(aiNode& node, NameEncoding encoding) {
  node.mName = safeString(node.mName, encoding);
  for (unsigned k = 0; k < node.mNumChildren; ++k) {
    if (node.mChildren[k] != nullptr) makeNodeNamesSafe(*node.mChildren[k], encoding);
  }
}

void makeMaterialStringsSafe(aiMaterial& material, NameEncoding encoding) {
  for (unsigned p = 0; p < material.mNumProperties; ++p) {
    const aiMaterialProperty& property = *material.mProperties[p];
    if (property.mType != aiPTI_String) continue;
    // Copied: the property is replaced (in its place) by the safe one.
    const std::string key = property.mKey.C_Str();
    const unsigned semantic = property.mSemantic;
    const unsigned index = property.mIndex;
    aiString value;
    if (aiGetMaterialString(&material, key.c_str(), semantic, index, &value) != AI_SUCCESS) {
      continue;
    }
    const aiString safe = safeString(value, encoding);
    material.AddProperty(&safe, key.c_str(), semantic, index);
  }
}

}  // namespace

void makeExportNamesSafe(aiScene& scene, std::string_view exporter) {
  const NameEncoding encoding = nameEncodingFor(exporter);
  for (unsigned k = 0; k < scene.mNumMaterials; ++k) {
    if (scene.mMaterials[k] != nullptr) makeMaterialStringsSafe(*scene.mMaterials[k], encoding);
  }
  for (unsigned k = 0; k < scene.mNumMeshes; ++k) {
    if (scene.mMeshes[k] != nullptr)
      scene.mMeshes[k]->mName = safeString(scene.mMeshes[k]->mName, encoding);
  }
  if (scene.mRootNode != nullptr) makeNodeNamesSafe(*scene.mRootNode, encoding);
}
