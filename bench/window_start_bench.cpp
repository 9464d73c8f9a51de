// Benchmark of the window program's start, run on an X display (under
// xvfb-run): from the spawn of ffd-modeler (FFD_MODELER names another one)
// to its first frame in the window (the first pixel that is not black, the
// window read every 2 ms once it is mapped; counter map_ms is the time to
// the map of the window that shows it), and its resident memory then (counter rss_kB, read from
// /proc 300 ms later). Each iteration starts and kills one program.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

extern char** environ;

namespace {

constexpr const char* windowTitle = "VELM FFD Modeler";

std::string modelerPath() {
  if (const char* named = std::getenv("FFD_MODELER"); named != nullptr) return named;
  return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "ffd-modeler").string();
}

// The resident set of process `pid` in kB (0 when it cannot be read).
long residentKilobytes(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return 0;
}

// The last top-level window titled windowTitle mapped since the last call
// (the program may make its window again), or `window` when there is none.
Window mappedWindow(Display* display, Window window) {
  while (XPending(display) > 0) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type != MapNotify) continue;
    char* name = nullptr;
    const bool found = XFetchName(display, event.xmap.window, &name) != 0 && name != nullptr &&
                       std::string(name) == windowTitle;
    if (name != nullptr) XFree(name);
    if (found) window = event.xmap.window;
  }
  return window;
}

// Whether any pixel of the window is not black (its even rows and columns).
bool showsAFrame(Display* display, Window window) {
  // Read from the root window where the window lies (whatever its visual).
  XWindowAttributes attributes;
  if (XGetWindowAttributes(display, window, &attributes) == 0) return false;
  const Window root = DefaultRootWindow(display);
  int x = 0;
  int y = 0;
  Window child = 0;
  if (XTranslateCoordinates(display, window, root, 0, 0, &x, &y, &child) == 0) return false;
  XImage* image = XGetImage(display, root, x, y, static_cast<unsigned>(attributes.width),
                            static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  if (image == nullptr) return false;
  bool lit = false;
  for (int y = 0; y < image->height && !lit; y += 2) {
    for (int x = 0; x < image->width && !lit; x += 2) lit = XGetPixel(image, x, y) != 0;
  }
  XDestroyImage(image);
  return lit;
}

// Waits until the program's window is mapped (mapTime) and then until it
// shows a frame (read every 2 ms), until `deadline`.
bool awaitFrame(Display* display, std::chrono::steady_clock::time_point start,
                std::chrono::steady_clock::time_point deadline, double& mapTime) {
  Window window = 0;
  while (std::chrono::steady_clock::now() < deadline) {
    const Window mapped = mappedWindow(display, window);
    if (mapped != window) {
      mapTime = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count();
      window = mapped;
    }
    if (window != 0 && showsAFrame(display, window)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

// Windows of the program may be gone before their name is asked for.
int ignoreError(Display*, XErrorEvent*) { return 0; }

void windowStart(benchmark::State& state) {
  XSetErrorHandler(ignoreError);
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    state.SkipWithError("no X display: run under xvfb-run");
    return;
  }
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  XSync(display, False);
  const std::string program = modelerPath();
  long rss = 0;
  double mapTime = 0.0;
  for (auto _ : state) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (const int fd : {0, 1, 2}) {
      posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
    }
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    pid_t pid = 0;
    const auto start = std::chrono::steady_clock::now();
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
      state.SkipWithError(("cannot start " + program).c_str());
      break;
    }
    double map = 0.0;
    const bool mapped = awaitFrame(display, start, start + std::chrono::seconds(10), map);
    const auto end = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    mapTime += map;
    if (mapped) {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      rss = residentKilobytes(pid);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    if (!mapped) {
      state.SkipWithError("no window showing a frame within 10 s");
      break;
    }
  }
  state.counters["rss_kB"] = static_cast<double>(rss);
  state.counters["map_ms"] = mapTime / static_cast<double>(state.iterations());
  XCloseDisplay(display);
}
BENCHMARK(windowStart)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
