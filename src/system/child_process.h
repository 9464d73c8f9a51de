// Running a helper program of the modeller (the Assimp children ffd-import
// and ffd-export) as a child process: found beside the running program,
// started with posix_spawn (safe in a program with threads: nothing of the
// parent runs in the child before its exec), fed its input through a pipe
// while its output is read from another, within a time and a byte bound and
// a bound on its address space that fits the machine.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// `program` when it is not empty, else the program named by the environment
// variable `variable` when set, else `name` in the folder FFD_PROGRAM_FOLDER
// names when that is set (the tests' build folder), else `name` in the folder
// of the running program.
std::string helperProgramPath(const std::string& program, const char* variable,
                              const std::string& name);

// How a child's run ended.
enum class ChildEnd {
  Completed,   // exited with status 0 within the time and byte bounds
  NotStarted,  // the program is missing or cannot be run
  TimedOut,    // still running when the time bound passed: killed
  Cancelled,   // the caller gave up waiting: killed
  Failed,      // a crash, a failing exit status, too much output or a broken pipe
};

// This process's id (what a child is told its parent is).
std::uint64_t currentProcessId();

// What a child wrote to its standard output, and how it ended.
struct ChildRun {
  std::string output;
  ChildEnd end = ChildEnd::NotStarted;
  bool completed = false;  // end == ChildEnd::Completed
};

// The bytes of memory of this machine: its physical memory, or the memory
// bound of the control group the program runs in when that is lower; 0 when
// neither can be read.
std::uint64_t machineMemoryBytes();

// The bound on a child's address space on a machine of `machineBytes` bytes
// of memory: half of it, and never less than 1 GiB (the program, its
// libraries and its stacks take address space of their own); 4 GiB when the
// machine's memory is not known (0).
std::uint64_t childMemoryBound(std::uint64_t machineBytes);

// `chosen` when it is not 0, else childMemoryBound(machineMemoryBytes()).
std::uint64_t childMemoryBytes(std::uint64_t chosen);

// Runs `program` with `arguments` (argv[1] on), writes `input` to its
// standard input and closes it, and reads its standard output until it
// closes, `timeLimit` passes or more than `outputLimit` bytes come; then the
// child is killed (if still running) and reaped. Its standard error goes to
// /dev/null. While it waits, `keepWaiting` (when given) is called at least
// every 50 ms; once it returns false the child is killed (Cancelled).
ChildRun runChild(const std::string& program, const std::vector<std::string>& arguments,
                  std::string_view input, std::chrono::milliseconds timeLimit,
                  std::uint64_t outputLimit, const std::function<bool()>& keepWaiting = {});
