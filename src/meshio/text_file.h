// The text-file layer under the RAW commands: a reader that streams a file's
// bytes as a CharSource, and a writer that writes a whole file safely (into a
// temporary file in the same folder, renamed over the target only once every
// byte is written). All system calls go through FileCalls, so tests can inject
// faults such as a full disk. A failure is returned as the message the user sees.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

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
};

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

// Writes a whole file under a name: the bytes go into a temporary file in the
// target's folder, which closeTextFile renames over the target. Until then,
// and after any failure, the target is exactly as it was, and a failed or
// abandoned write leaves no temporary file behind.
class TextFileWriter {
 public:
  explicit TextFileWriter(FileCalls& calls);
  ~TextFileWriter();  // abandons an unfinished write
  TextFileWriter(const TextFileWriter&) = delete;
  TextFileWriter& operator=(const TextFileWriter&) = delete;

  // Checks that `name` can be written (an existing folder, device or
  // read-only file is refused) and creates the temporary file. Returns "" or
  // the failure message. A symbolic link is written through to its file.
  [[nodiscard]] std::string openTextFile(const std::string& name);
  // Appends `text` unchanged, then CR LF when `lineEnd`. A write failure is
  // kept and reported by closeTextFile.
  void writeItem(std::string_view text, bool lineEnd);
  // Writes out what is buffered, closes and renames over the target. Returns
  // "" or the message of the first failure of the whole write.
  [[nodiscard]] std::string closeTextFile();

 private:
  void flush();
  void fail(int errorNumber);
  void abandon();

  FileCalls& calls_;
  int fd_ = -1;
  std::string target_;
  std::string temporary_;
  unsigned targetMode_ = 0;
  bool keepMode_ = false;
  std::string buffer_;
  std::string failure_;
};
