/*
 * Turns an Assimp scene into the text of an OBJ file and of its material library, both built in
 * memory and handed back as strings. The node tree is first flattened into a list of meshes with
 * their transforms to the root. That list is then walked again for the counts, the positions, the
 * texture coordinates, the normals and the faces. Faces refer to vertices by running number, so
 * these walks must keep the same order and skip the same meshes. The materials follow from the
 * scene itself, tied to the faces by name alone.
 */
#include "meshio/obj_writing.h"

#include <assimp/material.h>
#include <assimp/scene.h>

#include <array>
#include <charconv>
#include <cstdio>
#include <string_view>
#include <vector>

namespace {

// Text appended in pieces to one string, numbers by std::to_chars.
class ObjText {
 public:
  explicit ObjText(std::string& text) : text_(text) {}
  ObjText& operator<<(std::string_view piece) {
    text_.append(piece);
    return *this;
  }
  ObjText& operator<<(char c) {
    text_.push_back(c);
    return *this;
  }
  // Nine significant digits, as Assimp's exporter writes them, which read
  // back to the same float (the page's C++ library has no floating-point
  // to_chars, and the page writes the same bytes as the desktop).
  ObjText& operator<<(float value) {
    // The longest text this format gives a finite float is like -1.17549435e-38, 15 characters, so
    // 32 leave room and the returned length is what was really written.
    std::array<char, 32> digits{};
    const int length =
        std::snprintf(digits.data(), digits.size(), "%.9g", static_cast<double>(value));
    text_.append(digits.data(), static_cast<std::size_t>(length));
    return *this;
  }
  // Each integer type used here has its own exact overload; without one, a call would be ambiguous
  // between the conversions to char, float and the other integers.
  ObjText& operator<<(std::size_t value) { return number(value); }
  ObjText& operator<<(unsigned value) { return number(value); }
  ObjText& operator<<(int value) { return number(value); }

