// The headless program's entry point: keys from a file or standard input,
// "beep" lines as the only standard output, the PNG and text files written from
// the screen as it stands when the keys run out or the program quits, and usage
// errors that exit with status 2 before anything runs or is written; a save
// past the file-size limit is "Disk full" and the program goes on.
#include "shell/replay.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "screen/png_writer.h"
#include "session_keys.h"
#include "session_support.h"

namespace {

struct ReplayRun {
  int status = -1;
  std::string out;
  std::string err;
};

ReplayRun replay(const std::vector<std::string>& args, const std::string& stdinBytes) {
  std::istringstream in(stdinBytes);
  std::ostringstream out;
  std::ostringstream err;
  ReplayRun run;
  run.status = replayMain(args, in, out, err);
  run.out = out.str();
  run.err = err.str();
  return run;
}

struct RunCase {
  const char* name;
  std::vector<std::string> args;  // --png out.png --text out.txt are added
  std::string stdinBytes;
  std::string keysFile;  // written as keys.txt when not empty
  std::string script;    // the same keys, for the comparison session
  const char* out;
  bool quits;
};

TEST(ReplayTest, WritesTheScreenAsItStandsWhenTheKeysEndOrTheProgramQuits) {
  const RunCase cases[] = {
      {"keys end at a command key", {}, "xr", "", "xr", "beep\n", false},
      {"keys end in a prompt", {"--keys", "-"}, "l{Up}mesh", "", "l{Up}mesh", "", false},
      {"keys from a file",
       {"--keys", "keys.txt"},
       "ignored",
       "G{F1}Z{{",
       "G{F1}Z{{",
       "beep\nbeep\n",
       false},
      {"quit answered yes", {}, "xEy\rr", "", "xEy\rr", "beep\nbeep\n", true},
  };
  for (const RunCase& c : cases) {
    ScratchFolder folder;
    if (!c.keysFile.empty()) folder.write("keys.txt", c.keysFile);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--png", "out.png", "--text", "out.txt"});
    const ReplayRun run = replay(args, c.stdinBytes);
    EXPECT_EQ(run.status, 0) << c.name;
    EXPECT_EQ(run.out, c.out) << c.name;
    EXPECT_EQ(run.err, "") << c.name;

    const Session session(c.script);
    EXPECT_EQ(session.screen->programEnded(), c.quits) << c.name;
    EXPECT_EQ(folder.read("out.txt"), session.screen->textGrid()) << c.name;
    ASSERT_EQ(writePng(session.screen->frame(), "expected.png"), "") << c.name;
    EXPECT_EQ(folder.read("out.png"), folder.read("expected.png")) << c.name;
  }
}

TEST(ReplayTest, UsageErrorsExitWithStatus2AndRunNothing) {
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string stdinBytes;
    std::string errLine;  // the first line of the error stream
  } cases[] = {
      {"unknown option",
       {"--text", "out.txt", "--bogus"},
       "x",
       "ffd-replay: unknown option '--bogus'"},
      {"option without its file",
       {"--text", "out.txt", "--png"},
       "x",
       "ffd-replay: option --png needs FILE"},
      {"missing keys file",
       {"--text", "out.txt", "--keys", "missing.txt"},
       "x",
       "ffd-replay: cannot read the keys file missing.txt: No such file or directory"},
      {"missing keys file after an equals sign",
       {"--text=out.txt", "--keys=missing.txt"},
       "x",
       "ffd-replay: cannot read the keys file missing.txt: No such file or directory"},
      {"a folder as the keys file",
       {"--text", "out.txt", "--keys", "."},
       "x",
       "ffd-replay: cannot read the keys file .: Is a directory"},
      {"unknown key name", {"--text", "out.txt"}, "x{Nope}", ""},
  };
  for (const auto& c : cases) {
    ScratchFolder folder;
    const std::string before = folder.listing();
    const ReplayRun run = replay(c.args, c.stdinBytes);
    EXPECT_EQ(run.status, 2) << c.name;
    EXPECT_EQ(run.out, "") << c.name;  // the "x" key never ran
    EXPECT_NE(run.err, "") << c.name;
    if (!c.errLine.empty()) {
      EXPECT_EQ(run.err.substr(0, run.err.find('\n')), c.errLine);
    }
    EXPECT_EQ(folder.listing(), before) << c.name;
  }
}

