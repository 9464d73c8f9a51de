// The children's side of an import or an export, shared by the ffd-import
// and ffd-export programs and the test program that stands in for them: the
// command line the parent gives, the bound on the child's address space, and
// the reading and writing of the transfers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// ffd-import --max-vertices N --max-triangles N --memory-bytes N [--parent PID] -- FILE
// ffd-export --write --max-vertices N --max-triangles N --memory-bytes N [--parent PID] -- FILE
struct ChildProgramOptions {
  bool write = false;  // an export: the model comes on standard input
  std::uint64_t maxVertices = 0;
  std::uint64_t maxTriangles = 0;
  std::uint64_t memoryBytes = 0;  // 0: no bound
  std::string path;
  // The modeller that started the child, which ends with it (0: none).
  std::uint64_t parentProcess = 0;
};

// The command line (argv[1] on) that parseChildProgramArguments reads back as `options`.
std::vector<std::string> childProgramArguments(const ChildProgramOptions& options);

// nullopt when the arguments are not that form.
[[nodiscard]] std::optional<ChildProgramOptions> parseChildProgramArguments(
    int argc, const char* const* argv);

// Bounds the address space of this process (RLIMIT_AS), so that an importer
// that runs away fails its allocations instead of taking the machine. Not
// applied in a sanitizer build (the sanitizers reserve terabytes of address
// space). Returns false when the bound could not be set.
bool limitAddressSpace(std::uint64_t bytes);

// True when limitAddressSpace sets a bound (false in a sanitizer build).
bool boundsAddressSpace();

// Has the system end this process (SIGKILL) when its parent ends, so that a
// child never outlives a modeller that was killed during its load or save
// (Linux; elsewhere nothing is done). Returns false when the parent is no
// longer `parentProcess` (it ended before the request took hold): the child
// then stops at once. Nothing is done for 0. The request belongs to the
// parent's thread that started the child, which waits in runChild until the
// child has ended, so it never ends first (ffd-apply starts children from
// several threads).
bool endWithParent(std::uint64_t parentProcess);

// Keeps the transfer channel (standard output, a pipe from the parent) on a
// descriptor of its own and points standard output and error at /dev/null,
// so that nothing a library prints can mix with the transfer. Returns the
// channel's descriptor, or -1.
int takeTransferChannel();

// Reads standard input to its end; false on a read error or when more than
// `limit` bytes come.
bool readTransfer(std::string& bytes, std::uint64_t limit);

// Writes all of `bytes` to `fd`; false on a write failure.
bool writeTransfer(int fd, std::string_view bytes);

// The whole of a child program: reads its command line (an export's when
// `write`; otherwise `usage` on standard error and status 2), ends with its
// parent (endWithParent), takes the transfer channel, bounds the address space, runs `work` (an
// allocation failure or an exception becomes a Failure transfer) and writes what it returns.
// Returns the exit status.
int runChildProgram(int argc, const char* const* argv, bool write, const char* usage,
                    std::string (*work)(const ChildProgramOptions& options));
