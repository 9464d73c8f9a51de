/*
 * Runs one piece of work in a child process and sends its result to the parent as bytes on what
 * was standard output. The options travel as a command line, and childProgramArguments writes the
 * form that parseChildProgramArguments reads, so the two must change together. runChildProgram
 * fixes the order: parse, bind to the parent, take the channel, limit memory, work, write. An
 * exception from the work becomes an encoded failure, so exit status 0 means that a transfer was
 * written, not that the work succeeded.
 */
#include "meshio/child_program.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <utility>

#include "meshio/model_transfer.h"

namespace {

// The whole text must be one decimal number: "12x" stops before the end, and "", "-1" and a value
// beyond 64 bits fail too.
bool readCount(const char* text, std::uint64_t& value) {
  const char* end = text + std::strlen(text);
  const auto [stop, error] = std::from_chars(text, end, value);
  return error == std::errc() && stop == end && stop != text;
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif
#else
constexpr bool sanitized = false;
#endif

}  // namespace

std::vector<std::string> childProgramArguments(const ChildProgramOptions& options) {
  std::vector<std::string> arguments;
  if (options.write) arguments.emplace_back("--write");
  for (const auto& [name, value] : {std::pair{"--max-vertices", options.maxVertices},
                                    std::pair{"--max-triangles", options.maxTriangles},
                                    std::pair{"--memory-bytes", options.memoryBytes}}) {
    arguments.emplace_back(name);
    arguments.push_back(std::to_string(value));
  }
  if (options.parentProcess != 0) {
    arguments.emplace_back("--parent");
    arguments.push_back(std::to_string(options.parentProcess));
  }
  // Ends the options, so a path that itself begins with dashes is still read as the path.
  arguments.emplace_back("--");
  arguments.push_back(options.path);
  return arguments;
}

std::optional<ChildProgramOptions> parseChildProgramArguments(int argc, const char* const* argv) {
  ChildProgramOptions options;
  int k = 1;
  if (k < argc && std::string_view(argv[k]) == "--write") {
    options.write = true;
    ++k;
  }
  for (; k + 1 < argc; k += 2) {
    const std::string_view option = argv[k];
    if (option == "--") break;
    std::uint64_t value = 0;
    if (!readCount(argv[k + 1], value)) return std::nullopt;
    if (option == "--max-vertices") {
      options.maxVertices = value;
    } else if (option == "--max-triangles") {
      options.maxTriangles = value;
    } else if (option == "--memory-bytes") {
      options.memoryBytes = value;
    } else if (option == "--parent" && value != 0) {
      options.parentProcess = value;
    } else {
      return std::nullopt;
    }
  }
  // Exactly the separator and one path must remain: with "prog --max-vertices 10 -- a.obj", argc
  // is 5, the loop stops at k = 3, and 3 + 2 matches.
  if (k + 2 != argc || std::string_view(argv[k]) != "--") return std::nullopt;
  options.path = argv[k + 1];
  return options;
}

bool limitAddressSpace(std::uint64_t bytes) {
  if (bytes == 0 || !boundsAddressSpace()) return true;
  const rlimit bound{static_cast<rlim_t>(bytes), static_cast<rlim_t>(bytes)};
  return ::setrlimit(RLIMIT_AS, &bound) == 0;
}

// AddressSanitizer reserves a huge range of addresses for its shadow memory, which a limit on
// address space would count.
bool boundsAddressSpace() { return !sanitized; }

bool endWithParent(std::uint64_t parentProcess) {
  if (parentProcess == 0) return true;
#ifdef __linux__
  if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) return false;
#endif
  // A parent that ended before the request was made is no longer the parent.
  return static_cast<std::uint64_t>(::getppid()) == parentProcess;
}

int takeTransferChannel() {
  // The duplicate is numbered 3 or higher, clear of the standard descriptors, and keeps the pipe
  // open once descriptor 1 is replaced below. Anything a library prints then goes to /dev/null
  // instead of into the transfer.
  const int channel = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
  const int nothing = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (channel < 0 || nothing < 0) return -1;
  if (::dup2(nothing, STDOUT_FILENO) < 0 || ::dup2(nothing, STDERR_FILENO) < 0) return -1;
  ::close(nothing);
  return channel;
}

bool readTransfer(std::string& bytes, std::uint64_t limit) {
  char piece[1 << 16];
  for (;;) {
    const ssize_t count = ::read(STDIN_FILENO, piece, sizeof(piece));
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return false;
    if (count == 0) return true;
    // Checked before appending, so `bytes` never grows past the limit; a transfer of exactly
    // `limit` bytes passes.
    if (bytes.size() + static_cast<std::size_t>(count) > limit) return false;
    bytes.append(piece, static_cast<std::size_t>(count));
  }
}

bool writeTransfer(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t count = ::write(fd, bytes.data(), bytes.size());
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return false;
    // A pipe may take only part of the bytes, so the next round sends the rest.
    bytes.remove_prefix(static_cast<std::size_t>(count));
  }
  return true;
}

int runChildProgram(int argc, const char* const* argv, bool write, const char* usage,
                    std::string (*work)(const ChildProgramOptions& options)) {
  const auto options = parseChildProgramArguments(argc, argv);
  // This must come before takeTransferChannel, which silences stderr and would swallow the usage
  // text.
  if (!options || options->write != write) {
    std::fputs(usage, stderr);
    return 2;
  }
  if (!endWithParent(options->parentProcess)) return 1;
  const int channel = takeTransferChannel();
  if (channel < 0 || !limitAddressSpace(options->memoryBytes)) return 1;
  std::string bytes;
  try {
    bytes = work(*options);
  } catch (const std::bad_alloc&) {
    bytes = encodeFailure(outOfMemoryReason);
  } catch (const std::exception& failure) {
    bytes = encodeFailure(failure.what());
  }
  return writeTransfer(channel, bytes) ? 0 : 1;
}
