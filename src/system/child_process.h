// Running a helper program of the modeller (the Assimp children ffd-import
// and ffd-export) as a child process: found beside the running program,
// started with posix_spawn (safe in a program with threads: nothing of the
// parent runs in the child before its exec), fed its input through a pipe
// while its output is read from another, within a time and a byte bound.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// `program` when it is not empty, else the program named by the environment
// variable `variable` when set, else `name` in the folder FFD_PROGRAM_FOLDER
// names when that is set (the tests' build folder), else `name` in the folder
// of the running program.
std::string helperProgramPath(const std::string& program, const char* variable,
                              const std::string& name);

// This process's id (what a child is told its parent is).
std::uint64_t currentProcessId();

// What a child wrote to its standard output, and how it ended.
struct ChildRun {
  std::string output;
  bool completed = false;  // exited with status 0 within the time and byte bounds
};

// Runs `program` with `arguments` (argv[1] on), writes `input` to its
// standard input and closes it, and reads its standard output until it
// closes, `timeLimit` passes or more than `outputLimit` bytes come; then the
// child is killed (if still running) and reaped. Its standard error goes to
// /dev/null.
ChildRun runChild(const std::string& program, const std::vector<std::string>& arguments,
                  std::string_view input, std::chrono::milliseconds timeLimit,
                  std::uint64_t outputLimit);
