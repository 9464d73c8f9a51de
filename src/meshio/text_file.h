// The file layer under the load and save commands: a reader that streams a
// file's bytes as a CharSource, and a writer that writes a whole file safely
// (into a temporary file in the same folder, which has no name at all while
// it is written where the system allows, renamed over the target only once
// every byte is written), alone or as one of a set of files replaced
// together. All system calls go through FileCalls, so tests can inject
// faults such as a full disk. A failure is returned as the message the user sees.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "meshio/raw_format.h"

// What the layer needs to know about an opened file or a path.
struct FileInfo {
  bool isRegular = false;
  bool isDirectory = false;
  bool isLink = false;   // only from linkInfo
  unsigned mode = 0;     // permission bits
  std::size_t size = 0;  // bytes, of a regular file
};

// The system calls the layer makes. Every result that is negative is the
// negated error number (-ENOENT, -ENOSPC, ...); otherwise it is the call's result.
class FileCalls {
 public:
  virtual ~FileCalls() = default;
  virtual int openFile(const std::string& path, int flags, unsigned mode) = 0;  // a descriptor
  virtual long readFile(int fd, char* buffer, std::size_t size) = 0;
  virtual long writeFile(int fd, const char* data, std::size_t size) = 0;
  virtual int syncFile(int fd) = 0;
  virtual int closeFile(int fd) = 0;
  virtual int renameFile(const std::string& from, const std::string& to) = 0;
  virtual int removeFile(const std::string& path) = 0;
  virtual int pathInfo(const std::string& path, FileInfo& info) = 0;  // follows links
  virtual int linkInfo(const std::string& path, FileInfo& info) = 0;  // does not follow
  virtual int fileInfo(int fd, FileInfo& info) = 0;
  virtual int changeMode(int fd, unsigned mode) = 0;
  // The file a symbolic link finally names, which need not exist yet ("" when
  // the chain of links cannot be followed).
  virtual std::string linkTarget(const std::string& path) = 0;
  virtual int processId() = 0;  // makes temporary names unique between programs
  // A new file without a name in `folder` ("." for the current one), open
  // for writing (O_TMPFILE); -EOPNOTSUPP (or -EISDIR, -EINVAL) where the
  // system or its file system has none.
  virtual int openTemporary(const std::string& folder, unsigned mode) = 0;
  // Gives the unnamed file `fd` the name `path` (-EEXIST when it is taken).
  virtual int nameTemporary(int fd, const std::string& path) = 0;
  // A second name `to` for the file (or link) `from`, which is not followed (linkat).
  virtual int linkFile(const std::string& from, const std::string& to) = 0;
  // The names in `folder` ("." for the current one).
  virtual int listFolder(const std::string& folder, std::vector<std::string>& names) = 0;
  // True while the process `processId` runs (or cannot be told apart from one that does).
  virtual bool processRuns(int processId) = 0;
};

// FileCalls straight onto the operating system.
class SystemFileCalls final : public FileCalls {
 public:
  int openFile(const std::string& path, int flags, unsigned mode) override;
  long readFile(int fd, char* buffer, std::size_t size) override;
  long writeFile(int fd, const char* data, std::size_t size) override;
  int syncFile(int fd) override;
  int closeFile(int fd) override;
  int renameFile(const std::string& from, const std::string& to) override;
  int removeFile(const std::string& path) override;
  int pathInfo(const std::string& path, FileInfo& info) override;
  int linkInfo(const std::string& path, FileInfo& info) override;
  int fileInfo(int fd, FileInfo& info) override;
  int changeMode(int fd, unsigned mode) override;
  std::string linkTarget(const std::string& path) override;
  int processId() override;
  int openTemporary(const std::string& folder, unsigned mode) override;
  int nameTemporary(int fd, const std::string& path) override;
  int linkFile(const std::string& from, const std::string& to) override;
  int listFolder(const std::string& folder, std::vector<std::string>& names) override;
  bool processRuns(int processId) override;
};

// Lets a write past the file-size limit (ulimit -f) fail with EFBIG, which
// the writer reports as "Disk full", instead of ending the program with
// SIGXFSZ. Each program calls it once at its start.
void letWritesFailPastTheFileSizeLimit();

// Whether a failure happened while opening for reading or for writing (a
// missing file reads "File not found" only when reading).
enum class FileAction { Reading, Writing };

