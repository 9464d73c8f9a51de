/*
 * Streams a file in by pieces and writes one out so that the target changes only by a rename. On
 * the writing side, openTextFile settles the real target and creates a temporary file, writeItem
 * gathers text that flush hands on in large pieces, finishTextFile syncs, names and closes the
 * temporary, and commitTextFile renames it. The first error is kept in failure_ and turns the
 * later steps into no-ops, so callers need to check only the results of opening, finishing and
 * committing. Abandoning is the common way out: reopening, destruction and failures all go through
 * it.
 */
#include "meshio/text_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <charconv>
#include <filesystem>

#include "meshio/model_names.h"

namespace {

constexpr std::size_t pieceSize = 65536;  // bytes read or written at a time

// A failed call that left errno at 0 would otherwise return 0 and read as success, so it becomes
// -EIO.
int negatedErrno() { return errno != 0 ? -errno : -EIO; }

FileInfo infoOf(const struct stat& status) {
  FileInfo info;
  info.isRegular = S_ISREG(status.st_mode);
  info.isDirectory = S_ISDIR(status.st_mode);
  info.isLink = S_ISLNK(status.st_mode);
  info.mode = static_cast<unsigned>(status.st_mode & 07777);
  // st_size is signed; a negative value would wrap to a huge size when cast, so it counts as 0.
  info.size = status.st_size > 0 ? static_cast<std::size_t>(status.st_size) : 0;
  return info;
}

// The system calls take c_str(), which ends at the first zero byte: "a\0b" would quietly open "a".
bool isBadName(const std::string& name) {
  return name.empty() || name.find('\0') != std::string::npos;
}

// Temporary files are named .ffd-save-PID-N.tmp.
constexpr std::string_view temporaryPrefix = ".ffd-save-";
constexpr std::string_view temporarySuffix = ".tmp";

// The name is joined to `folder` without a separator, so `folder` must be empty or end in one:
// "out/", 41 and 0 give "out/.ffd-save-41-0.tmp".
std::string temporaryName(const std::string& folder, int processId, int attempt) {
  return folder + std::string(temporaryPrefix) + std::to_string(processId) + "-" +
         std::to_string(attempt) + std::string(temporarySuffix);
}

// The process of a temporary file's name, or -1 for any other name.
int temporaryProcess(std::string_view name) {
  // The match is strict because removeStaleTemporaries deletes what passes. ".ffd-save-41-7.tmp"
  // is cut down to "41-7", the dash is at 2, and the result is 41.
  if (!name.starts_with(temporaryPrefix) || !name.ends_with(temporarySuffix)) return -1;
  name.remove_prefix(temporaryPrefix.size());
  name.remove_suffix(temporarySuffix.size());
  const std::size_t dash = name.find('-');
  if (dash == std::string_view::npos || dash == 0 || dash + 1 == name.size()) return -1;
  int process = -1;
  const auto [stop, error] = std::from_chars(name.data(), name.data() + dash, process);
  // The number must fill everything before the dash: "4x-1" stops at the x, and a number too large
  // for int sets the error. Zero is refused because kill would take it as the caller's whole
  // process group.
  if (error != std::errc() || stop != name.data() + dash || process <= 0) return -1;
  for (const char c : name.substr(dash + 1)) {
    if (c < '0' || c > '9') return -1;
  }
  return process;
}

// The folder for the calls that take one ("." for the current folder).
std::string folderForCalls(const std::string& folder) { return folder.empty() ? "." : folder; }

}  // namespace

