/*
 * Starts a helper program with its standard input and output tied to the parent and drives both
 * from one poll loop, so that output is read while input is still being sent. The loop ends when
 * the child closes its output or a bound is broken; the child is then killed if needed and reaped,
 * and its exit status helps decide the result. The path search and the memory reading beside it
 * keep no state between calls.
 */
#include "system/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>

extern char** environ;

namespace {

// Both ends of a pipe (or, for the child's input, of a socket pair, which
// the parent writes with MSG_NOSIGNAL: a child that stops reading gives an
// error, not SIGPIPE), closed when it goes.
struct Pipe {
  int ends[2] = {-1, -1};
  explicit Pipe(bool socket) {
    const int made = socket ? ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends)
                            : ::pipe2(ends, O_CLOEXEC);
    if (made < 0) ends[0] = ends[1] = -1;
  }
  ~Pipe() {
    closeEnd(0);
    closeEnd(1);
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  bool open() const { return ends[0] >= 0; }
  void closeEnd(int k) {
    if (ends[k] >= 0) ::close(ends[k]);
    // The -1 marks the end as closed, so the destructor after an early close does not close a
    // descriptor number the system may have given out again.
    ends[k] = -1;
  }
};

pid_t spawn(const std::string& program, const std::vector<std::string>& arguments, int input,
            int output) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Both pipe ends are close-on-exec but the copies dup2 makes are not, so the child keeps them
  // only as its standard streams.
  posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // A spawned process inherits blocked and ignored signals; the empty mask and the default actions
  // undo both, and posix_spawn applies them only because the two flags are set.
  sigset_t signals;
  sigemptyset(&signals);
  posix_spawnattr_setsigmask(&attributes, &signals);
  sigfillset(&signals);
  posix_spawnattr_setsigdefault(&attributes, &signals);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t child = -1;
  const int spawned =
      posix_spawn(&child, program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  return spawned == 0 ? child : -1;
}

// The number in the file at `path` (a control group's memory bound), or 0
// when there is none ("max", no file).
std::uint64_t boundInFile(const char* path) {
  std::ifstream file(path);
  std::uint64_t bytes = 0;
  return file >> bytes ? bytes : 0;
}

}  // namespace

std::uint64_t machineMemoryBytes() {
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long pageBytes = ::sysconf(_SC_PAGE_SIZE);
  std::uint64_t bytes = pages > 0 && pageBytes > 0 ? static_cast<std::uint64_t>(pages) *
                                                         static_cast<std::uint64_t>(pageBytes)
                                                   : 0;
  // cgroup v2, then v1 (whose "no bound" is a number near 2^63).
  for (const char* path :
       {"/sys/fs/cgroup/memory.max", "/sys/fs/cgroup/memory/memory.limit_in_bytes"}) {
    const std::uint64_t bound = boundInFile(path);
    // With 16 GiB of physical memory and a group bound of 2 GiB the result is 2 GiB; a bound above
    // the physical memory changes nothing.
    if (bound > 0 && (bytes == 0 || bound < bytes)) bytes = bound;
  }
  return bytes;
}

std::string helperProgramPath(const std::string& program, const char* variable,
                              const std::string& name) {
  if (!program.empty()) return program;
  if (const char* chosen = std::getenv(variable); chosen != nullptr && *chosen != 0) return chosen;
  if (const char* folder = std::getenv("FFD_PROGRAM_FOLDER"); folder != nullptr && *folder != 0) {
    return (std::filesystem::path(folder) / name).string();
  }
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return name;
  return (self.parent_path() / name).string();
}

std::uint64_t currentProcessId() { return static_cast<std::uint64_t>(::getpid()); }

