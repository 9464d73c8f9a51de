#include "meshio/assimp_writing.h"

#include <assimp/material.h>
#include <assimp/scene.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <assimp/Exporter.hpp>
#include <assimp/IOStream.hpp>
#include <assimp/IOSystem.hpp>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <new>

#include "meshio/export_names.h"
#include "meshio/model_names.h"
#include "meshio/obj_writing.h"

namespace {

// ---- The files the exporter writes, kept in memory ----

using FileBytes = std::map<std::string, std::string>;

class MemoryStream final : public Assimp::IOStream {
 public:
  explicit MemoryStream(std::string& bytes) : bytes_(bytes) {}
  size_t Read(void*, size_t, size_t) override { return 0; }
  size_t Write(const void* buffer, size_t size, size_t count) override {
    const std::size_t length = size * count;
    if (position_ + length > bytes_.size()) bytes_.resize(position_ + length);
    std::memcpy(bytes_.data() + position_, buffer, length);
    position_ += length;
    return count;
  }
  aiReturn Seek(size_t offset, aiOrigin origin) override {
    std::size_t base = 0;
    if (origin == aiOrigin_CUR) base = position_;
    if (origin == aiOrigin_END) base = bytes_.size();
    // A seek past the end (the GLB writer skips its header first) fills with zeros.
    if (base + offset > bytes_.size()) bytes_.resize(base + offset);
    position_ = base + offset;
    return aiReturn_SUCCESS;
  }
  size_t Tell() const override { return position_; }
  size_t FileSize() const override { return bytes_.size(); }
  void Flush() override {}

 private:
  std::string& bytes_;
  std::size_t position_ = 0;
};

class MemoryFiles final : public Assimp::IOSystem {
 public:
  explicit MemoryFiles(FileBytes& files) : files_(files) {}
  bool Exists(const char* path) const override { return files_.count(path) != 0; }
  char getOsSeparator() const override { return '/'; }
  Assimp::IOStream* Open(const char* path, const char* mode) override {
    if (std::strchr(mode, 'w') == nullptr) return nullptr;  // the exporter reads nothing
    std::string& bytes = files_[path];
    bytes.clear();
    return new MemoryStream(bytes);
  }
  void Close(Assimp::IOStream* stream) override { delete stream; }

