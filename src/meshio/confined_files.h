// The files an import may read, as the Assimp file system of the importer
// child: the model file itself and, of the files the model names (an OBJ's
// material library, a glTF's buffers, ...), only regular files reached by a
// relative name that lands inside the model's folder or the working folder
// the import was started from (a model beside a textures/ folder finds its
// files). Every other name is refused and the refusal kept for the message:
// an absolute path, a path out of those folders (by ".." or through a link),
// a device, a FIFO, a socket, a folder. Nothing is ever written.
#pragma once

#include <assimp/IOStream.hpp>
#include <assimp/IOSystem.hpp>
#include <filesystem>
#include <string>
#include <vector>

class ConfinedFiles final : public Assimp::IOSystem {
 public:
  // `modelPath`: the model as it is handed to the importer (a path absolute
  // or relative to the working folder). The folders are the model's and the
  // working folder, with every link resolved; the root folder "/" is never
  // one of them (a program started in "/" would otherwise reach every file).
  explicit ConfinedFiles(std::string modelPath);

  bool Exists(const char* path) const override;
  char getOsSeparator() const override { return '/'; }
  Assimp::IOStream* Open(const char* path, const char* mode) override;
  void Close(Assimp::IOStream* stream) override;

  // The first refusal, as "NAME is an absolute path", "NAME is outside the
  // model's folder" or "NAME is not a regular file" (NAME as the model names
  // it), or "" when nothing was refused.
  const std::string& refusal() const { return refusal_; }

 private:
  // The open descriptor of `path` when it may be read, else -1 (and, for a
  // file that is there but may not be read, the refusal noted).
  int openAllowed(const std::string& path) const;
  void refuse(const std::string& name, const char* why) const;
  // `path` (as the importer asks for it) as the model names it.
  std::string nameInModel(const std::string& path) const;

  std::string modelPath_;
  std::string modelFolder_;  // as given, with its final slash ("" for a bare name)
  std::vector<std::filesystem::path> folders_;
  mutable std::string refusal_;
};
