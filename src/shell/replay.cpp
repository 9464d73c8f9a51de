// ffd-replay: runs the modeller on an in-memory screen from a key script and
// writes the screen as PNG and as text when the keys run out or the program
// ends. Beeps are reported on standard output as "beep" lines.
#include "shell/replay.h"

#include <array>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "screen/key_script.h"
#include "screen/memory_backend.h"
#include "screen/png_writer.h"
#include "screen/screen.h"
#include "shell/modeller_program.h"
#include "shell/modeller_state.h"

namespace {

struct ReplayOptions {
  std::string keysFile = "-";
  std::string pngFile;
  std::string textFile;
};

constexpr std::string_view usage = "usage: ffd-replay [--keys FILE] [--png FILE] [--text FILE]";

// Parses the options; returns an error text, or "" when they are good.
std::string parseOptions(const std::vector<std::string>& args, ReplayOptions& options) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    std::string* target = nullptr;
    if (arg == "--keys") target = &options.keysFile;
    if (arg == "--png") target = &options.pngFile;
    if (arg == "--text") target = &options.textFile;
    if (target == nullptr) return "unknown option '" + arg + "'";
    if (i + 1 >= args.size()) return "option " + arg + " needs a file name";
    *target = args[++i];
  }
  return {};
}

// Reads the whole stream; false on a read error (a folder given as the keys
// file fails here, not at its opening). The stream's read turns an error of
// the file buffer into its bad state instead of letting it escape.
bool readAll(std::istream& in, std::string& bytes) {
  bytes.clear();
  std::array<char, 65536> buffer{};
  do {
    in.read(buffer.data(), buffer.size());
    bytes.append(buffer.data(), static_cast<std::size_t>(in.gcount()));
  } while (in);
  return !in.bad();
}

std::string writeText(const std::string& path, const std::string& text) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << text;
  file.close();
  if (!file) return "cannot write " + path;
  return {};
}

}  // namespace

int replayMain(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
               std::ostream& err) {
  ReplayOptions options;
  if (const std::string problem = parseOptions(args, options); !problem.empty()) {
    err << "ffd-replay: " << problem << "\n" << usage << "\n";
    return 2;
  }

  std::string bytes;
  if (options.keysFile == "-") {
    if (!readAll(in, bytes)) {
      err << "ffd-replay: cannot read the keys from standard input\n";
      return 2;
    }
  } else {
    std::ifstream file(options.keysFile, std::ios::binary);
    if (!file || !readAll(file, bytes)) {
      err << "ffd-replay: cannot read the keys file " << options.keysFile << "\n";
      return 2;
    }
  }
  KeyScript script = parseKeyScript(bytes);
  if (!script.error.empty()) {
    err << "ffd-replay: " << script.error << "\n";
    return 2;
  }

  MemoryBackend backend(std::move(script.keys), &out);
  Screen screen(backend);
  ModellerState state = createModellerState();
  int status = 0;
  try {
    runModeller(state, screen);
  } catch (const InputEnded&) {
    // The keys ran out: the run stops where it stands.
  } catch (const ProgramFailure& failure) {
    err << failure.message << "\n";
    status = 1;
  }
  out.flush();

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
