// The file layer: streaming a file, the messages for names that cannot be
// opened, and the writer's promise that a failed write (folder, missing path,
// no permission, full disk, failing close or rename) leaves the old file as
// it was and no temporary file behind, that a writer killed part way leaves
// nothing (or, where every temporary file has a name, a file the next write
// in that folder removes), and that a link at a side file's name is replaced,
// never followed.
#include "meshio/text_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "meshio_test_support.h"
#include "support/unprivileged.h"

namespace {

// The first empty piece ends the loop, and by itself it does not tell the end of the file from a
// failed read, so a caller asks the reader's failure() afterwards.
std::string readWhole(TextFileReader& reader) {
  std::string text;
  for (std::string_view piece = reader.readChunk(); !piece.empty(); piece = reader.readChunk()) {
    text += piece;
  }
  return text;
}

TEST(TextFileReader, StreamsTheWholeFile) {
  ScratchFolder folder;
  std::string bytes(200000, 'a');
  // Since 7 and 256 share no factor, each run of 256 bytes holds all byte values, among them zero,
  // CR, LF and Ctrl-Z (i = 150 gives 1050 % 256 = 26). A reader that stopped at one of them or
  // translated it would fail the comparison below.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 % 256);
  writeBytes("mesh.raw", bytes);
  SystemFileCalls calls;
  TextFileReader reader(calls);
  EXPECT_EQ(reader.sizeHint(), 0U);
  ASSERT_EQ(reader.openTextFile("mesh.raw"), "");
  EXPECT_EQ(reader.sizeHint(), bytes.size());  // the reader's room is sized from it
  EXPECT_EQ(readWhole(reader), bytes);
  EXPECT_EQ(reader.failure(), "");
  reader.closeTextFile();
  EXPECT_EQ(reader.sizeHint(), 0U);
}

TEST(TextFileReader, NamesThatCannotBeReadGiveTheirMessage) {
  ScratchFolder folder;
  writeBytes("plain.raw", "1 2 3");
  std::filesystem::create_directory("sub");
  // The 300-letter name is longer than the 255 bytes that common file systems allow for one name.
  // The name with a zero byte needs its length given: built from the bare literal it would be just
  // "a", and the case would test a missing file instead.
  const struct {
    std::string name;
    std::string message;
  } cases[] = {
      {"missing.raw", "File not found"},          {"nofolder/missing.raw", "Path not found"},
      {"plain.raw/inside.raw", "Path not found"}, {"sub", "Path/File access error"},
      {"sub/", "Path/File access error"},         {std::string(300, 'n'), "Bad file name"},
      {std::string("a\0b", 3), "Bad file name"},  {"", "Bad file name"},
  };
  SystemFileCalls calls;
  for (const auto& c : cases) {
    TextFileReader reader(calls);
    EXPECT_EQ(reader.openTextFile(c.name), c.message) << c.name;
    // A reader whose open failed gives an empty piece at once, so a loop such as readWhole ends
    // without a check of its own.
    EXPECT_TRUE(reader.readChunk().empty());
  }
}

TEST(TextFileReader, UnreadableFileIsPermissionDenied) {
  ScratchFolder folder;
  writeBytes("secret.raw", "1 2 3");
  ::chmod("secret.raw", 0);
  // Mode 0 denies even the owner, but permission bits do not bind root, so the open is tried as an
  // ordinary user. The whole check is folded into one bool, the only thing the lambda hands back.
  EXPECT_TRUE(passesAsUnprivilegedUser([] {
    SystemFileCalls calls;
    TextFileReader reader(calls);
    return reader.openTextFile("secret.raw") == "Permission denied";
  }));
}

// The action matters for ENOENT: a read lacks the file itself, while a write would create the
// file, so what is missing there must be a folder on the way to it.
TEST(FileFailureMessage, MapsErrorNumbers) {
  EXPECT_EQ(fileFailureMessage(ENOENT, FileAction::Reading), "File not found");
  EXPECT_EQ(fileFailureMessage(ENOENT, FileAction::Writing), "Path not found");
  EXPECT_EQ(fileFailureMessage(ENOTDIR, FileAction::Reading), "Path not found");
  EXPECT_EQ(fileFailureMessage(EISDIR, FileAction::Writing), "Path/File access error");
  EXPECT_EQ(fileFailureMessage(EACCES, FileAction::Writing), "Permission denied");
  EXPECT_EQ(fileFailureMessage(EROFS, FileAction::Writing), "Permission denied");
  EXPECT_EQ(fileFailureMessage(ENOSPC, FileAction::Writing), "Disk full");
  EXPECT_EQ(fileFailureMessage(EDQUOT, FileAction::Writing), "Disk full");
  EXPECT_EQ(fileFailureMessage(ENAMETOOLONG, FileAction::Reading), "Bad file name");
  EXPECT_EQ(fileFailureMessage(EIO, FileAction::Reading), "Path/File access error");
}

// Writes `text` under `name` with `calls`, returning the message.
std::string writeFile(FileCalls& calls, const std::string& name, const std::string& text) {
  TextFileWriter writer(calls);
  const std::string opened = writer.openTextFile(name);
  if (!opened.empty()) return opened;
  // The flag tells whether the item ends its line: writing "new" and then "end" leaves
  // "newend\r\n" in the file. Results of the two writes are not looked at here; a failure among
  // them comes out as the message of closeTextFile.
  writer.writeItem(text, false);
  writer.writeItem("end", true);
  return writer.closeTextFile();
}

TEST(TextFileWriter, ReplacesTheFileAndKeepsItsPermissions) {
  ScratchFolder folder;
  // The old text is longer than the new, so a write over it in place that did not shorten the file
  // would leave a tail behind and be noticed.
  writeBytes("mesh.raw", "old contents that are longer than the new ones");
  ::chmod("mesh.raw", 0640);
  SystemFileCalls calls;
  EXPECT_EQ(writeFile(calls, "mesh.raw", "new"), "");
  EXPECT_EQ(readBytes("mesh.raw"), "newend\r\n");
  struct stat status {};
  ASSERT_EQ(::stat("mesh.raw", &status), 0);
  // The mask drops the file type bits from st_mode and keeps the permission bits with set-user-ID,
  // set-group-ID and sticky.
  EXPECT_EQ(status.st_mode & 07777, 0640U);
  EXPECT_EQ(folder.listing(), "mesh.raw\n");

  // The second write has no old file to replace, and the listing after it shows that a new file
  // appears under its own name alone.
  EXPECT_EQ(writeFile(calls, "fresh.raw", std::string(300000, 'x')), "");
  EXPECT_EQ(readBytes("fresh.raw"), std::string(300000, 'x') + "end\r\n");
  EXPECT_EQ(folder.listing(), "fresh.raw\nmesh.raw\n");
}

TEST(TextFileWriter, WritesThroughASymbolicLink) {
  ScratchFolder folder;
  std::filesystem::create_directory("store");
  writeBytes("store/real.raw", "old");
  std::filesystem::create_symlink("store/real.raw", "link.raw");
  SystemFileCalls calls;
  EXPECT_EQ(writeFile(calls, "link.raw", "new"), "");
  EXPECT_TRUE(std::filesystem::is_symlink("link.raw"));
  EXPECT_EQ(readBytes("store/real.raw"), "newend\r\n");
  // The listing names the top level only, so store/real.raw is not in it; what it shows is that no
  // temporary file stayed beside the link.
  EXPECT_EQ(folder.listing(), "link.raw\nstore\n");

  // A link whose file does not exist yet: the save creates that file and the link stays.
  std::filesystem::create_symlink("store/fresh.raw", "dangling.raw");
  EXPECT_EQ(writeFile(calls, "dangling.raw", "fresh"), "");
  EXPECT_TRUE(std::filesystem::is_symlink("dangling.raw"));
  EXPECT_EQ(readBytes("store/fresh.raw"), "freshend\r\n");
  EXPECT_EQ(folder.listing(), "dangling.raw\nlink.raw\nstore\n");
}

// Covers a folder as the target, with and without a trailing slash, a missing folder, a file used
// as a folder, a name too long and an empty name. The checks after the loop hold for all the cases
// together: a stray file in the top folder from any one of them would show in the listing.
TEST(TextFileWriter, NamesThatCannotBeWrittenLeaveEverythingAsItWas) {
  ScratchFolder folder;
  writeBytes("plain.raw", "kept");
  std::filesystem::create_directory("sub");
  writeBytes("sub/inner.raw", "inner");
  const struct {
    std::string name;
    std::string message;
  } cases[] = {
      {"sub", "Path/File access error"},        {"sub/", "Path/File access error"},
      {"nofolder/new.raw", "Path not found"},   {"plain.raw/new.raw", "Path not found"},
      {std::string(300, 'n'), "Bad file name"}, {"", "Bad file name"},
  };
  SystemFileCalls calls;
  for (const auto& c : cases) {
    EXPECT_EQ(writeFile(calls, c.name, "new"), c.message) << c.name;
  }
  EXPECT_EQ(folder.listing(), "plain.raw\nsub\n");
  EXPECT_EQ(readBytes("plain.raw"), "kept");
  EXPECT_EQ(readBytes("sub/inner.raw"), "inner");
}

TEST(TextFileWriter, ReadOnlyFolderIsPermissionDenied) {
  ScratchFolder folder;
  std::filesystem::create_directory("locked");
  writeBytes("locked/mesh.raw", "kept");
  ::chmod("locked", 0555);
  EXPECT_TRUE(passesAsUnprivilegedUser([] {
    SystemFileCalls calls;
    // The first name exists and the second does not. Replacing the old file is refused although
    // its own permissions were not changed, because putting a new file in its place needs write
    // permission on the folder.
    return writeFile(calls, "locked/mesh.raw", "new") == "Permission denied" &&
           writeFile(calls, "locked/other.raw", "new") == "Permission denied";
  }));
  EXPECT_EQ(readBytes("locked/mesh.raw"), "kept");
  ::chmod("locked", 0755);
  // One entry is the old file, so neither other.raw nor a temporary file was left behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("locked"), {}), 1);
}

TEST(TextFileWriter, FaultsAtEveryStepLeaveTheOldFileAndNoTemporary) {
  ScratchFolder folder;
  const std::string old = "old contents";
  struct Fault {
    const char* label;
    // Bytes that may be written before the disk counts as full: 0 fails the first write, 70000
    // fails within the 200000 bytes written below, and -1 is given where writing must succeed so
    // that a later step can fail. In the three error fields 0 stands for no failure.
    long writeBudget;
    int syncError;
    int closeError;
    int renameError;
    const char* message;
  };
  const Fault faults[] = {
      {"disk full at once", 0, 0, 0, 0, "Disk full"},
      {"disk full part way", 70000, 0, 0, 0, "Disk full"},
      {"sync fails", -1, EIO, 0, 0, "Path/File access error"},
      {"disk full at close", -1, 0, ENOSPC, 0, "Disk full"},
      {"disk full at rename", -1, 0, 0, ENOSPC, "Disk full"},
      {"rename refused", -1, 0, 0, EACCES, "Permission denied"},
  };
  for (const Fault& fault : faults) {
    SCOPED_TRACE(fault.label);
    // Written anew for each fault, so that every case starts from the same old file and cannot
    // pass or fail because of the one before.
    writeBytes("mesh.raw", old);
    FaultyFileCalls calls;
    calls.writeBudget = fault.writeBudget;
    calls.syncError = fault.syncError;
    calls.closeError = fault.closeError;
    calls.renameError = fault.renameError;
    EXPECT_EQ(writeFile(calls, "mesh.raw", std::string(200000, 'y')), fault.message);
    EXPECT_EQ(readBytes("mesh.raw"), old);
    EXPECT_EQ(folder.listing(), "mesh.raw\n");
    // No write is tried again after the first failure.
    if (fault.writeBudget == 0) {
      // writeFile writes a second item and closes after the failed one, so a count of 1 shows that
      // neither of these steps went back to the full disk.
      EXPECT_EQ(calls.writeCalls, 1);
    }
  }
}

TEST(TextFileWriter, AbandonedWriteRemovesItsTemporaryFile) {
  ScratchFolder folder;
  writeBytes("mesh.raw", "kept");
  // Both kinds of temporary file are tried, since they are cleaned up differently: a named one has
  // to be removed from the folder, while an unnamed one was never listed in it.
  for (const bool named : {false, true}) {
    SCOPED_TRACE(named ? "named temporary" : "unnamed temporary");
    FaultyFileCalls calls;
    calls.namedTemporaries = named;
    {
      // The inner block ends the writer's life without closeTextFile, so the destructor alone has
      // to clean up before the listing is checked.
      TextFileWriter writer(calls);
      ASSERT_EQ(writer.openTextFile("mesh.raw"), "");
      writer.writeItem("half", false);
      // While it is written the temporary file has a name only where it must.
      EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), named ? 2 : 1);
    }
    EXPECT_EQ(folder.listing(), "mesh.raw\n");
    EXPECT_EQ(readBytes("mesh.raw"), "kept");
  }
}

