// The children's command line: what the parent builds reads back as the same
// options, for an import and an export; malformed command lines are refused.
// A child ends when the modeller that started it is killed.
#include "meshio/child_program.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "support/scratch_folder.h"
#include "system/child_process.h"

namespace {

std::optional<ChildProgramOptions> parsed(const std::vector<std::string>& arguments) {
  std::vector<const char*> argv = {"child"};
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  return parseChildProgramArguments(static_cast<int>(argv.size()), argv.data());
}

TEST(ImportChildArguments, ReadBackAsBuilt) {
  for (const bool write : {false, true}) {
    ChildProgramOptions options{write, 20'000'000, 40'000'000, std::uint64_t{12} << 30,
                                "-odd name.obj"};
    options.parentProcess = 4321;
    const auto back = parsed(childProgramArguments(options));
    ASSERT_TRUE(back.has_value()) << "write " << write;
    EXPECT_EQ(back->write, write);
    EXPECT_EQ(back->maxVertices, 20'000'000U);
    EXPECT_EQ(back->maxTriangles, 40'000'000U);
    EXPECT_EQ(back->memoryBytes, std::uint64_t{12} << 30);
    EXPECT_EQ(back->path, "-odd name.obj");
    EXPECT_EQ(back->parentProcess, 4321U);
  }
}

TEST(ImportChildArguments, MalformedCommandLinesAreRefused) {
  const std::vector<std::vector<std::string>> refused = {
      {},
      {"model.obj"},
      {"--", "a.obj", "b.obj"},
      {"--max-vertices", "12x", "--", "a.obj"},
      {"--max-vertices", "-1", "--", "a.obj"},
      {"--colour", "1", "--", "a.obj"},
      {"--max-vertices", "--", "a.obj"},
      {"--max-vertices", "5", "a.obj"},
      {"--max-vertices", "5", "--write", "--", "a.obj"},
      {"--parent", "0", "--", "a.obj"},
  };
  for (const auto& arguments : refused) {
    std::string line;
    for (const std::string& argument : arguments) line += argument + " ";
    EXPECT_FALSE(parsed(arguments).has_value()) << line;
  }
}

// The process whose command line holds `text` (0 when there is none).
pid_t processNaming(const std::string& text) {
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream file(entry.path() / "cmdline", std::ios::binary);
    const std::string line((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    if (line.find(text) != std::string::npos) return static_cast<pid_t>(std::stoi(name));
  }
  return 0;
}

// True when the process is gone or a zombie (ended, not yet reaped by its new parent).
bool processEnded(pid_t process) {
  std::ifstream file("/proc/" + std::to_string(process) + "/stat");
  std::string line;
  if (!std::getline(file, line)) return true;
  const std::size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

TEST(ImportChild, EndsWhenTheModellerThatStartedItIsKilled) {
  const ScratchFolder folder;
  // The real importer, busy for some 20 s with 4 GiB of zeros (a sparse
  // file: the import reads only regular files, so a FIFO cannot hold it).
  writeBytes("blocking.obj", "");
  ASSERT_EQ(::truncate("blocking.obj", off_t{4} << 30), 0);
  const std::string path = (folder.path() / "blocking.obj").string();
  const pid_t modeller = ::fork();
  if (modeller == 0) {
    ChildProgramOptions options{false, 1000, 1000, 0, path};
    options.parentProcess = currentProcessId();
    runChild(helperProgramPath("", "FFD_IMPORT_PROGRAM", "ffd-import"),
             childProgramArguments(options), "", std::chrono::seconds(60), 1 << 20);
    ::_exit(0);
  }
  pid_t child = 0;
  for (int wait = 0; wait < 500 && child == 0; ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    child = processNaming(path);
  }
  ::kill(modeller, SIGKILL);
  ::waitpid(modeller, nullptr, 0);
  ASSERT_NE(child, 0) << "the importer did not start";
  bool ended = false;
  for (int wait = 0; wait < 500 && !ended; ++wait) {
    ended = processEnded(child);
    if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!ended) ::kill(child, SIGKILL);  // nothing of the test is left running
  EXPECT_TRUE(ended) << "the importer outlived the modeller";
}

// A child whose parent ended before it asked to end with it has a parent
// other than the one named, and stops.
TEST(ImportChild, StopsWhenItsParentIsNotTheOneNamed) {
  EXPECT_TRUE(endWithParent(0));
  const pid_t child = ::fork();
  if (child == 0) {
    const auto parent = static_cast<std::uint64_t>(::getppid());
    ::_exit(!endWithParent(parent + 1) && endWithParent(parent) ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
