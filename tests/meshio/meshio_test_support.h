// Test support for the RAW file tests: the shared scratch folder, and a file
// layer that passes every call to the system except the ones told to fail.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "meshio/model_scene.h"
#include "meshio/text_file.h"
#include "support/scratch_folder.h"

// The system's file calls, except that writes fail with `writeError` once
// `writeBudget` bytes have been written (the last write that fits partly is
// cut short, as on a filling disk), reads likewise with `readError` once
// `readBudget` bytes have been read, the sync, close and rename fail with
// their error when it is set (0: no fault), or only the rename numbered
// `failingRename` (0 the first; -1: none), and `namedTemporaries` makes the
// system one without unnamed files (every temporary file has a name).
class FaultyFileCalls final : public FileCalls {
 public:
  long writeBudget = -1;  // bytes that may still be written; -1 for no limit
  int writeError = ENOSPC;
  long readBudget = -1;  // bytes that may still be read; -1 for no limit
  int readError = EIO;
  int syncError = 0;
  int closeError = 0;
  int renameError = 0;
  int failingRename = -1;
  bool namedTemporaries = false;
  int writeCalls = 0;
  int renameCalls = 0;

  int openFile(const std::string& path, int flags, unsigned mode) override {
    return system_.openFile(path, flags, mode);
  }
  long readFile(int fd, char* buffer, std::size_t size) override {
    if (readBudget < 0) return system_.readFile(fd, buffer, size);
    if (readBudget == 0) return -readError;
    const long count =
        system_.readFile(fd, buffer, std::min(size, static_cast<std::size_t>(readBudget)));
    if (count > 0) readBudget -= count;
    return count;
  }
  long writeFile(int fd, const char* data, std::size_t size) override {
    ++writeCalls;
    if (writeBudget < 0) return system_.writeFile(fd, data, size);
    if (writeBudget == 0) return -writeError;
    const std::size_t part = std::min(size, static_cast<std::size_t>(writeBudget));
    const long written = system_.writeFile(fd, data, part);
    if (written > 0) writeBudget -= written;
    return written;
  }
  int syncFile(int fd) override { return syncError != 0 ? -syncError : system_.syncFile(fd); }
  int closeFile(int fd) override {
    const int closed = system_.closeFile(fd);
    return closeError != 0 ? -closeError : closed;
  }
  int renameFile(const std::string& from, const std::string& to) override {
    const int number = renameCalls++;
    if (number == failingRename) return -EACCES;
    return renameError != 0 ? -renameError : system_.renameFile(from, to);
  }
  int removeFile(const std::string& path) override { return system_.removeFile(path); }
  int pathInfo(const std::string& path, FileInfo& info) override {
    return system_.pathInfo(path, info);
  }
  int linkInfo(const std::string& path, FileInfo& info) override {
    return system_.linkInfo(path, info);
  }
  int fileInfo(int fd, FileInfo& info) override { return system_.fileInfo(fd, info); }
  int changeMode(int fd, unsigned mode) override { return system_.changeMode(fd, mode); }
  std::string linkTarget(const std::string& path) override { return system_.linkTarget(path); }
  int processId() override { return system_.processId(); }
  int openTemporary(const std::string& folder, unsigned mode) override {
    return namedTemporaries ? -EOPNOTSUPP : system_.openTemporary(folder, mode);
  }
  int nameTemporary(int fd, const std::string& path) override {
    return system_.nameTemporary(fd, path);
  }
  int linkFile(const std::string& from, const std::string& to) override {
    return system_.linkFile(from, to);
  }
  int listFolder(const std::string& folder, std::vector<std::string>& names) override {
    return system_.listFolder(folder, names);
  }
  bool processRuns(int processId) override { return system_.processRuns(processId); }

 private:
  SystemFileCalls system_;
};

// The file a texture path of a loaded model names: the path from the
// model's folder, made plain (a save rewrites relative paths for its folder).
inline std::string textureFile(const ModelScene& scene, const std::string& texture) {
  return (std::filesystem::path(scene.sourceFolder) / texture).lexically_normal().string();
}