int SystemFileCalls::openFile(const std::string& path, int flags, unsigned mode) {
  int fd;
  do {
    // A signal can interrupt the call before it does anything, so EINTR means try again rather
    // than failure. Reading and writing below do the same.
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
  // The limit ends a chain that runs in a circle; without it the loop would not stop.
  for (int hop = 0; hop < 40; ++hop) {
    std::error_code error;
    if (fs::symlink_status(current, error).type() != fs::file_type::symlink) {
      return current.string();
    }
    const fs::path next = fs::read_symlink(current, error);
    if (error) return std::string();
    // A relative link counts from the folder of the link, not from the current folder: "a/b"
    // pointing to "c" leads to "a/c".
    current = next.is_absolute() ? next : current.parent_path() / next;
  }
  return std::string();  // a loop of links
}

int SystemFileCalls::processId() { return static_cast<int>(::getpid()); }

int SystemFileCalls::openTemporary(const std::string& folder, unsigned mode) {
#if defined(__linux__) && defined(O_TMPFILE)
  int fd;
  do {
    // O_EXCL is left out on purpose: together with O_TMPFILE it would forbid giving the file a
    // name later.
    fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, static_cast<mode_t>(mode));
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return negatedErrno();
  // The name is given through /proc (linkat of the descriptor itself needs a
  // privilege): without /proc the file could never be named.
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (::access(self.c_str(), F_OK) < 0) {
    ::close(fd);
    return -EOPNOTSUPP;
  }
  return fd;
#else
  (void)folder;
  (void)mode;
  return -EOPNOTSUPP;
#endif
}

int SystemFileCalls::nameTemporary(int fd, const std::string& path) {
#if defined(__linux__) && defined(O_TMPFILE)
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  // The /proc entry is itself a symbolic link, so it must be followed to reach the open file.
  // linkat does not overwrite, so a taken name comes back as -EEXIST and the caller can try
  // another.
  return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) < 0
             ? negatedErrno()
             : 0;
#else
  (void)fd;
  (void)path;
  return -EOPNOTSUPP;
#endif
}

int SystemFileCalls::linkFile(const std::string& from, const std::string& to) {
  return ::linkat(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), 0) < 0 ? negatedErrno() : 0;
}

int SystemFileCalls::listFolder(const std::string& folder, std::vector<std::string>& names) {
  DIR* stream = ::opendir(folder.c_str());
  if (stream == nullptr) return negatedErrno();
  while (const dirent* entry = ::readdir(stream)) names.emplace_back(entry->d_name);
  ::closedir(stream);
  return 0;
}

bool SystemFileCalls::processRuns(int processId) {
  // Signal 0 delivers nothing and only tests for the process. Failing with EPERM means it exists
  // under another user, so only ESRCH counts as gone.
  return ::kill(static_cast<pid_t>(processId), 0) == 0 || errno != ESRCH;
}

void letWritesFailPastTheFileSizeLimit() {
#ifdef SIGXFSZ
  ::signal(SIGXFSZ, SIG_IGN);
#endif
}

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
  // O_NONBLOCK keeps the open from hanging on a pipe that has no writer; the check for a regular
  // file below then refuses it.
  const int fd = calls_.openFile(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC, 0);
  if (fd < 0) {
    // A missing folder on the way is a missing path, not a missing file.
    const std::string folder = folderOf(name);
    FileInfo folderInfo;
    // For "models/a.raw" a missing "models" gives "Path not found", while a missing a.raw in an
    // existing folder falls through to "File not found".
    if (fd == -ENOENT && !folder.empty() &&
        (calls_.pathInfo(folder, folderInfo) < 0 || !folderInfo.isDirectory)) {
      return "Path not found";
    }
    return std::string(fileFailureMessage(-fd, FileAction::Reading));
  }
  fd_ = fd;
  FileInfo info;
  // The descriptor is asked, not the path, so the answer is about the file actually opened even if
  // the name has changed hands since.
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
  // The view points into buffer_, so it holds only until the next readChunk. A count of 0, the end
  // of the file, gives an empty view.
  return std::string_view(buffer_.data(), static_cast<std::size_t>(count));
}

// failure_ is left alone, so a read error can still be asked for after closing; the next open
// clears it.
void TextFileReader::closeTextFile() {
  if (fd_ >= 0) calls_.closeFile(fd_);  // nothing was written, nothing can be lost
  fd_ = -1;
  size_ = 0;
}

// ---- Writing ----

TextFileWriter::TextFileWriter(FileCalls& calls) : calls_(calls) {}

TextFileWriter::~TextFileWriter() { abandon(); }