// Runs a writer of `name` in a child process that is killed (SIGKILL) after
// writing 200 kB, before the file is finished; returns the child's id.
int killedWrite(const std::string& name, bool namedTemporaries) {
  const pid_t child = ::fork();
  // SIGKILL cannot be caught and runs no destructor, so whatever the child leaves in the folder is
  // what a real sudden end would leave.
  if (child == 0) {
    FaultyFileCalls calls;
    calls.namedTemporaries = namedTemporaries;
    TextFileWriter writer(calls);
    if (writer.openTextFile(name).empty()) writer.writeItem(std::string(200000, 'k'), false);
    ::raise(SIGKILL);
    ::_exit(1);  // never reached
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // The child has been waited for by now, so its id no longer belongs to a running process, which
  // the clean-up test below depends on.
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  return static_cast<int>(child);
}

TEST(TextFileWriter, KilledWriteLeavesNothingUnderAnyName) {
  ScratchFolder folder;
  writeBytes("mesh.raw", "kept");
  // With an unnamed temporary file the system itself frees the data once the last descriptor
  // closes, which happens even when the process is killed.
  killedWrite("mesh.raw", false);
  EXPECT_EQ(folder.listing(), "mesh.raw\n");
  EXPECT_EQ(readBytes("mesh.raw"), "kept");
}

TEST(TextFileWriter, NextWriteRemovesTheTemporaryFilesOfEndedProcesses) {
  ScratchFolder folder;
  writeBytes("mesh.raw", "kept");
  // Where every temporary file has a name, a killed write leaves its own.
  const int killed = killedWrite("mesh.raw", true);
  // The name carries the id of the process that wrote it: a child with id 4321 leaves
  // ".ffd-save-4321-0.tmp". This is how a later write can tell whose file it is and whether that
  // process has ended.
  const std::string left = ".ffd-save-" + std::to_string(killed) + "-0.tmp";
  EXPECT_EQ(folder.listing(), left + "\nmesh.raw\n");
  // Kept: a running process's temporary file (process 1 always runs), names
  // of other forms, and other folders' files.
  const std::string kept[] = {".ffd-save-1-0.tmp", ".ffd-save-x-0.tmp", left + ".keep",
                              "sub/" + left};
  std::filesystem::create_directory("sub");
  for (const std::string& name : kept) writeBytes(name, "kept");
  SystemFileCalls calls;
  // The write goes to another name than the killed one, so the clean-up must cover the folder and
  // not just leftovers of the same target.
  EXPECT_EQ(writeFile(calls, "other.raw", "new"), "");
  EXPECT_FALSE(std::filesystem::exists(left));
  for (const std::string& name : kept) EXPECT_TRUE(std::filesystem::exists(name)) << name;
  // Six entries: mesh.raw, other.raw, sub and the three kept names of this folder; the fourth kept
  // file lies inside sub.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), 6);
  EXPECT_EQ(readBytes("mesh.raw"), "kept");
}

TEST(TextFileWriter, ReplaceModeReplacesALinkInsteadOfFollowingIt) {
  ScratchFolder folder;
  std::filesystem::create_directory("elsewhere");
  writeBytes("elsewhere/victim.txt", "victim");
  std::filesystem::create_symlink("elsewhere/victim.txt", "side.mtl");
  // Following this link would create elsewhere/fresh.bin, just as following side.mtl would
  // overwrite victim.txt; the checks after the loop look for both.
  std::filesystem::create_symlink("elsewhere/fresh.bin", "dangling.bin");
  SystemFileCalls calls;
  for (const char* name : {"side.mtl", "dangling.bin"}) {
    SCOPED_TRACE(name);
    TextFileWriter writer(calls);
    ASSERT_EQ(writer.openTextFile(name, LinkAtName::Replace), "");
    // The target stays the name as given and is not resolved to the file the link points to.
    EXPECT_EQ(writer.target(), name);
    writer.writeItem("new", false);
    EXPECT_EQ(writer.closeTextFile(), "");
    // Both checks are needed, because is_regular_file follows links and would also be true for a
    // link to an ordinary file.
    EXPECT_FALSE(std::filesystem::is_symlink(name));
    EXPECT_TRUE(std::filesystem::is_regular_file(name));
    EXPECT_EQ(readBytes(name), "new");
  }
  EXPECT_EQ(readBytes("elsewhere/victim.txt"), "victim");
  EXPECT_FALSE(std::filesystem::exists("elsewhere/fresh.bin"));
  EXPECT_EQ(folder.listing(), "dangling.bin\nelsewhere\nside.mtl\n");
}

TEST(TextFileWriter, FinishedFilesAreReplacedOnlyWhenCommitted) {
  ScratchFolder folder;
  writeBytes("a.raw", "old a");
  writeBytes("b.raw", "old b");
  SystemFileCalls calls;
  // Two writers are open at once in one folder and one process, so their temporary files must not
  // share a name.
  TextFileWriter first(calls);
  TextFileWriter second(calls);
  ASSERT_EQ(first.openTextFile("a.raw"), "");
  ASSERT_EQ(second.openTextFile("b.raw"), "");
  first.writeItem("new a", false);
  second.writeItem("new b", false);
  ASSERT_EQ(first.finishTextFile(), "");
  ASSERT_EQ(second.finishTextFile(), "");
  // Both written, closed and named; neither target touched yet.
  EXPECT_EQ(readBytes("a.raw"), "old a");
  EXPECT_EQ(readBytes("b.raw"), "old b");
  // Four entries: the two old files and the two finished temporary files that wait for their
  // commit.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), 4);
  // Committed in the opposite order to the opening, to show that each commit replaces its own
  // target and no other.
  ASSERT_EQ(second.commitTextFile(), "");
  EXPECT_EQ(readBytes("b.raw"), "new b");
  EXPECT_EQ(readBytes("a.raw"), "old a");
  ASSERT_EQ(first.commitTextFile(), "");
  EXPECT_EQ(readBytes("a.raw"), "new a");
  EXPECT_EQ(folder.listing(), "a.raw\nb.raw\n");
}

TEST(FileSizeLimit, WritePastItFailsAsDiskFullInsteadOfEndingTheProgram) {
  ScratchFolder folder;
  writeBytes("mesh.raw", "kept");
  // The limit is set in a child process, as it would otherwise bind the tests that run after this
  // one; an ordinary user cannot raise a lowered hard limit again.
  const pid_t child = ::fork();
  if (child == 0) {
    // Past the limit the system sends SIGXFSZ, which by default ends the process. This call has to
    // come before the write, so that the write returns an error instead.
    letWritesFailPastTheFileSizeLimit();
    const rlimit bound{10000, 10000};
    ::setrlimit(RLIMIT_FSIZE, &bound);
    SystemFileCalls calls;
    // The 50000 bytes exceed the limit of 10000. The child reports through its exit code, since a
    // failed expectation inside it would not reach the parent's test results.
    const bool diskFull = writeFile(calls, "mesh.raw", std::string(50000, 'b')) == "Disk full";
    ::_exit(diskFull ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(folder.listing(), "mesh.raw\n");
  EXPECT_EQ(readBytes("mesh.raw"), "kept");
}

}  // namespace