// The message for an error number: "File not found", "Path not found",
// "Bad file name", "Path/File access error", "Permission denied", "Disk full".
std::string_view fileFailureMessage(int errorNumber, FileAction action);

// Reads one existing regular file from start to end, in pieces.
class TextFileReader final : public CharSource {
 public:
  explicit TextFileReader(FileCalls& calls);
  ~TextFileReader() override;
  TextFileReader(const TextFileReader&) = delete;
  TextFileReader& operator=(const TextFileReader&) = delete;

  // Opens `name` (a path as typed, relative to the current folder). Returns
  // "" or the failure message; a folder or any other non-regular file is
  // refused with "Path/File access error".
  [[nodiscard]] std::string openTextFile(const std::string& name);
  // The next piece of the file; empty at its end or after a read error.
  std::string_view readChunk() override;
  // The file's size when it was opened.
  std::size_t sizeHint() const override { return size_; }
  // The message of a read error met by readChunk, or "".
  const std::string& failure() const { return failure_; }
  void closeTextFile();

 private:
  FileCalls& calls_;
  int fd_ = -1;
  std::size_t size_ = 0;
  std::string buffer_;
  std::string failure_;
};

// What the writer does with a symbolic link at the name it replaces.
enum class LinkAtName {
  WriteThrough,  // the file the link names is replaced; the link stays
  Replace,       // the link itself is replaced by a regular file (a side file of a set)
};

// Writes a whole file under a name: the bytes go into a temporary file in the
// target's folder, renamed over the target at the end. Until then, and after
// any failure, the target is exactly as it was, and a failed or abandoned
// write leaves no temporary file behind. While the bytes are written the
// temporary file has no name where the system allows it, so that a program
// killed during a save leaves nothing; elsewhere it is named
// .ffd-save-PID-N.tmp, and such files of processes that no longer run are
// removed when the next write in that folder opens.
//
// closeTextFile finishes and commits one file; a set of files that must be
// replaced together (a model and its side files) is finished file by file,
// and committed only when every one of them is finished.
class TextFileWriter {
 public:
  explicit TextFileWriter(FileCalls& calls);
  ~TextFileWriter();  // abandons an unfinished or uncommitted write
  TextFileWriter(const TextFileWriter&) = delete;
  TextFileWriter& operator=(const TextFileWriter&) = delete;

  // Checks that `name` can be written (an existing folder, device or
  // read-only file is refused) and creates the temporary file. Returns "" or
  // the failure message.
  [[nodiscard]] std::string openTextFile(const std::string& name,
                                         LinkAtName links = LinkAtName::WriteThrough);
  // Appends `text` unchanged, then CR LF when `lineEnd`. A write failure is
  // kept and reported by finishTextFile.
  void writeItem(std::string_view text, bool lineEnd);
  // Writes out what is buffered, syncs and closes the temporary file; the
  // target is untouched. Returns "" or the message of the first failure of the
  // whole write (the temporary file is then gone).
  [[nodiscard]] std::string finishTextFile();
  // Renames the finished file over the target. Returns "" or the failure
  // message. With `keepOld` the file it replaces keeps a temporary second
  // name until the writer goes, so that putOldFileBack can undo the commit.
  [[nodiscard]] std::string commitTextFile(bool keepOld = false);
  // After a commit with keepOld: the old file back under its name (or, when
  // there was none, the new one removed). Best effort.
  void putOldFileBack();
  // finishTextFile, then commitTextFile.
  [[nodiscard]] std::string closeTextFile();
  // The file replaced: the name, or the file a link at it names (WriteThrough).
  const std::string& target() const { return target_; }

 private:
  void flush();
  void fail(int errorNumber);
  void abandon();
  [[nodiscard]] int createTemporary(const std::string& folder);
  void removeStaleTemporaries(const std::string& folder);

  FileCalls& calls_;
  int fd_ = -1;
  bool unnamed_ = false;  // fd_ is a file without a name yet
  bool finished_ = false;
  std::string target_;
  std::string temporary_;  // its name, once it has one
  std::string oldFile_;    // the second name of the replaced file (commit with keepOld)
  bool hadOldFile_ = false;
  unsigned targetMode_ = 0;
  bool keepMode_ = false;
  std::string buffer_;
  std::string failure_;
};
