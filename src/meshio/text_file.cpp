#include "meshio/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <filesystem>

namespace {

constexpr std::size_t pieceSize = 65536;  // bytes read or written at a time

int negatedErrno() { return errno != 0 ? -errno : -EIO; }

FileInfo infoOf(const struct stat& status) {
  FileInfo info;
  info.isRegular = S_ISREG(status.st_mode);
  info.isDirectory = S_ISDIR(status.st_mode);
  info.isLink = S_ISLNK(status.st_mode);
  info.mode = static_cast<unsigned>(status.st_mode & 07777);
  info.size = status.st_size > 0 ? static_cast<std::size_t>(status.st_size) : 0;
  return info;
}

// The folder part of a path, with its final slash ("" for a bare name).
std::string folderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool isBadName(const std::string& name) {
  return name.empty() || name.find('\0') != std::string::npos;
}

}  // namespace

int SystemFileCalls::openFile(const std::string& path, int flags, unsigned mode) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags, static_cast<mode_t>(mode));
  } while (fd < 0 && errno == EINTR);
  return fd < 0 ? negatedErrno() : fd;
}

long SystemFileCalls::readFile(int fd, char* buffer, std::size_t size) {
  ssize_t count;
  do {
    count = ::read(fd, buffer, size);
  } while (count < 0 && errno == EINTR);
  return count < 0 ? negatedErrno() : static_cast<long>(count);
}

long SystemFileCalls::writeFile(int fd, const char* data, std::size_t size) {
  ssize_t count;
  do {
    count = ::write(fd, data, size);
  } while (count < 0 && errno == EINTR);
  return count < 0 ? negatedErrno() : static_cast<long>(count);
}

int SystemFileCalls::syncFile(int fd) { return ::fsync(fd) < 0 ? negatedErrno() : 0; }

int SystemFileCalls::closeFile(int fd) {
  // A close interrupted by a signal has still released the descriptor.
  return ::close(fd) < 0 && errno != EINTR ? negatedErrno() : 0;
}

int SystemFileCalls::renameFile(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str()) < 0 ? negatedErrno() : 0;
}

int SystemFileCalls::removeFile(const std::string& path) {
  return ::unlink(path.c_str()) < 0 ? negatedErrno() : 0;
}

int SystemFileCalls::pathInfo(const std::string& path, FileInfo& info) {
  struct stat status {};
  if (::stat(path.c_str(), &status) < 0) return negatedErrno();
  info = infoOf(status);
  return 0;
}

int SystemFileCalls::linkInfo(const std::string& path, FileInfo& info) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) < 0) return negatedErrno();
  info = infoOf(status);
  return 0;
}

int SystemFileCalls::fileInfo(int fd, FileInfo& info) {
  struct stat status {};
  if (::fstat(fd, &status) < 0) return negatedErrno();
  info = infoOf(status);
  return 0;
}

int SystemFileCalls::changeMode(int fd, unsigned mode) {
  return ::fchmod(fd, static_cast<mode_t>(mode)) < 0 ? negatedErrno() : 0;
}

std::string SystemFileCalls::linkTarget(const std::string& path) {
  // The chain is followed link by link, so that a link whose file does not
  // exist yet names that file (as an open for writing would create it).
  namespace fs = std::filesystem;
  fs::path current = path;
  for (int hop = 0; hop < 40; ++hop) {
    std::error_code error;
    if (fs::symlink_status(current, error).type() != fs::file_type::symlink) {
      return current.string();
    }
    const fs::path next = fs::read_symlink(current, error);
    if (error) return std::string();
    current = next.is_absolute() ? next : current.parent_path() / next;
  }
  return std::string();  // a loop of links
}

int SystemFileCalls::processId() { return static_cast<int>(::getpid()); }

std::string_view fileFailureMessage(int errorNumber, FileAction action) {
  switch (errorNumber) {
    case ENOENT:
      return action == FileAction::Reading ? "File not found" : "Path not found";
    case ENOTDIR:
    case ELOOP:
      return "Path not found";
    case EACCES:
    case EPERM:
    case EROFS:
      return "Permission denied";
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return "Disk full";
    case ENAMETOOLONG:
    case EINVAL:
    case EILSEQ:
      return "Bad file name";
    default:
      return "Path/File access error";
  }
}

// ---- Reading ----

TextFileReader::TextFileReader(FileCalls& calls) : calls_(calls) {}

TextFileReader::~TextFileReader() { closeTextFile(); }

std::string TextFileReader::openTextFile(const std::string& name) {
  closeTextFile();
  failure_.clear();
  if (isBadName(name)) return "Bad file name";
  const int fd = calls_.openFile(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC, 0);
  if (fd < 0) {
    // A missing folder on the way is a missing path, not a missing file.
    const std::string folder = folderOf(name);
    FileInfo folderInfo;
    if (fd == -ENOENT && !folder.empty() &&
        (calls_.pathInfo(folder, folderInfo) < 0 || !folderInfo.isDirectory)) {
      return "Path not found";
    }
    return std::string(fileFailureMessage(-fd, FileAction::Reading));
  }
  fd_ = fd;
  FileInfo info;
  const int status = calls_.fileInfo(fd_, info);
  if (status < 0 || !info.isRegular) {
    // Folders, devices and pipes are no RAW files (a device could stream for ever).
    closeTextFile();
    return status < 0 ? std::string(fileFailureMessage(-status, FileAction::Reading))
                      : "Path/File access error";
  }
  size_ = info.size;
  buffer_.resize(pieceSize);
  return "";
}

