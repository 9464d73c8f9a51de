// Writing an OBJ file and its material library from an Assimp scene, in the
// form Assimp's own OBJ exporter gives (the same positions, texture
// coordinates, normals, vertex colours, groups and materials, which Assimp
// and other readers read back alike), at the speed of the text: each number
// is written once with nine significant digits (which read back to the same
// float, as Assimp writes them), and no vertex is looked up in a map.
#pragma once

#include <string>

struct aiScene;

// The two files of an OBJ save.
struct ObjFiles {
  std::string objText;
  std::string materialName;  // the library's path: `path` with its extension made .mtl
  std::string materialText;
};

// The OBJ text of `scene` (every mesh of every node, in node order, with the
// node transforms applied; model coordinates) saved as `path`, and its
// material library.
ObjFiles writeObjFiles(const aiScene& scene, const std::string& path);