ChildRun runChild(const std::string& program, const std::vector<std::string>& arguments,
                  std::string_view input, std::chrono::milliseconds timeLimit,
                  std::uint64_t outputLimit, const std::function<bool()>& keepWaiting) {
  ChildRun run;
  Pipe toChild(true);
  Pipe fromChild(false);
  if (!toChild.open() || !fromChild.open()) {
    run.end = ChildEnd::Failed;
    return run;
  }
  const pid_t child = spawn(program, arguments, toChild.ends[0], fromChild.ends[1]);
  // The parent must drop its copies of the child's ends: while it held the write end, the output
  // would never reach end of file.
  toChild.closeEnd(0);
  fromChild.closeEnd(1);
  if (child < 0) return run;  // NotStarted
  // With nothing to send, the child sees end of file at once, and written == input.size() already
  // holds as 0 == 0.
  if (input.empty()) toChild.closeEnd(1);

  using Clock = std::chrono::steady_clock;
  constexpr std::chrono::milliseconds callbackInterval{50};
  const auto deadline = Clock::now() + timeLimit;
  auto nextCall = Clock::now() + callbackInterval;
  bool ended = false;  // the output pipe closed
  bool withinBounds = true;
  ChildEnd stop = ChildEnd::Failed;  // why the bounds were left
  std::size_t written = 0;
  char piece[1 << 16];
  while (!ended && withinBounds) {
    const auto now = Clock::now();
    // The cast drops fractions, so less than 1 ms left counts as timed out.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
    if (left.count() <= 0) {
      withinBounds = false;
      stop = ChildEnd::TimedOut;
      break;
    }
    if (keepWaiting && now >= nextCall) {
      nextCall = now + callbackInterval;
      if (!keepWaiting()) {
        withinBounds = false;
        stop = ChildEnd::Cancelled;
        break;
      }
    }
    // Caps one wait so that keepWaiting gets its turn: with 5000 ms left poll waits at most 50 ms,
    // or 1000 ms without a callback; with 30 ms left, 30 ms.
    const long long longest = keepWaiting ? callbackInterval.count() : 1000;
    pollfd waiting[2] = {{fromChild.ends[0], POLLIN, 0}, {toChild.ends[1], POLLOUT, 0}};
    const nfds_t count = toChild.ends[1] >= 0 ? 2 : 1;
    const int ready =
        ::poll(waiting, count, static_cast<int>(std::min<long long>(left.count(), longest)));
    if (ready < 0 && errno != EINTR) withinBounds = false;
    if (ready <= 0) continue;
    if (count == 2 && (waiting[1].revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
      // Never blocks: the parent goes on reading while the child drains its input.
      const ssize_t sent =
          ::send(toChild.ends[1], input.data() + written,
                 std::min<std::size_t>(input.size() - written, std::size_t{1} << 16),
                 MSG_NOSIGNAL | MSG_DONTWAIT);
      if (sent > 0) written += static_cast<std::size_t>(sent);
      if ((sent < 0 && errno != EAGAIN && errno != EINTR) || written == input.size()) {
        toChild.closeEnd(1);  // all given, or the child stopped reading
      }
    }
    // A closed pipe with nothing left in it can report POLLHUP without POLLIN; read must still run
    // then, since its 0 is what ends the loop.
    if ((waiting[0].revents & (POLLIN | POLLERR | POLLHUP)) == 0) continue;
    const ssize_t got = ::read(fromChild.ends[0], piece, sizeof(piece));
    if (got < 0) {
      if (errno != EINTR && errno != EAGAIN) withinBounds = false;
    } else if (got == 0) {
      ended = true;
    } else if (run.output.size() + static_cast<std::size_t>(got) > outputLimit) {
      // The piece that would cross the limit is not appended; with a limit of 100 bytes, exactly
      // 100 are accepted and 101 end the run as Failed.
      withinBounds = false;
    } else {
      run.output.append(piece, static_cast<std::size_t>(got));
    }
  }
  if (!ended || !withinBounds) ::kill(child, SIGKILL);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // A closed output is not enough: a child that exits with 0 before all its input could be sent
  // counts as Failed.
  run.completed = ended && withinBounds && written == input.size() && WIFEXITED(status) &&
                  WEXITSTATUS(status) == 0;
  run.end = run.completed ? ChildEnd::Completed : withinBounds ? ChildEnd::Failed : stop;
  return run;
}