std::string TextFileWriter::openTextFile(const std::string& name, LinkAtName links) {
  abandon();
  failure_.clear();
  buffer_.clear();
  keepMode_ = false;
  finished_ = false;
  if (isBadName(name)) return "Bad file name";

  // A link is written through (the file it names is the one replaced), or
  // replaced itself by the new file.
  target_ = name;
  FileInfo info;
  const int linked = calls_.linkInfo(name, info);
  const bool isLink = linked == 0 && info.isLink;
  if (isLink && links == LinkAtName::WriteThrough) {
    const std::string resolved = calls_.linkTarget(name);
    // When the chain cannot be followed, target_ stays the link's own name and the check of the
    // target below decides what to report.
    if (!resolved.empty()) target_ = resolved;
  }

  // An existing target must be a regular file that may be written.
  const bool replaceLink = isLink && links == LinkAtName::Replace;
  // Replace judges the name itself, so a link whose file is gone still counts as existing.
  // WriteThrough fills `info` anew with what the resolved target is.
  const int status = links == LinkAtName::Replace ? linked : calls_.pathInfo(target_, info);
  if (status == 0 && !replaceLink) {
    if (!info.isRegular) return "Path/File access error";
    // A rename needs write permission on the folder only, so without this probe a read-only file
    // would be replaced. There is no O_TRUNC, so the old contents stay untouched.
    const int probe = calls_.openFile(target_, O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC, 0);
    if (probe < 0) return std::string(fileFailureMessage(-probe, FileAction::Writing));
    calls_.closeFile(probe);
    keepMode_ = true;
    targetMode_ = info.mode;
  } else if (status != 0 && status != -ENOENT) {
    return std::string(fileFailureMessage(-status, FileAction::Writing));
  }

  // The temporary file, in the target's folder so that the rename stays there.
  const std::string folder = folderOf(target_);
  removeStaleTemporaries(folder);
  const int fd = createTemporary(folder);
  if (fd < 0) return std::string(fileFailureMessage(-fd, FileAction::Writing));
  fd_ = fd;
  // The temporary starts with 0666 less the umask; without this a target of mode 0640 could come
  // out of the save with other permissions.
  if (keepMode_) calls_.changeMode(fd_, targetMode_);  // best effort, like a rewrite
  return "";
}

int TextFileWriter::createTemporary(const std::string& folder) {
  const int unnamed = calls_.openTemporary(folderForCalls(folder), 0666);
  if (unnamed >= 0) {
    FileInfo info;
    if (calls_.fileInfo(unnamed, info) == 0 && info.isRegular) {
      unnamed_ = true;
      return unnamed;
    }
    // A descriptor that does not prove to be a regular file is given up, and the named way below
    // is taken instead.
    calls_.closeFile(unnamed);
  } else if (unnamed != -EOPNOTSUPP && unnamed != -EISDIR && unnamed != -EINVAL) {
    return unnamed;  // the folder is missing, read-only, full, ...
  }
  // No unnamed files here: a named one, removed again on any failure.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string candidate = temporaryName(folder, calls_.processId(), attempt);
    // O_EXCL makes the open fail on a name already there, so another writer's file is neither
    // opened nor cut. Only -EEXIST moves on to the next number; other errors go back to the
    // caller.
    const int fd = calls_.openFile(candidate, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd == -EEXIST) continue;
    if (fd >= 0) temporary_ = candidate;
    return fd;
  }
  return -EEXIST;
}

void TextFileWriter::removeStaleTemporaries(const std::string& folder) {
  std::vector<std::string> names;
  if (calls_.listFolder(folderForCalls(folder), names) < 0) return;
  const int self = calls_.processId();
  for (const std::string& name : names) {
    const int process = temporaryProcess(name);
    // Files of this process are spared, since another writer in it may still be using them.
    if (process > 0 && process != self && !calls_.processRuns(process)) {
      calls_.removeFile(folder + name);  // best effort: it only takes room
    }
  }
}

void TextFileWriter::writeItem(std::string_view text, bool lineEnd) {
  assert(fd_ >= 0 && "writeItem is called on an open file");
  if (!failure_.empty()) return;
  buffer_ += text;
  if (lineEnd) buffer_ += "\r\n";
  // The buffer may pass the limit before it is written: 65530 bytes plus an item of 10 flushes all
  // 65540.
  if (buffer_.size() >= pieceSize) flush();
}

