#include "shell/replay.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <system_error>

#include "screen/key_script.h"
#include "screen/memory_backend.h"
#include "screen/png_writer.h"
#include "screen/screen.h"
#include "shell/modeller_program.h"
#include "shell/modeller_state.h"
#include "shell/program_options.h"

namespace {

constexpr std::array<ProgramOption, 3> replayOptions = {{
    {"--keys", "FILE", "key script to run (default -, standard input)"},
    {"--png", "FILE", "write the screen as a PNG image when the keys end"},
    {"--text", "FILE", "write the screen's text grid when the keys end"},
}};

constexpr ProgramSyntax replaySyntax = {
    .program = "ffd-replay",
    .summary = "Runs the FFD modeller headless from a key script.",
    .operands = "",
    .operandHelp = "",
    .maxOperands = 0,
    .options = replayOptions,
};

// Reads the whole stream; false on a read error (a folder given as the keys
// file fails here, not at its opening). The stream's read turns an error of
// the file buffer into its bad state instead of letting it escape.
[[nodiscard]] bool readAll(std::istream& in, std::string& bytes) {
  bytes.clear();
  std::array<char, 65536> buffer{};
  do {
    in.read(buffer.data(), buffer.size());
    bytes.append(buffer.data(), static_cast<std::size_t>(in.gcount()));
  } while (in);
  return !in.bad();
}

// Reads the whole file at `path` into `bytes`; the system's reason when it
// cannot ("No such file or directory", "Is a directory", ...), else "".
[[nodiscard]] std::string readFile(const std::string& path, std::string& bytes) {
  bytes.clear();
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return std::generic_category().message(errno);
  std::array<char, 65536> buffer{};
  std::size_t count = 0;
  while ((count = std::fread(buffer.data(), 1, buffer.size(), file)) > 0) {
    bytes.append(buffer.data(), count);
  }
  const int error = std::ferror(file) != 0 ? errno : 0;
  std::fclose(file);
  return error != 0 ? std::generic_category().message(error) : std::string();
}

[[nodiscard]] std::string writeText(const std::string& path, const std::string& text) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << text;
  file.close();
  if (!file) return "cannot write " + path;
  return {};
}

}  // namespace

int replayMain(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
               std::ostream& err) {
  const CommandLine line = parseCommandLine(replaySyntax, args);
  if (const std::optional<int> status = answerCommandLine(replaySyntax, line, out, err)) {
    return *status;
  }
  const struct {
    std::string keysFile, pngFile, textFile;
  } options = {optionValue(line, "--keys", "-"), optionValue(line, "--png", ""),
               optionValue(line, "--text", "")};

  std::string bytes;
  if (options.keysFile == "-") {
    if (!readAll(in, bytes)) {
      err << "ffd-replay: cannot read the keys from standard input\n";
      return 2;
    }
  } else {
    if (const std::string reason = readFile(options.keysFile, bytes); !reason.empty()) {
      err << "ffd-replay: cannot read the keys file " << options.keysFile << ": " << reason << "\n";
      return 2;
    }
  }
  KeyScript script = parseKeyScript(bytes);
  if (!script.error.empty()) {
    err << "ffd-replay: " << script.error << "\n";
    return 2;
  }

  MemoryBackend backend(std::move(script.keys), &out, &err, "ffd-replay");
  Screen screen(backend);
  ModellerState state = createModellerState();
  runModeller(state, screen);  // to the quit, or where it stands when the keys run out
  out.flush();
  int status = 0;

  if (!options.pngFile.empty()) {
    if (const std::string problem = writePng(screen.frame(), options.pngFile); !problem.empty()) {
      err << "ffd-replay: " << problem << "\n";
      status = 1;
    }
  }
  if (!options.textFile.empty()) {
    if (const std::string problem = writeText(options.textFile, screen.textGrid());
        !problem.empty()) {
      err << "ffd-replay: " << problem << "\n";
      status = 1;
    }
  }
  return status;
}