std::string_view TextFileReader::readChunk() {
  if (fd_ < 0 || !failure_.empty()) return {};
  const long count = calls_.readFile(fd_, buffer_.data(), buffer_.size());
  if (count < 0) {
    failure_ = fileFailureMessage(static_cast<int>(-count), FileAction::Reading);
    return {};
  }
  return std::string_view(buffer_.data(), static_cast<std::size_t>(count));
}

void TextFileReader::closeTextFile() {
  if (fd_ >= 0) calls_.closeFile(fd_);  // nothing was written, nothing can be lost
  fd_ = -1;
  size_ = 0;
}

// ---- Writing ----

TextFileWriter::TextFileWriter(FileCalls& calls) : calls_(calls) {}

TextFileWriter::~TextFileWriter() { abandon(); }

std::string TextFileWriter::openTextFile(const std::string& name) {
  abandon();
  failure_.clear();
  buffer_.clear();
  keepMode_ = false;
  if (isBadName(name)) return "Bad file name";

  // A link is written through: the file it names is the one replaced.
  target_ = name;
  FileInfo info;
  if (calls_.linkInfo(name, info) == 0 && info.isLink) {
    const std::string resolved = calls_.linkTarget(name);
    if (!resolved.empty()) target_ = resolved;
  }

  // An existing target must be a regular file that may be written.
  const int status = calls_.pathInfo(target_, info);
  if (status == 0) {
    if (!info.isRegular) return "Path/File access error";
    const int probe = calls_.openFile(target_, O_WRONLY | O_NONBLOCK | O_CLOEXEC, 0);
    if (probe < 0) return std::string(fileFailureMessage(-probe, FileAction::Writing));
    calls_.closeFile(probe);
    keepMode_ = true;
    targetMode_ = info.mode;
  } else if (status != -ENOENT) {
    return std::string(fileFailureMessage(-status, FileAction::Writing));
  }

  // The temporary file, in the target's folder so that the rename stays there.
  const std::string prefix =
      folderOf(target_) + ".ffd-save-" + std::to_string(calls_.processId()) + "-";
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string candidate = prefix + std::to_string(attempt) + ".tmp";
    const int fd = calls_.openFile(candidate, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd == -EEXIST) continue;
    if (fd < 0) return std::string(fileFailureMessage(-fd, FileAction::Writing));
    fd_ = fd;
    temporary_ = candidate;
    if (keepMode_) calls_.changeMode(fd_, targetMode_);  // best effort, like a rewrite
    return "";
  }
  return "Path/File access error";
}

void TextFileWriter::writeItem(std::string_view text, bool lineEnd) {
  assert(fd_ >= 0 && "writeItem is called on an open file");
  if (!failure_.empty()) return;
  buffer_ += text;
  if (lineEnd) buffer_ += "\r\n";
  if (buffer_.size() >= pieceSize) flush();
}

void TextFileWriter::flush() {
  std::size_t written = 0;
  while (written < buffer_.size() && failure_.empty()) {
    const long count = calls_.writeFile(fd_, buffer_.data() + written, buffer_.size() - written);
    if (count < 0) {
      fail(static_cast<int>(-count));
    } else if (count == 0) {
      fail(ENOSPC);  // no progress on a regular file: the device is full
    } else {
      written += static_cast<std::size_t>(count);
    }
  }
  buffer_.clear();
}

void TextFileWriter::fail(int errorNumber) {
  if (failure_.empty()) failure_ = fileFailureMessage(errorNumber, FileAction::Writing);
}

std::string TextFileWriter::closeTextFile() {
  assert(fd_ >= 0 && "closeTextFile is called on an open file");
  if (failure_.empty()) flush();
  if (failure_.empty()) {
    const int synced = calls_.syncFile(fd_);
    if (synced < 0 && synced != -EINVAL) fail(-synced);
  }
  const int closed = calls_.closeFile(fd_);
  fd_ = -1;
  if (closed < 0) fail(-closed);
  if (failure_.empty()) {
    const int renamed = calls_.renameFile(temporary_, target_);
    if (renamed < 0) fail(-renamed);
  }
  if (!failure_.empty()) {
    calls_.removeFile(temporary_);
  }
  temporary_.clear();
  return failure_;
}

void TextFileWriter::abandon() {
  if (fd_ >= 0) {
    calls_.closeFile(fd_);
    fd_ = -1;
  }
  if (!temporary_.empty()) {
    calls_.removeFile(temporary_);
    temporary_.clear();
  }
}
