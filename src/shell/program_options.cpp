/*
 * Turns program arguments into a CommandLine according to a ProgramSyntax, and answers the cases
 * that end the program. parseCommandLine prints nothing: it records an action, the operands and
 * the option values. answerCommandLine then prints help, version or the usage error and gives the
 * exit status, or nothing when the program should run. Help and version are built in, so a syntax
 * does not list them.
 */
#include "shell/program_options.h"

#include <algorithm>
#include <ostream>

namespace {

// The pointer refers into syntax.options, so it must not outlive them; null means no such option.
const ProgramOption* findOption(const ProgramSyntax& syntax, std::string_view name) {
  const auto found = std::find_if(syntax.options.begin(), syntax.options.end(),
                                  [&](const ProgramOption& o) { return o.name == name; });
  return found == syntax.options.end() ? nullptr : &*found;
}

CommandLine usageError(std::string problem) {
  // Starts from a new CommandLine, so operands and values parsed before the error are dropped.
  CommandLine line;
  line.action = CommandLineAction::UsageError;
  line.problem = std::move(problem);
  return line;
}

// "  --keys FILE" padded to the help column, the help, a line end.
void appendHelpLine(std::string& text, std::string_view left, std::string_view help) {
  constexpr std::size_t helpColumn = 16;
  text += "  ";
  text += left;
  // "--keys FILE" has 11 characters: 11 + 2 is below 16, so 3 blanks follow and the help starts
  // after column 16. From 14 characters on, a single blank separates the two.
  text.append(left.size() + 2 < helpColumn ? helpColumn - left.size() - 2 : 1, ' ');
  text += help;
  text += '\n';
}

}  // namespace

CommandLine parseCommandLine(const ProgramSyntax& syntax, const std::vector<std::string>& args) {
  CommandLine line;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Only the first "--" is consumed; a later one is an operand like everything after it.
    if (!optionsEnded && arg == "--") {
      optionsEnded = true;
      continue;
    }
    // A lone "-" counts as an operand, not as an option.
    if (optionsEnded || arg == "-" || !arg.starts_with('-')) {
      if (line.operands.size() >= syntax.maxOperands) {
        return usageError(syntax.maxOperands == 0 ? "unexpected argument '" + arg + "'"
                                                  : "too many arguments at '" + arg + "'");
      }
      line.operands.push_back(arg);
      continue;
    }
    // Returns at once, so what follows is not checked, while an error before it wins: "--help
    // --bad" shows the help, "--bad --help" is a usage error if --bad is unknown.
    if (arg == "--help" || arg == "-h") {
      line.action = CommandLineAction::Help;
      return line;
    }
    if (arg == "--version") {
      line.action = CommandLineAction::Version;
      return line;
    }
    // "--name=VALUE" gives the value in the same argument.
    const std::size_t equals = arg.starts_with("--") ? arg.find('=') : std::string::npos;
    // Split at the first '=': "--keys=a=b" gives the name "--keys" and the value "a=b". Without
    // one, equals is npos and the whole argument is the name.
    const std::string name = arg.substr(0, equals);
    const ProgramOption* option = findOption(syntax, name);
    if (option == nullptr) return usageError("unknown option '" + name + "'");
    if (equals != std::string::npos) {
      // An empty value is accepted, and a repeated option keeps its last value.
      line.values[name] = arg.substr(equals + 1);
      continue;
    }
    if (i + 1 >= args.size()) {
      return usageError("option " + arg + " needs " + std::string(option->valueName));
    }
    // The next argument is taken whatever it looks like, even with a leading '-', and the
    // increment keeps the loop from reading it again.
    line.values[arg] = args[++i];
  }
  return line;
}

std::string optionValue(const CommandLine& line, std::string_view option, std::string fallback) {
  const auto found = line.values.find(option);
  // An option given with an empty value counts as given, so the fallback is not used.
  return found == line.values.end() ? fallback : found->second;
}

std::string usageText(const ProgramSyntax& syntax) {
  std::string text = "usage: ";
  text += syntax.program;
  for (const ProgramOption& option : syntax.options) {
    text += " [";
    text += option.name;
    text += ' ';
    text += option.valueName;
    text += ']';
  }
  if (!syntax.operands.empty()) {
    text += ' ';
    text += syntax.operands;
  }
  text += '\n';
  text += syntax.summary;
  text += '\n';
  for (const ProgramOption& option : syntax.options) {
    // The joined string is a temporary that lives until the call returns, long enough for the view
    // passed to it.
    appendHelpLine(text, std::string(option.name) + " " + std::string(option.valueName),
                   option.help);
  }
  if (!syntax.operandHelp.empty()) appendHelpLine(text, syntax.operands, syntax.operandHelp);
  appendHelpLine(text, "-h, --help", "show this help and exit");
  appendHelpLine(text, "--version", "show the version and exit");
  return text;
}

std::string versionText(const ProgramSyntax& syntax) {
  return std::string(syntax.program) + " " + std::string(programVersion) + "\n";
}

std::optional<int> answerCommandLine(const ProgramSyntax& syntax, const CommandLine& line,
                                     std::ostream& out, std::ostream& err) {
  switch (line.action) {
    case CommandLineAction::Help:
      out << usageText(syntax);
      return 0;
    case CommandLineAction::Version:
      out << versionText(syntax);
      return 0;
    case CommandLineAction::UsageError:
      // The problem and the usage go to `err`, which keeps `out` free of them.
      err << syntax.program << ": " << line.problem << "\n" << usageText(syntax);
      return 2;
    case CommandLineAction::Run:
      break;
  }
  // No status: the caller goes on with the parsed line.
  return std::nullopt;
}
