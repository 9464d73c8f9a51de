/*
 * Gives Assimp a file system that only reads, checking a path before it is opened and the opened
 * file afterwards. Open hands the path to openAllowed, which takes the model's own path as given
 * and tests another one, its links resolved, against the folders gathered by the constructor. Open
 * then turns down what is not a regular file and wraps the rest in a ReadStream. Exists takes the
 * same route, so a mere probe can also record the refusal that is kept for the message.
 */
#include "meshio/confined_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <system_error>

#include "meshio/model_names.h"

namespace {

// A file opened for reading, buffered; writes fail.
class ReadStream final : public Assimp::IOStream {
 public:
  ReadStream(std::FILE* file, std::size_t size) : file_(file), size_(size) {}
  ~ReadStream() override { std::fclose(file_); }
  // The stream owns `file_`; a copy would close it a second time.
  ReadStream(const ReadStream&) = delete;
  ReadStream& operator=(const ReadStream&) = delete;

  size_t Read(void* buffer, size_t size, size_t count) override {
    return std::fread(buffer, size, count, file_);
  }
  size_t Write(const void*, size_t, size_t) override { return 0; }
  aiReturn Seek(size_t offset, aiOrigin origin) override {
    const int whence = origin == aiOrigin_SET   ? SEEK_SET
                       : origin == aiOrigin_CUR ? SEEK_CUR
                                                : SEEK_END;
    // The cast turns an offset that wrapped around, such as size_t(-4) for a seek back from the
    // end, into -4 again.
    return std::fseek(file_, static_cast<long>(offset), whence) == 0 ? aiReturn_SUCCESS
                                                                     : aiReturn_FAILURE;
  }
  size_t Tell() const override {
    const long at = std::ftell(file_);
    return at < 0 ? 0 : static_cast<size_t>(at);
  }
  size_t FileSize() const override { return size_; }
  void Flush() override {}

 private:
  std::FILE* file_;
  std::size_t size_;
};

// True when `path` is `folder` or lies under it (both without links, absolute).
bool isInside(const std::filesystem::path& path, const std::filesystem::path& folder) {
  // Compared part by part, not as text: /data/model2 is not inside /data/model.
  auto p = path.begin();
  for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
    if (f->empty()) continue;  // the empty last part of a folder ending in a slash
    if (p == path.end() || *p != *f) return false;
  }
  return true;
}

}  // namespace

// folderOf reads the member, not the moved-from parameter, so modelPath_ must stay declared before
// modelFolder_.
ConfinedFiles::ConfinedFiles(std::string modelPath)
    : modelPath_(std::move(modelPath)), modelFolder_(folderOf(modelPath_)) {
  std::error_code error;
  for (const std::filesystem::path& folder :
       {std::filesystem::path(modelFolder_.empty() ? "." : modelFolder_),
        std::filesystem::current_path(error)}) {
    const std::filesystem::path resolved = std::filesystem::canonical(folder, error);
    // A folder that cannot be resolved is left out, which narrows what may be read.
    if (!error && resolved != resolved.root_path()) folders_.push_back(resolved);
  }
}

void ConfinedFiles::refuse(const std::string& name, const char* why) const {
  if (refusal_.empty()) refusal_ = name + " " + why;
}

std::string ConfinedFiles::nameInModel(const std::string& path) const {
  // Assimp puts the model's folder before the name the model gives.
  return !modelFolder_.empty() && path.starts_with(modelFolder_) ? path.substr(modelFolder_.size())
                                                                 : path;
}

int ConfinedFiles::openAllowed(const std::string& path) const {
  constexpr int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  if (path == modelPath_) return ::open(path.c_str(), flags);
  const std::string name = nameInModel(path);
  if (name.empty()) return -1;
  // Tested after the model's folder is taken off: for /m/a.obj, the path /m/b.mtl gives "b.mtl"
  // and goes on, while /m//etc/x gives "/etc/x" and is refused.
  if (name.front() == '/') {
    refuse(name, "is an absolute path");
    return -1;
  }
  std::error_code error;
  const std::filesystem::path resolved = std::filesystem::canonical(path, error);
  if (error) return -1;  // not there (or a loop of links): the importer's own message follows
  bool inside = false;
  for (const std::filesystem::path& folder : folders_)
    inside = inside || isInside(resolved, folder);
  if (!inside) {
    refuse(name, "is outside the model's folder");
    return -1;
  }
  // Opens the resolved path, the one that was tested; O_NOFOLLOW makes the open fail if its last
  // part has since become a link.
  return ::open(resolved.c_str(), flags | O_NOFOLLOW);
}

bool ConfinedFiles::Exists(const char* path) const {
  Assimp::IOStream* stream = const_cast<ConfinedFiles*>(this)->Open(path, "rb");
  delete stream;
  return stream != nullptr;
}

Assimp::IOStream* ConfinedFiles::Open(const char* path, const char* mode) {
  if (path == nullptr || mode == nullptr || std::strpbrk(mode, "wa+") != nullptr) return nullptr;
  const int fd = openAllowed(path);
  if (fd < 0) return nullptr;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    if (path != modelPath_) refuse(nameInModel(path), "is not a regular file");
    return nullptr;
  }
  // A regular file never blocks; the flag only kept the open from waiting on a FIFO.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  // Once fdopen succeeds the stream owns `fd`; on failure it must still be closed here.
  std::FILE* file = ::fdopen(fd, "rb");
  if (file == nullptr) {
    ::close(fd);
    return nullptr;
  }
  return new ReadStream(file, static_cast<std::size_t>(info.st_size));
}

void ConfinedFiles::Close(Assimp::IOStream* stream) { delete stream; }
