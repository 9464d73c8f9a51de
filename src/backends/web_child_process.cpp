// The child processes of system/child_process.h in the web page: a child is
// a Web Worker the page starts (web/child_runner.js) running the program
// (ffd-import or ffd-export, compiled to WebAssembly) with a copy of the
// working folder, its standard input given whole and its standard output
// handed back whole. While it runs the program is suspended (Asyncify) and
// wakes every 50 ms to ask whether to keep waiting, as the desktop's wait
// does. A trap, a stack overflow or running out of the worker's memory ends
// the worker: a failed run. Supports: time and output bounds, giving up (the
// worker is ended). Does not support: environment variables naming other
// programs, a parent's process id (the workers end with the page).
#include <emscripten.h>

#include <algorithm>
#include <filesystem>

#include "system/child_process.h"

namespace {

// What the page's wait for a child returns.
enum ChildState : int {
  Running = 0,
  Exited = 1,     // the program returned; its status and output are kept
  Crashed = 2,    // a trap, a stack overflow, no memory left, or the worker failed
  TooMuch = 3,    // more output than allowed
  NoProgram = 4,  // the program's files could not be loaded
};

// The address space of a WebAssembly page program: 4 GiB.
constexpr std::uint64_t webAddressSpace = std::uint64_t{4} << 30;

}  // namespace

// clang-format off
EM_JS(int, ffdPageStartChild, (const char* program, const char* arguments, int argumentsLength,
                               const char* input, double inputLength, double outputLimit), {
  var list = [];
  var bytes = HEAPU8.subarray(arguments, arguments + argumentsLength);
  var from = 0;
  for (var k = 0; k < bytes.length; ++k) {
    if (bytes[k] === 0) {
      list.push(UTF8ArrayToString(bytes.subarray(from, k), 0));
      from = k + 1;
    }
  }
  return Module.page.startChild(UTF8ToString(program), list,
                                HEAPU8.slice(input, input + inputLength), outputLimit);
});
EM_ASYNC_JS(int, ffdPageAwaitChild, (int child, double milliseconds), {
  return await Module.page.awaitChild(child, milliseconds);
});
EM_JS(int, ffdPageChildStatus, (int child), {
  return Module.page.childResult(child).status;
});
EM_JS(double, ffdPageChildOutputSize, (int child), {
  return Module.page.childResult(child).output.length;
});
EM_JS(void, ffdPageTakeChildOutput, (int child, char* into), {
  HEAPU8.set(Module.page.childResult(child).output, into);
});
EM_JS(int, ffdPageChildReadAll, (int child), {
  return Module.page.childResult(child).readAll ? 1 : 0;
});
EM_JS(void, ffdPageEndChild, (int child), {
  Module.page.endChild(child);
});
// clang-format on

std::uint64_t machineMemoryBytes() { return webAddressSpace; }

std::string helperProgramPath(const std::string& program, const char*, const std::string& name) {
  return program.empty() ? name : program;
}

std::uint64_t currentProcessId() { return 0; }

ChildRun runChild(const std::string& program, const std::vector<std::string>& arguments,
                  std::string_view input, std::chrono::milliseconds timeLimit,
                  std::uint64_t outputLimit, const std::function<bool()>& keepWaiting) {
  ChildRun run;
  std::string list;
  for (const std::string& argument : arguments) list.append(argument).push_back('\0');
  const std::string name = std::filesystem::path(program).filename().string();
  const int child =
      ffdPageStartChild(name.c_str(), list.data(), static_cast<int>(list.size()), input.data(),
                        static_cast<double>(input.size()), static_cast<double>(outputLimit));
  if (child < 0) return run;  // NotStarted

  using Clock = std::chrono::steady_clock;
  constexpr std::chrono::milliseconds callbackInterval{50};
  const auto deadline = Clock::now() + timeLimit;
  int state = Running;
  while (state == Running) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) {
      run.end = ChildEnd::TimedOut;
      break;
    }
    state = ffdPageAwaitChild(child, static_cast<double>(std::min(left, callbackInterval).count()));
    if (state == Running && keepWaiting && !keepWaiting()) {
      run.end = ChildEnd::Cancelled;
      break;
    }
  }
  if (state == Exited) {
    run.output.resize(static_cast<std::size_t>(ffdPageChildOutputSize(child)));
    ffdPageTakeChildOutput(child, run.output.data());
    run.completed = ffdPageChildStatus(child) == 0 && ffdPageChildReadAll(child) != 0;
    run.end = run.completed ? ChildEnd::Completed : ChildEnd::Failed;
  } else if (state == NoProgram) {
    run.end = ChildEnd::NotStarted;
  } else if (state != Running) {
    run.end = ChildEnd::Failed;
  }
  ffdPageEndChild(child);
  return run;
}