 private:
  FileBytes& files_;
};

// ---- The scene ----

aiVector3D normalOf(const Point3& a, const Point3& b, const Point3& c) {
  const double ux = static_cast<double>(b.x) - a.x;
  const double uy = static_cast<double>(b.y) - a.y;
  const double uz = static_cast<double>(b.z) - a.z;
  const double vx = static_cast<double>(c.x) - a.x;
  const double vy = static_cast<double>(c.y) - a.y;
  const double vz = static_cast<double>(c.z) - a.z;
  return aiVector3D(static_cast<float>(uy * vz - uz * vy), static_cast<float>(uz * vx - ux * vz),
                    static_cast<float>(ux * vy - uy * vx));
}

// One vertex normal a vertex: the sum of its triangles' area-weighted face
// normals, of length 1 ((0, 0, 1) where they cancel).
std::vector<aiVector3D> vertexNormals(const std::vector<Point3>& positions,
                                      const std::vector<std::uint32_t>& triangles) {
  std::vector<double> sums(positions.size() * 3, 0.0);
  for (std::size_t t = 0; t + 2 < triangles.size(); t += 3) {
    const aiVector3D n =
        normalOf(positions[triangles[t]], positions[triangles[t + 1]], positions[triangles[t + 2]]);
    for (std::size_t c = 0; c < 3; ++c) {
      const std::size_t v = triangles[t + c];
      sums[3 * v] += n.x;
      sums[3 * v + 1] += n.y;
      sums[3 * v + 2] += n.z;
    }
  }
  std::vector<aiVector3D> normals(positions.size(), aiVector3D(0.0F, 0.0F, 1.0F));
  for (std::size_t v = 0; v < positions.size(); ++v) {
    const double length = std::sqrt(sums[3 * v] * sums[3 * v] + sums[3 * v + 1] * sums[3 * v + 1] +
                                    sums[3 * v + 2] * sums[3 * v + 2]);
    if (length > 0.0 && std::isfinite(length)) {
      normals[v] = aiVector3D(static_cast<float>(sums[3 * v] / length),
                              static_cast<float>(sums[3 * v + 1] / length),
                              static_cast<float>(sums[3 * v + 2] / length));
    }
  }
  return normals;
}

std::unique_ptr<aiMaterial> materialOf(const SceneMaterial& source, bool withTexture) {
  auto material = std::make_unique<aiMaterial>();
  const aiString name(source.name.empty() ? std::string("material") : source.name);
  material->AddProperty(&name, AI_MATKEY_NAME);
  const aiColor3D diffuse(source.diffuseRed, source.diffuseGreen, source.diffuseBlue);
  material->AddProperty(&diffuse, 1, AI_MATKEY_COLOR_DIFFUSE);
  if (withTexture && !source.diffuseTexture.empty()) {
    const aiString texture(source.diffuseTexture);
    material->AddProperty(&texture, AI_MATKEY_TEXTURE_DIFFUSE(0));
  }
  return material;
}

std::unique_ptr<aiMesh> meshOf(const SceneMesh& part, const std::vector<Point3>& positions,
                               const std::vector<aiVector3D>& normals,
                               const std::vector<std::uint32_t>& triangles) {
  auto mesh = std::make_unique<aiMesh>();
  mesh->mName = aiString(part.name);
  mesh->mPrimitiveTypes = aiPrimitiveType_TRIANGLE;
  mesh->mMaterialIndex = part.materialIndex;
  mesh->mNumVertices = part.vertexCount;
  mesh->mVertices = new aiVector3D[part.vertexCount];
  mesh->mNormals = new aiVector3D[part.vertexCount];
  for (std::uint32_t v = 0; v < part.vertexCount; ++v) {
    const Point3& p = positions[part.firstVertex + v];
    mesh->mVertices[v] = aiVector3D(p.x, p.y, p.z);
    mesh->mNormals[v] = normals[part.firstVertex + v];
  }
  if (!part.texCoords.empty()) {
    mesh->mNumUVComponents[0] = 2;
    mesh->mTextureCoords[0] = new aiVector3D[part.vertexCount];
    for (std::uint32_t v = 0; v < part.vertexCount; ++v) {
      mesh->mTextureCoords[0][v] = aiVector3D(part.texCoords[v].u, part.texCoords[v].v, 0.0F);
    }
  }
  mesh->mNumFaces = part.triangleCount;
  mesh->mFaces = new aiFace[part.triangleCount];
  for (std::uint32_t t = 0; t < part.triangleCount; ++t) {
    aiFace& face = mesh->mFaces[t];
    face.mNumIndices = 3;
    face.mIndices = new unsigned[3];
    for (std::size_t c = 0; c < 3; ++c) {
      face.mIndices[c] =
          triangles[3 * (std::size_t{part.firstTriangle} + t) + c] - part.firstVertex;
    }
  }
  return mesh;
}

// The mesh as a triangle soup, each corner with its triangle's normal: the
// form of a format whose normals are face normals (STL), which would
// otherwise get the mean of the corners' vertex normals.
std::unique_ptr<aiMesh> soupOf(const SceneMesh& part, const std::vector<Point3>& positions,
                               const std::vector<std::uint32_t>& triangles) {
  auto mesh = std::make_unique<aiMesh>();
  mesh->mName = aiString(part.name);
  mesh->mPrimitiveTypes = aiPrimitiveType_TRIANGLE;
  mesh->mMaterialIndex = part.materialIndex;
  const std::size_t corners = std::size_t{3} * part.triangleCount;
  mesh->mNumVertices = static_cast<unsigned>(corners);
  mesh->mVertices = new aiVector3D[corners];
  mesh->mNormals = new aiVector3D[corners];
  mesh->mNumFaces = part.triangleCount;
  mesh->mFaces = new aiFace[part.triangleCount];
  for (std::uint32_t t = 0; t < part.triangleCount; ++t) {
    const std::size_t first = 3 * (std::size_t{part.firstTriangle} + t);
    const Point3 corner[3] = {positions[triangles[first]], positions[triangles[first + 1]],
                              positions[triangles[first + 2]]};
    aiVector3D normal = normalOf(corner[0], corner[1], corner[2]);
    const float length = normal.Length();
    normal = length > 0.0F && std::isfinite(length) ? normal / length : aiVector3D(0, 0, 1);
    aiFace& face = mesh->mFaces[t];
    face.mNumIndices = 3;
    face.mIndices = new unsigned[3];
    for (std::size_t c = 0; c < 3; ++c) {
      const std::size_t v = 3 * std::size_t{t} + c;
      mesh->mVertices[v] = aiVector3D(corner[c].x, corner[c].y, corner[c].z);
      mesh->mNormals[v] = normal;
      face.mIndices[c] = static_cast<unsigned>(v);
    }
  }
  return mesh;
}

// The scene to export (model coordinates); `faceNormals` for a format whose
// normals belong to the triangles.
std::unique_ptr<aiScene> assimpScene(const ModelScene& scene, const std::vector<Point3>& positions,
                                     const std::vector<std::uint32_t>& triangles, bool faceNormals,
                                     bool withTextures) {
  const std::vector<aiVector3D> normals =
      faceNormals ? std::vector<aiVector3D>() : vertexNormals(positions, triangles);
  auto result = std::make_unique<aiScene>();
  result->mRootNode = new aiNode("root");
  result->mNumMaterials = static_cast<unsigned>(scene.materials.size());
  result->mMaterials = new aiMaterial*[scene.materials.size()];
  for (std::size_t k = 0; k < scene.materials.size(); ++k) {
    result->mMaterials[k] = materialOf(scene.materials[k], withTextures).release();
  }
  // One node a mesh, named as the mesh: glTF names its meshes after their
  // nodes (all meshes of one node would become one glTF mesh).
  result->mNumMeshes = static_cast<unsigned>(scene.meshes.size());
  result->mMeshes = new aiMesh*[scene.meshes.size()];
  aiNode* root = result->mRootNode;
  root->mNumChildren = result->mNumMeshes;
  root->mChildren = new aiNode*[scene.meshes.size()];
  for (std::size_t k = 0; k < scene.meshes.size(); ++k) {
    result->mMeshes[k] = faceNormals
                             ? soupOf(scene.meshes[k], positions, triangles).release()
                             : meshOf(scene.meshes[k], positions, normals, triangles).release();
    auto* node = new aiNode(scene.meshes[k].name);
    node->mParent = root;
    node->mNumMeshes = 1;
    node->mMeshes = new unsigned[1]{static_cast<unsigned>(k)};
    root->mChildren[k] = node;
  }
  return result;
}

// A file in memory that an exporter writing straight to the disk, past the
// IO system (the 3MF exporter's zip writer), writes through its
// /proc/self/fd name: nothing of the save ever reaches the disk from the child.
// In the page's worker every file is in memory already: a file of the
// worker's own, removed when done.
class MemoryFile {
 public:
#ifdef __EMSCRIPTEN__
  MemoryFile() : fd_(::open(workerPath, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)) {}
  ~MemoryFile() {
    if (fd_ >= 0) ::close(fd_);
    ::unlink(workerPath);
  }
  std::string path() const { return workerPath; }
#else
  MemoryFile() : fd_(::memfd_create("ffd-export", MFD_CLOEXEC)) {}
  ~MemoryFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  std::string path() const { return "/proc/self/fd/" + std::to_string(fd_); }
#endif
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;
  bool open() const { return fd_ >= 0; }
  bool read(std::string& bytes) const {
    char piece[1 << 16];
    for (off_t at = 0;;) {
      const ssize_t count = ::pread(fd_, piece, sizeof(piece), at);
      if (count < 0 && errno == EINTR) continue;
      if (count < 0) return false;
      if (count == 0) return true;
      bytes.append(piece, static_cast<std::size_t>(count));
      at += count;
    }
  }

