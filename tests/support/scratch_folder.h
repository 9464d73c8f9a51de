// Test support shared by the file and session tests: a fresh temporary folder
// that is the current folder while it lives, and whole-file reads and writes.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

inline void writeBytes(const std::filesystem::path& path, const std::string& bytes) {
  // The temporary stream closes at the end of the statement, so the bytes are written out before a
  // caller reads the file; old content is replaced.
  std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string readBytes(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  // A missing or empty file inserts no characters, so both give "".
  text << file.rdbuf();
  return text.str();
}

// The current folder belongs to the whole process, so nested instances must end in reverse order
// of creation.
class ScratchFolder {
 public:
  ScratchFolder() {
    static int counter = 0;
    // The process id separates test processes running at once, the counter the folders of one
    // process: process 42 makes ffd-test-42-1, then ffd-test-42-2.
    path_ = std::filesystem::temp_directory_path() /
            ("ffd-test-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
    std::filesystem::create_directories(path_);
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(path_);
  }
  ~ScratchFolder() {
    std::filesystem::current_path(previous_);
    std::error_code ignored;
    // A test may have taken away the folder's permissions; without the owner's, remove_all could
    // not list or empty it.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  // A copy's destructor would remove the folder while the original still uses it.
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  void write(const std::string& name, const std::string& bytes) const {
    writeBytes(path_ / name, bytes);
  }
  std::string read(const std::string& name) const { return readBytes(path_ / name); }
  bool exists(const std::string& name) const { return std::filesystem::exists(path_ / name); }
  // Names of everything in the folder, sorted, one a line.
  std::string listing() const {
    std::vector<std::string> sorted;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) {
      sorted.push_back(entry.path().filename().string());
    }
    // Directory iteration has no specified order.
    std::sort(sorted.begin(), sorted.end());
    std::string names;
    for (const auto& name : sorted) names += name + "\n";
    return names;
  }

 private:
  std::filesystem::path path_;
  std::filesystem::path previous_;
};
