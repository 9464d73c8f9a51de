/*
 * Rewrites a scene's strings in place under the rules nameRulesFor gives for the exporter.
 * makeExportNamesSafe treats the materials, then the meshes, then the node tree from its root,
 * with safeString doing the rewriting. For gltf2 it first derives the buffer's name from the path,
 * and makeNodeNamesSafe carries that name down the tree to keep nodes from having it.
 */
#include "meshio/export_names.h"

#include <assimp/material.h>
#include <assimp/scene.h>

#include <algorithm>
#include <string>

#include "meshio/model_names.h"

namespace {

// The limit of MAXLEN - 1 leaves room for the final zero in aiString's fixed array.
aiString safeString(const aiString& text, NameRules rules) {
  return aiString(safeSceneName(std::string_view(text.data, text.length), rules, MAXLEN - 1));
}

// `taken`: a name no node may have ("" for none).
void makeNodeNamesSafe(aiNode& node, NameRules rules, const std::string& taken) {
  node.mName = safeString(node.mName, rules);
  // Compared after the rewriting, so a name that only then becomes the buffer's is caught too.
  if (!taken.empty() && std::string_view(node.mName.data, node.mName.length) == taken) {
    node.mName = aiString(taken + "_");
  }
  for (unsigned k = 0; k < node.mNumChildren; ++k) {
    if (node.mChildren[k] != nullptr) makeNodeNamesSafe(*node.mChildren[k], rules, taken);
  }
}

void makeMaterialStringsSafe(aiMaterial& material, NameRules rules) {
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
    const aiString safe = safeString(value, rules);
    // Replacing leaves mNumProperties unchanged, so the loop can go on, but `property` must not be
    // used after this.
    material.AddProperty(&safe, key.c_str(), semantic, index);
  }
}

}  // namespace

void makeExportNamesSafe(aiScene& scene, std::string_view exporter, std::string_view path) {
  const NameRules rules = nameRulesFor(exporter);
  for (unsigned k = 0; k < scene.mNumMaterials; ++k) {
    if (scene.mMaterials[k] != nullptr) makeMaterialStringsSafe(*scene.mMaterials[k], rules);
  }
  for (unsigned k = 0; k < scene.mNumMeshes; ++k) {
    if (scene.mMeshes[k] != nullptr)
      scene.mMeshes[k]->mName = safeString(scene.mMeshes[k]->mName, rules);
  }
  // The name of the glTF buffer: the file's name without its extension.
  std::string buffer;
  if (exporter == "gltf2") {
    buffer = lastPathPart(path);
    // Without a dot rfind gives npos, and min keeps the whole name; "a.b.gltf" becomes "a.b".
    buffer.resize(std::min(buffer.size(), buffer.rfind('.')));
  }
  if (scene.mRootNode != nullptr) makeNodeNamesSafe(*scene.mRootNode, rules, buffer);
}