void TextFileWriter::flush() {
  std::size_t written = 0;
  while (written < buffer_.size() && failure_.empty()) {
    // A write may take less than asked: if 40000 of 65536 bytes go out, the next turn starts at
    // offset 40000 with 25536 left.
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

std::string TextFileWriter::finishTextFile() {
  assert(fd_ >= 0 && "finishTextFile is called on an open file");
  if (failure_.empty()) flush();
  if (failure_.empty()) {
    const int synced = calls_.syncFile(fd_);
    // EINVAL means that the file does not support syncing, which is no loss of data. Other errors
    // count, because the rename must not put unsaved bytes in place of the old file.
    if (synced < 0 && synced != -EINVAL) fail(-synced);
  }
  if (failure_.empty() && unnamed_) {
    // The name it is renamed from; until now a killed program left nothing.
    const std::string folder = folderOf(target_);
    for (int attempt = 0; attempt < 100 && temporary_.empty() && failure_.empty(); ++attempt) {
      const std::string candidate = temporaryName(folder, calls_.processId(), attempt);
      const int named = calls_.nameTemporary(fd_, candidate);
      if (named == 0) {
        temporary_ = candidate;
      } else if (named != -EEXIST) {
        fail(-named);
      }
    }
    // Reached with no name when all 100 were taken. If the loop ended on another error, that one
    // stays, as fail keeps the first.
    if (temporary_.empty()) fail(EEXIST);
  }
  // Closing comes after naming, because a file without a name vanishes with its last descriptor.
  // The result counts too, as some file systems report a failed write only here.
  const int closed = calls_.closeFile(fd_);
  fd_ = -1;
  unnamed_ = false;
  if (closed < 0) fail(-closed);
  if (!failure_.empty()) abandon();
  finished_ = failure_.empty();
  return failure_;
}

std::string TextFileWriter::commitTextFile(bool keepOld) {
  assert(finished_ && "commitTextFile is called on a finished file");
  finished_ = false;
  FileInfo info;
  // linkInfo does not follow links, so a link whose file is missing still counts as something to
  // put back.
  hadOldFile_ = calls_.linkInfo(target_, info) == 0;
  if (keepOld && hadOldFile_) {
    // Without a second name (a file system without hard links) the commit
    // cannot be undone, but it still happens.
    for (int attempt = 0; attempt < 100 && oldFile_.empty(); ++attempt) {
      // The finished temporary still holds one of these names: if it has number 0, the first try
      // here gets -EEXIST and the old file becomes number 1.
      const std::string candidate = temporaryName(folderOf(target_), calls_.processId(), attempt);
      const int linked = calls_.linkFile(target_, candidate);
      if (linked == 0) oldFile_ = candidate;
      if (linked != 0 && linked != -EEXIST) break;
    }
  }
  // The rename swaps the files in one step, so the target name is at no moment missing or half
  // written.
  const int renamed = calls_.renameFile(temporary_, target_);
  if (renamed < 0) {
    fail(-renamed);
    abandon();
  }
  temporary_.clear();
  return failure_;
}

void TextFileWriter::putOldFileBack() {
  // If there was an old file but it could not be given a second name, neither branch applies and
  // the new file stays. hadOldFile_ is set by the commit, so calling this before one could remove
  // an untouched target.
  if (!oldFile_.empty()) {
    if (calls_.renameFile(oldFile_, target_) == 0) oldFile_.clear();
  } else if (!hadOldFile_) {
    calls_.removeFile(target_);
  }
}

std::string TextFileWriter::closeTextFile() {
  if (std::string finished = finishTextFile(); !finished.empty()) return finished;
  return commitTextFile();
}

// After a successful commit temporary_ is empty, so this drops only the second name of the old
// file and leaves the target alone. An unnamed temporary needs no removal: closing its descriptor
// frees it.
void TextFileWriter::abandon() {
  if (!oldFile_.empty()) {
    calls_.removeFile(oldFile_);
    oldFile_.clear();
  }
  if (fd_ >= 0) {
    calls_.closeFile(fd_);
    fd_ = -1;
  }
  unnamed_ = false;
  finished_ = false;
  if (!temporary_.empty()) {
    calls_.removeFile(temporary_);
    temporary_.clear();
  }
}
