// Fuzz target: the whole modeller fed an arbitrary key stream through the
// in-memory backend, in a private working folder that holds three mesh files
// ("m": five triangles, "h": coordinates near the float limit, "b": 1680
// triangles, beyond the array, kept whole and drawn through a proxy). The
// state invariants are checked each time the program asks for a key, the
// screen's once the keys have run out; a broken one, a failure that ends the
// program, a crash or a sanitizer report is a finding. Typed file names cannot
// leave the working folder. The fixtures are written once and again only when
// a session has changed one, so a run costs what the session costs.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "meshio/raw_format.h"
#include "one_thread.h"
#include "screen/key_codes.h"
#include "screen/key_script.h"
#include "screen/memory_backend.h"
#include "screen/screen.h"
#include "shell/modeller_program.h"
#include "shell/modeller_state.h"
#include "shell/state_invariants.h"
#include "support/generated_mesh.h"
#include "support/raw_text.h"

namespace {

constexpr std::string_view meshFixture =
    "0 0 0 1 0 0 0 1 0\r\n"
    "0 0 0 0 1 0 0 0 1\r\n"
    "0 0 0 0 0 1 1 0 0\r\n"
    "1 0 0 0 1 0 0 0 1\r\n"
    ".5 .5 .5 -.5 .25 0 .25 -.5 .75\r\n";
constexpr std::string_view hugeFixture =
    "3.4E+38 -3.4E+38 1E+38 -1E+38 3.4E+38 0 1 2 3\r\n"
    "-3.4E+38 -3.4E+38 -3.4E+38 1E-38 -1E-45 3.4E+38\r\n";

// The RAW text of "b", made once.
const std::string& bigFixture() {
  static const std::string text = rawTrianglesText(soupOf(generatedTorus(42, 20)).positions);
  return text;
}

std::filesystem::path workFolder;

// A fixture file and what identifies the version of it that was written.
struct Fixture {
  const char* name;
  std::string_view bytes;
  struct stat written {};
};

Fixture fixtures[] = {{"m", meshFixture}, {"h", hugeFixture}, {"b", {}}};

bool sameFile(const struct stat& a, const struct stat& b) {
  return a.st_ino == b.st_ino && a.st_size == b.st_size && a.st_mode == b.st_mode &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

void writeFixture(Fixture& fixture) {
  const std::filesystem::path path = workFolder / fixture.name;
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(fixture.bytes.data(), static_cast<std::streamsize>(fixture.bytes.size()));
  if (::lstat(path.c_str(), &fixture.written) != 0) {
    std::perror("lstat");
    std::abort();
  }
}

// The working folder as at the start: the three fixtures as written and
// nothing else. A fixture that a session replaced or touched is written anew.
void resetWorkFolder() {
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(workFolder, ignored)) {
    const std::string name = entry.path().filename().string();
    if (name != "m" && name != "h" && name != "b") {
      std::filesystem::remove_all(entry.path(), ignored);
    }
  }
  for (Fixture& fixture : fixtures) {
    struct stat now {};
    if (::lstat((workFolder / fixture.name).c_str(), &now) != 0 ||
        !sameFile(now, fixture.written)) {
      writeFixture(fixture);
    }
  }
}

// The keys of the input: a key script when it is one, else one key a byte (a
// zero byte and the byte after it make an extended key; LF is Enter). A "/"
// becomes "_", so typed file names stay inside the working folder.
std::vector<std::string> keysOf(std::string_view bytes) {
  KeyScript script = parseKeyScript(bytes);
  std::vector<std::string> keys;
  if (script.error.empty()) {
    keys = std::move(script.keys);
  } else {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      if (bytes[i] == '\0' && i + 1 < bytes.size()) {
        keys.push_back(std::string(1, '\0') + bytes[i + 1]);
        ++i;
      } else {
        keys.emplace_back(1, bytes[i] == '\n' ? keyEnter : bytes[i]);
      }
    }
  }
  for (std::string& key : keys) {
    if (key.size() == 1 && key[0] == '/') key[0] = '_';
  }
  return keys;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  keepToOneThread();
  std::string pattern = (std::filesystem::temp_directory_path() / "ffd-fuzz-session-XXXXXX");
  if (::mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    std::abort();
  }
  workFolder = pattern;
  fixtures[2].bytes = bigFixture();
  for (Fixture& fixture : fixtures) writeFixture(fixture);
  // The folder is removed when the fuzzer exits normally.
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(workFolder, ignored);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The session runs in the working folder; the fuzzer's own files (corpus,
  // artifacts) are written between runs, in the folder it was started in.
  // A crash inside a run leaves the current folder at the working folder, so
  // give the fuzzer an absolute -artifact_prefix.
  const std::filesystem::path startFolder = std::filesystem::current_path();
  std::filesystem::current_path(workFolder);
  resetWorkFolder();
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  ModellerState state = createModellerState();
  const CheckedSession session = runCheckedSession(state, keysOf(bytes), ScreenChecks::AtEnd);
  if (!session.failure.empty()) {
    std::fprintf(stderr, "session broken: %s\n", session.failure.c_str());
    std::abort();
  }
  std::filesystem::current_path(startFolder);
  return 0;
}