 private:
#ifdef __EMSCRIPTEN__
  static constexpr const char* workerPath = "/tmp/.ffd-export-memory";
#endif
  int fd_;
};

// Assimp's 3DS importer turns the file's z-up axes into y-up, (x, y, z) to
// (x, z, -y), and its exporter does not turn them back: the positions go out
// turned the other way, (x, y, z) to (x, -z, y), which is exact.
std::vector<Point3> turnedFor3ds(const std::vector<Point3>& positions) {
  std::vector<Point3> turned;
  turned.reserve(positions.size());
  for (const Point3& p : positions) turned.push_back({p.x, -p.z, p.y});
  return turned;
}

}  // namespace

std::string exportWithAssimp(const std::string& path, const FullMesh& modelMesh,
                             const ModelScene& scene) {
  const std::string_view format = assimpExporterFor(path);
  if (format.empty()) return encodeFailure("no exporter for this name");
  const bool faceNormals = format == "stlb";
  // The X3D importer reads no texture its exporter writes (it takes the url
  // for numbers), so an X3D file with one would not load again.
  const bool withTextures = format != "x3d";
  const bool straightToDisk = format == "3mf";
  const std::vector<Point3> turned =
      format == "3ds" ? turnedFor3ds(modelMesh.positions) : std::vector<Point3>();
  const std::vector<Point3>& positions = format == "3ds" ? turned : modelMesh.positions;
  FileBytes files;
  {
    // The scene (and the exporter's copy of it) are gone before the files are handed over.
    std::unique_ptr<aiScene> exported =
        assimpScene(scene, positions, modelMesh.triangles, faceNormals, withTextures);
    makeExportNamesSafe(*exported, format, path);
    if (format == "obj") {
      // Our own writer: Assimp's takes four times as long (a map lookup for
      // every corner's position, normal and texture coordinate, and the
      // stream's number formatting).
      ObjFiles obj = writeObjFiles(*exported, path);
      files[path] = std::move(obj.objText);
      files[obj.materialName] = std::move(obj.materialText);
      exported.reset();
      std::vector<TransferFile> made;
      for (auto& [name, bytes] : files) made.push_back({name, std::move(bytes)});
      return encodeFiles(made);
    }
    Assimp::Exporter exporter;
    exporter.SetIOHandler(new MemoryFiles(files));  // the exporter owns it
    const MemoryFile memory;
    if (straightToDisk && !memory.open()) return encodeFailure("no memory file");
    const std::string written = straightToDisk ? memory.path() : path;
    if (exporter.Export(exported.get(), std::string(format).c_str(), written) != AI_SUCCESS) {
      return encodeFailure(exporter.GetErrorString());
    }
    if (straightToDisk) {
      files.clear();
      if (!memory.read(files[path])) return encodeFailure("the file cannot be read back");
    }
    if (files.count(path) == 0) return encodeFailure(exporter.GetErrorString());
  }
  std::vector<TransferFile> made;
  for (auto& [name, bytes] : files) made.push_back({name, std::move(bytes)});
  files.clear();
  return encodeFiles(made);
}