 private:
  template <typename Number>
  ObjText& number(Number value) {
    std::array<char, 32> digits{};
    // to_chars writes no terminating zero, so the length comes from the end pointer; a 64-bit
    // number takes at most 20 characters.
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
    text_.append(digits.data(), static_cast<std::size_t>(end - digits.data()));
    return *this;
  }
  // Not owned: the string must outlive this object.
  std::string& text_;
};

// One mesh of a node with the node's transform (to the root).
struct PlacedMesh {
  // Borrowed from the scene. A mesh held by several nodes is listed once for each, with that
  // node's transform.
  const aiMesh* mesh;
  aiMatrix4x4 transform;
};

// Depth first: a node's own meshes come before those of its children, and the transform built here
// is handed down as their parent. In the product the node's own transformation stands on the
// right, so it acts on a vertex first and the parent's after it.
void collectMeshes(const aiScene& scene, const aiNode& node, const aiMatrix4x4& parent,
                   std::vector<PlacedMesh>& placed) {
  const aiMatrix4x4 transform = parent * node.mTransformation;
  for (unsigned k = 0; k < node.mNumMeshes; ++k) {
    // Indices outside the scene and null meshes are dropped here, so the later walks use the mesh
    // pointer without a test.
    if (node.mMeshes[k] < scene.mNumMeshes && scene.mMeshes[node.mMeshes[k]] != nullptr) {
      placed.push_back({scene.mMeshes[node.mMeshes[k]], transform});
    }
  }
  for (unsigned k = 0; k < node.mNumChildren; ++k) {
    if (node.mChildren[k] != nullptr) collectMeshes(scene, *node.mChildren[k], transform, placed);
  }
}

// The material's name, or "$Material_N" when it has none (as Assimp names it).
std::string materialName(const aiScene& scene, unsigned index) {
  // Both newmtl and usemtl take their name from here, which keeps the two files in agreement.
  if (index >= scene.mNumMaterials || scene.mMaterials[index] == nullptr) return "";
  aiString name;
  if (scene.mMaterials[index]->Get(AI_MATKEY_NAME, name) == AI_SUCCESS) {
    return std::string(name.data, name.length);
  }
  std::string numbered = "$Material_";
  numbered.append(std::to_string(index));
  return numbered;
}

void writeMaterials(const aiScene& scene, ObjText& out) {
  for (unsigned k = 0; k < scene.mNumMaterials; ++k) {
    const aiMaterial* material = scene.mMaterials[k];
    if (material == nullptr) continue;
    out << "newmtl " << materialName(scene, k) << '\n';
    // Each AI_MATKEY macro expands to three values, a key, a type and an index, which fill the
    // last three fields of a row.
    const struct {
      std::string_view key;
      const char* name;
      unsigned type;
      unsigned index;
    } colours[] = {{"Kd ", AI_MATKEY_COLOR_DIFFUSE},
                   {"Ka ", AI_MATKEY_COLOR_AMBIENT},
                   {"Ks ", AI_MATKEY_COLOR_SPECULAR},
                   {"Ke ", AI_MATKEY_COLOR_EMISSIVE},
                   {"Tf ", AI_MATKEY_COLOR_TRANSPARENT}};
    for (const auto& colour : colours) {
      aiColor4D c;
      // A colour the material does not have gets no line, rather than a made-up value.
      if (material->Get(colour.name, colour.type, colour.index, c) == AI_SUCCESS) {
        out << colour.key << c.r << ' ' << c.g << ' ' << c.b << '\n';
      }
    }
    float value = 0.0F;
    if (material->Get(AI_MATKEY_OPACITY, value) == AI_SUCCESS) out << "d " << value << '\n';
    if (material->Get(AI_MATKEY_REFRACTI, value) == AI_SUCCESS) out << "Ni " << value << '\n';
    int illumination = 1;
    // Highlights are switched on only by a shininess other than zero: 32 gives "Ns 32" and "illum
    // 2", while 0 or none gives no Ns line and "illum 1".
    if (material->Get(AI_MATKEY_SHININESS, value) == AI_SUCCESS && value != 0.0F) {
      out << "Ns " << value << '\n';
      illumination = 2;
    }
    out << "illum " << illumination << '\n';
    const struct {
      std::string_view key;
      aiTextureType type;
    } maps[] = {{"map_Kd ", aiTextureType_DIFFUSE},
                {"map_Ka ", aiTextureType_AMBIENT},
                {"map_Ks ", aiTextureType_SPECULAR},
                {"map_Ns ", aiTextureType_SHININESS},
                {"map_d ", aiTextureType_OPACITY}};
    for (const auto& map : maps) {
      aiString path;
      // Only the first texture of each type, slot 0, is written.
      if (material->Get(AI_MATKEY_TEXTURE(map.type, 0), path) == AI_SUCCESS) {
        out << map.key << std::string_view(path.data, path.length) << '\n';
      }
    }
    aiString bump;
    // A height map wins: the normal map is asked for only when there is none.
    if (material->Get(AI_MATKEY_TEXTURE_HEIGHT(0), bump) == AI_SUCCESS ||
        material->Get(AI_MATKEY_TEXTURE_NORMALS(0), bump) == AI_SUCCESS) {
      // Readers differ on the key: both are written.
      out << "bump " << std::string_view(bump.data, bump.length) << '\n';
      out << "map_bump " << std::string_view(bump.data, bump.length) << '\n';
    }
    out << '\n';
  }
}

}  // namespace