// The ffd-replay program itself, run with the keys of `keys.txt` under a
// file-size limit (ulimit -f) of `limitBytes`; returns its wait status.
int replayProgramUnderFileSizeLimit(rlim_t limitBytes) {
  const char* folder = std::getenv("FFD_PROGRAM_FOLDER");
  const std::string program =
      (folder != nullptr ? std::filesystem::path(folder) : std::filesystem::current_path()) /
      "ffd-replay";
  const pid_t child = ::fork();
  if (child == 0) {
    const rlimit bound{limitBytes, limitBytes};
    ::setrlimit(RLIMIT_FSIZE, &bound);
    const int nothing = ::open("/dev/null", O_RDWR);
    ::dup2(nothing, STDIN_FILENO);
    ::dup2(nothing, STDOUT_FILENO);
    ::execl(program.c_str(), program.c_str(), "--keys", "keys.txt", "--text", "out.txt",
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return status;
}

TEST(ReplayTest, SavePastTheFileSizeLimitIsDiskFullAndTheProgramGoesOn) {
  ScratchFolder folder;
  // 400 triangles: some 30 kB of RAW text, past a limit of 8 kB (the text
  // grid, some 2.5 kB, fits).
  std::string mesh;
  for (int t = 0; t < 400; ++t) {
    const std::string x = std::to_string(t % 20) + ".123456";
    mesh += x + " 0.5 0.25 " + x + " 1.5 0.25 " + x + " 0.5 1.25\r\n";
  }
  folder.write("big.raw", mesh);
  folder.write("keys.txt", load("big.raw") + save("out.raw"));
  const int status = replayProgramUnderFileSizeLimit(8000);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_NE(folder.read("out.txt").find("Disk full"), std::string::npos) << folder.read("out.txt");
  EXPECT_EQ(folder.listing(), "big.raw\nkeys.txt\nout.txt\n");
}

}  // namespace

namespace {

// Every failed load and save is on standard error in full, behind the
// program's name, so that a batch job's log has it; the prompt line holds its
// first 60 columns.
TEST(ReplayTest, FailuresAreLoggedInFullOnStandardError) {
  ScratchFolder folder;
  const std::string longName = "a-model-with-a-rather-long-name-that-fills-the-row.dae";
  folder.write(longName, "not a model\n");
  const struct {
    const char* name;
    std::string keys;
    std::string logged;
  } cases[] = {
      {"importer's reason past the prompt line", load(longName),
       "Cannot read " + longName + ": Unable to read file, malformed XML"},
      {"missing RAW file", load("missing.raw"), "File not found"},
      {"save refused", load("missing.raw") + save("out.zae"),
       "File not found\nffd-replay: Cannot save as .zae: use .glb"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ReplayRun run = replay({"--text", "out.txt"}, c.keys);
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.err.starts_with("ffd-replay: " + c.logged)) << run.err;
    // Row 28 of the text grid against the last message logged.
    std::istringstream grid(folder.read("out.txt"));
    std::string promptRow;
    for (int row = 1; row <= 28; ++row) std::getline(grid, promptRow);
    std::string lastLogged = run.err.substr(run.err.rfind("ffd-replay: ") + 12);
    lastLogged.pop_back();  // its line end
    const std::size_t shown = std::min<std::size_t>(lastLogged.size(), 60);
    EXPECT_EQ(promptRow.substr(0, shown), lastLogged.substr(0, shown));
  }
}

}  // namespace
