// The command lines of the programs: options that take a value, the
// operands after them, --help or -h (the usage, one line an option) and
// --version. An unknown option, an option without its value or one operand
// too many is a usage error, which the programs answer with the usage on the
// error stream and status 2.
#pragma once

#include <iosfwd>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// One option that takes a value: "--name VALUE" or "--name=VALUE".
struct ProgramOption {
  std::string_view name;       // with its dashes: "--keys"
  std::string_view valueName;  // "FILE"
  std::string_view help;       // one line
};

// What a program accepts.
struct ProgramSyntax {
  std::string_view program;      // "ffd-replay"
  std::string_view summary;      // one line: what the program does
  std::string_view operands;     // "[FILE]", or "" for none
  std::string_view operandHelp;  // one line on the operands, "" for none
  std::size_t maxOperands = 0;
  std::span<const ProgramOption> options;
};

enum class CommandLineAction { Run, Help, Version, UsageError };

struct CommandLine {
  CommandLineAction action = CommandLineAction::Run;
  std::map<std::string, std::string, std::less<>> values;  // option name -> last value given
  std::vector<std::string> operands;
  std::string problem;  // UsageError: what was wrong, one line
};

// Reads `args` (without the program name) from left to right. --help (or
// -h) or --version anywhere before "--" decides the action at once. "--" ends the
// options: everything after it is an operand, as is "-" and every argument
// that does not begin with a dash.
CommandLine parseCommandLine(const ProgramSyntax& syntax, const std::vector<std::string>& args);

// The exit status when `line` ends the program at once: 0 after the usage
// (Help) or the version (Version) on `out`, 2 after "PROGRAM: problem" and the
// usage on `err` (UsageError). Nothing for Run.
std::optional<int> answerCommandLine(const ProgramSyntax& syntax, const CommandLine& line,
                                     std::ostream& out, std::ostream& err);

// The last value given for `option` ("--keys"), or `fallback` when none was.
std::string optionValue(const CommandLine& line, std::string_view option, std::string fallback);

// "usage: PROGRAM [--name VALUE]... OPERANDS", the summary, then one line for
// each option, the operands, --help and --version. Ends with a line end.
std::string usageText(const ProgramSyntax& syntax);

// "PROGRAM VERSION" and a line end.
std::string versionText(const ProgramSyntax& syntax);

// The version of both programs.
inline constexpr std::string_view programVersion = "1.1.0";