ObjFiles writeObjFiles(const aiScene& scene, const std::string& path) {
  ObjFiles files;
  const std::size_t dot = path.find_last_of('.');
  const std::size_t slash = path.find_last_of('/');
  // A dot counts only after the last slash: "out/part.obj" becomes "out/part.mtl", but "a.b/part"
  // has no extension and becomes "a.b/part.mtl".
  const bool extension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  files.materialName.assign(path, 0, extension ? dot : path.size());
  files.materialName.append(".mtl");
  // The OBJ names its library without the directory, so the pair can be moved together.
  const std::string libraryName =
      files.materialName.substr(slash == std::string::npos ? 0 : slash + 1);

  std::vector<PlacedMesh> placed;
  // The default matrix is the identity, the right start for the root; a scene without a root gives
  // an empty list.
  if (scene.mRootNode != nullptr) collectMeshes(scene, *scene.mRootNode, aiMatrix4x4(), placed);
  std::size_t positions = 0;
  std::size_t texCoords = 0;
  std::size_t normals = 0;
  std::size_t faces = 0;
  bool colours = false;
  for (const PlacedMesh& p : placed) {
    positions += p.mesh->mNumVertices;
    if (p.mesh->mTextureCoords[0] != nullptr) texCoords += p.mesh->mNumVertices;
    if (p.mesh->mNormals != nullptr) normals += p.mesh->mNumVertices;
    // One coloured mesh is enough to put colours on every position line of the file; the vertices
    // of meshes without them get 0 0 0.
    colours = colours || p.mesh->mColors[0] != nullptr;
    faces += p.mesh->mNumFaces;
  }

  std::string& text = files.objText;
  // Some 40 characters a number line and 30 a face: one allocation for most meshes.
  text.reserve(40 * (positions + texCoords + normals) + 30 * faces + 4096);
  ObjText out(text);
  out << "# File produced by the VELM FFD Modeler\n\nmtllib " << libraryName << "\n\n";
  out << "# " << positions << (colours ? " vertex positions and colors\n" : " vertex positions\n");
  for (const PlacedMesh& p : placed) {
    for (unsigned v = 0; v < p.mesh->mNumVertices; ++v) {
      const aiVector3D at = p.transform * p.mesh->mVertices[v];
      out << "v " << at.x << ' ' << at.y << ' ' << at.z;
      if (colours) {
        const aiColor4D c =
            p.mesh->mColors[0] != nullptr ? p.mesh->mColors[0][v] : aiColor4D(0, 0, 0, 0);
        out << ' ' << c.r << ' ' << c.g << ' ' << c.b;
      }
      out << '\n';
    }
  }
  out << "\n# " << texCoords << " UV coordinates\n";
  for (const PlacedMesh& p : placed) {
    if (p.mesh->mTextureCoords[0] == nullptr) continue;
    for (unsigned v = 0; v < p.mesh->mNumVertices; ++v) {
      const aiVector3D& uv = p.mesh->mTextureCoords[0][v];
      out << "vt " << uv.x << ' ' << uv.y << ' ' << uv.z << '\n';
    }
  }
  out << "\n# " << normals << " vertex normals\n";
  for (const PlacedMesh& p : placed) {
    if (p.mesh->mNormals == nullptr) continue;
    // The 3x3 part leaves out the translation, which must not act on a direction.
    const aiMatrix3x3 turn(p.transform);
    for (unsigned v = 0; v < p.mesh->mNumVertices; ++v) {
      const aiVector3D n = turn * p.mesh->mNormals[v];
      out << "vn " << n.x << ' ' << n.y << ' ' << n.z << '\n';
    }
  }
  out << '\n';

  // Indices from 1, each kind counted over the meshes that have it.
  std::size_t firstPosition = 1;
  std::size_t firstTexCoord = 1;
  std::size_t firstNormal = 1;
  for (const PlacedMesh& p : placed) {
    const aiMesh& mesh = *p.mesh;
    const std::string name(mesh.mName.data, mesh.mName.length);
    out << "# Mesh '" << name << "' with " << mesh.mNumFaces << " faces\n";
    if (!name.empty()) out << "g " << name << '\n';
    out << "usemtl " << materialName(scene, mesh.mMaterialIndex) << '\n';
    const bool hasTexCoords = mesh.mTextureCoords[0] != nullptr;
    const bool hasNormals = mesh.mNormals != nullptr;
    for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
      const aiFace& face = mesh.mFaces[f];
      // The number of corners picks the element: one is a point, two a line, anything else a face.
      const char kind = face.mNumIndices == 1 ? 'p' : face.mNumIndices == 2 ? 'l' : 'f';
      out << kind << ' ';
      for (unsigned c = 0; c < face.mNumIndices; ++c) {
        const std::size_t index = face.mIndices[c];
        out << ' ' << firstPosition + index;
        if (kind == 'p') continue;
        // With position 5, texture coordinate 2 and normal 1, a face corner reads 5/2/1, or 5//1
        // without texture coordinates, where the empty place keeps the normal third. A line's
        // corner reads 5/2 or just 5 and never has a normal; a point has its position only.
        if (hasTexCoords || kind == 'f') out << '/';
        if (hasTexCoords) out << firstTexCoord + index;
        if (kind == 'f' && hasNormals) out << '/' << firstNormal + index;
      }
      out << '\n';
    }
    out << '\n';
    // Face indices count from 0 within their mesh, so each counter moves on by the lines this mesh
    // put in its list. After a mesh of 4 vertices without normals, a triangle 0 1 2 of a next mesh
    // with normals only reads 5//1 6//2 7//3.
    firstPosition += mesh.mNumVertices;
    if (hasTexCoords) firstTexCoord += mesh.mNumVertices;
    if (hasNormals) firstNormal += mesh.mNumVertices;
  }

  ObjText library(files.materialText);
  library << "# File produced by the VELM FFD Modeler\n\n";
  writeMaterials(scene, library);
  return files;
}
