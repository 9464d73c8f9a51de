// The command lines of both programs: options with values, operands, "--",
// --help and --version (status 0, text on standard output), and usage errors
// (status 2, the usage on the error stream): an unknown option, an option
// without its value, one operand too many.
#include "shell/program_options.h"

#include <gtest/gtest.h>

#include <array>
#include <sstream>

#include "shell/modeller_program.h"
#include "shell/replay.h"

namespace {

// Feeds argument lists to the command-line code and checks what comes back. The first three tests
// call parseCommandLine, usageText and versionText directly with testSyntax, a made-up program, so
// they do not depend on the options of either real program. The last two go through runReplay and
// runModelerCommandLine, which put string streams in place of the standard ones and gather status
// and text in a ProgramRun. Apart from the usage text, the tests are tables run row by row.
constexpr std::array<ProgramOption, 2> testOptions = {{
    {"--keys", "FILE", "key script"},
    {"--png", "FILE", "image out"},
}};

// With one operand allowed, "b.raw" in {"a.raw", "b.raw"} is the first word over the limit, and
// the one the message names.
constexpr ProgramSyntax testSyntax = {
    .program = "prog",
    .summary = "Does things.",
    .operands = "[FILE]",
    .operandHelp = "file to open",
    .maxOperands = 1,
    .options = testOptions,
};

TEST(ProgramOptions, ParsesOptionsOperandsHelpAndVersion) {
  using Values = std::map<std::string, std::string, std::less<>>;
  // An option takes the next word whatever it looks like, so {"--keys", "--png"} sets --keys to
  // "--png". With an equals sign the split is at the first one: "--keys=a=b.txt" gives "a=b.txt",
  // and "--png=" gives an empty value, not a missing one.
  const struct {
    const char* name;
    std::vector<std::string> args;
    CommandLineAction action;
    Values values;
    std::vector<std::string> operands;
  } cases[] = {
      {"nothing", {}, CommandLineAction::Run, {}, {}},
      {"operand only", {"mesh.obj"}, CommandLineAction::Run, {}, {"mesh.obj"}},
      {"options and operand",
       {"--keys", "k.txt", "m.raw", "--png", "o.png"},
       CommandLineAction::Run,
       {{"--keys", "k.txt"}, {"--png", "o.png"}},
       {"m.raw"}},
      {"last value wins",
       {"--png", "a", "--png", "b"},
       CommandLineAction::Run,
       {{"--png", "b"}},
       {}},
      {"value that looks like an option",
       {"--keys", "--png"},
       CommandLineAction::Run,
       {{"--keys", "--png"}},
       {}},
      {"dash is an operand", {"-"}, CommandLineAction::Run, {}, {"-"}},
      {"double dash ends the options", {"--", "--help"}, CommandLineAction::Run, {}, {"--help"}},
      {"help", {"--help"}, CommandLineAction::Help, {}, {}},
      {"help after other arguments",
       {"m.raw", "--help", "--bogus"},
       CommandLineAction::Help,
       {},
       {}},
      {"version", {"--version"}, CommandLineAction::Version, {}, {}},
      {"short help", {"-h"}, CommandLineAction::Help, {}, {}},
      {"value after an equals sign",
       {"--keys=k.txt", "--png=", "m.raw"},
       CommandLineAction::Run,
       {{"--keys", "k.txt"}, {"--png", ""}},
       {"m.raw"}},
      {"equals sign inside the value",
       {"--keys=a=b.txt"},
       CommandLineAction::Run,
       {{"--keys", "a=b.txt"}},
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const CommandLine line = parseCommandLine(testSyntax, c.args);
    EXPECT_EQ(line.action, c.action);
    EXPECT_EQ(line.problem, "");
    // Values and operands count only for a run; for {"m.raw", "--help", "--bogus"} the test leaves
    // open whether "m.raw" is kept.
    if (c.action != CommandLineAction::Run) continue;
    EXPECT_EQ(line.values, c.values);
    EXPECT_EQ(line.operands, c.operands);
  }
}

TEST(ProgramOptions, UsageErrorsSayWhatWasWrong) {
  const struct {
    const char* name;
    std::vector<std::string> args;
    // The bare message, without program name or line end; for "--bogus=1" it names the option
    // without its value.
    const char* problem;
  } cases[] = {
      {"unknown option", {"--bogus"}, "unknown option '--bogus'"},
      {"single-dash option", {"-x"}, "unknown option '-x'"},
      {"unknown option with a value", {"--bogus=1"}, "unknown option '--bogus'"},
      {"option without its value", {"m.raw", "--keys"}, "option --keys needs FILE"},
      {"operand too many", {"a.raw", "b.raw"}, "too many arguments at 'b.raw'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const CommandLine line = parseCommandLine(testSyntax, c.args);
    EXPECT_EQ(line.action, CommandLineAction::UsageError);
    EXPECT_EQ(line.problem, c.problem);
  }
}

TEST(ProgramOptions, UsageListsEveryOptionOnALineOfItsOwn) {
  // The help texts line up 14 columns after the indent: "--keys FILE" is 11 characters plus 3
  // spaces, "--version" 9 plus 5.
  EXPECT_EQ(usageText(testSyntax),
            "usage: prog [--keys FILE] [--png FILE] [FILE]\n"
            "Does things.\n"
            "  --keys FILE   key script\n"
            "  --png FILE    image out\n"
            "  [FILE]        file to open\n"
            "  -h, --help    show this help and exit\n"
            "  --version     show the version and exit\n");
  EXPECT_EQ(versionText(testSyntax), "prog " + std::string(programVersion) + "\n");
}

struct ProgramRun {
  int status = -1;
  std::string out;
  std::string err;
};

// The input holds one key, "x", which would beep on the output if it ran; the empty output
// expected for an unknown option therefore also shows that no key was run.
ProgramRun runReplay(const std::vector<std::string>& args) {
  std::istringstream in("x");
  std::ostringstream out, err;
  ProgramRun run;
  run.status = replayMain(args, in, out, err);
  run.out = out.str();
  run.err = err.str();
  return run;
}

// An empty result means that the program should go on and open its window or file, so it is turned
// into -1, which no exit status here uses. The caller passes startFile in to see whether it was
// written.
ProgramRun runModelerCommandLine(const std::vector<std::string>& args, std::string& startFile) {
  std::ostringstream out, err;
  ProgramRun run;
  run.status = readModelerCommandLine(args, out, err, startFile).value_or(-1);
  run.out = out.str();
  run.err = err.str();
  return run;
}

// Help and version go to standard output with status 0 and run nothing; a
// usage error puts the usage on the error stream with status 2.
TEST(ProgramOptions, BothProgramsAnswerHelpVersionAndUnknownOptions) {
  const struct {
    const char* name;
    std::vector<std::string> args;
    int status;
    const char* outStart;  // "" when nothing is written there
    const char* errStart;
  } cases[] = {
      {"help", {"--help"}, 0, "usage: ", ""},
      {"short help", {"-h"}, 0, "usage: ", ""},
      {"version", {"--version"}, 0, "ffd-", ""},
      {"unknown option", {"--bogus"}, 2, "", "ffd-"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string startFile = "unchanged";
    for (const ProgramRun& run : {runReplay(c.args), runModelerCommandLine(c.args, startFile)}) {
      EXPECT_EQ(run.status, c.status);
      EXPECT_TRUE(run.out.starts_with(c.outStart)) << run.out;
      // Every string starts with "", so the check above passes for any text when nothing is
      // expected; comparing emptiness closes that gap.
      EXPECT_EQ(run.out.empty(), std::string(c.outStart).empty()) << run.out;
      EXPECT_TRUE(run.err.starts_with(c.errStart)) << run.err;
      EXPECT_EQ(run.err.empty(), std::string(c.errStart).empty()) << run.err;
      EXPECT_EQ(run.err.find("usage: ") != std::string::npos, c.status == 2);
    }
    EXPECT_EQ(startFile, "unchanged");
  }
}

TEST(ProgramOptions, ModelerTakesOneFileToOpen) {
  const struct {
    const char* name;
    std::vector<std::string> args;
    int status;  // -1: the program runs
    const char* startFile;
  } cases[] = {
      {"no file", {}, -1, ""},
      {"a file", {"duck.glb"}, -1, "duck.glb"},
      {"a file named like an option", {"--", "--help"}, -1, "--help"},
      {"two files", {"a.raw", "b.raw"}, 2, "unchanged"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A marker that no row passes as a file: a run without a file must overwrite it with "", while
    // a usage error must leave it alone.
    std::string startFile = "unchanged";
    const ProgramRun run = runModelerCommandLine(c.args, startFile);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(startFile, c.startFile);
  }
}

}  // namespace
