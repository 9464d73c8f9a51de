// The web page backend on Emscripten. The page (web/page.js) is reached as
// Module.page; the program calls it, never the other way round: while the
// program is suspended in a wait the page only queues keys and files, and the
// files are written into the working folder here, when the program is idle
// at a key wait, so no file changes under a command that is reading it.
// Nothing can be created outside the working folder: a save that names a
// place elsewhere ("../x.raw", "/tmp/x.raw") fails as a save into a missing
// folder does ("Path not found"), instead of landing where the page cannot
// list it.
#include "backends/web_backend.h"

#include <emscripten.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cassert>
#include <cerrno>
#include <cstdint>
#include <string>

#include "screen/key_codes.h"
#include "screen/palette.h"

namespace {

// The shortest time between two frames shown during long work, in milliseconds.
constexpr double progressInterval = 16.0;

// The longest key name the page sends ("Ctrl+Shift+Z").
constexpr int keyNameLimit = 32;

// The longest name of a dropped file, in UTF-8 bytes with the terminator
// (the page drops no file whose name is longer).
constexpr int fileNameLimit = 1024;

// The in-memory working folder: uploads land here, and a save writes here.
constexpr const char* workingFolder = "/work";

}  // namespace

// The page's side of each call; every one returns at once except ffdPageWait,
// which suspends the program until the page has a key or a file for it.
// clang-format off
EM_JS(void, ffdPageStart, (const char* folder, int missing), {
  var working = UTF8ToString(folder);
  // Every creation of a file, folder or link (and a rename's new name) asks
  // FS.mayCreate first.
  var mayCreate = FS.mayCreate;
  FS.mayCreate = function(parent, name) {
    return FS.getPath(parent) === working ? mayCreate(parent, name) : missing;
  };
  Module.page.start(working, FS);
});
EM_JS(void, ffdPagePresent, (const std::uint8_t* rgba, int width, int height, int duringWork), {
  Module.page.present(HEAPU8.subarray(rgba, rgba + width * height * 4), duringWork !== 0);
});
EM_JS(int, ffdPageTakeKey, (char* name, int capacity), {
  return stringToUTF8(Module.page.takeKey(), name, capacity);
});
EM_JS(int, ffdPageHasKey, (void), {
  return Module.page.hasKey() ? 1 : 0;
});
EM_JS(int, ffdPageTakeDroppedFile, (char* name, int capacity), {
  return stringToUTF8(Module.page.takeDroppedFile(), name, capacity);
});
EM_JS(int, ffdPageHasDroppedFile, (void), {
  return Module.page.hasDroppedFile() ? 1 : 0;
});
EM_JS(void, ffdPageStoreFiles, (void), {
  Module.page.storeFiles();
});
EM_ASYNC_JS(void, ffdPageWait, (void), {
  await new Promise(function(wakeUp) { Module.page.waitForInput(wakeUp); });
});
EM_JS(void, ffdPageBell, (void), {
  Module.page.bell();
});
EM_JS(int, ffdPageTakeCancel, (void), {
  return Module.page.takeCancel() ? 1 : 0;
});
EM_JS(void, ffdPageModelExtensions, (const char* list), {
  Module.page.setModelExtensions(UTF8ToString(list).split(' '));
});
EM_JS(void, ffdPageUnsavedWork, (int unsaved), {
  Module.page.unsavedWork(unsaved !== 0);
});
EM_JS(void, ffdPageAnswerOpen, (int open), {
  Module.page.answerOpen(open !== 0);
});
EM_JS(void, ffdPageEnded, (void), {
  Module.page.ended();
});
// clang-format on

namespace {

class WebBackend final : public Backend {
 public:
  void present(const Frame& frame) override { show(frame, false); }

  void progress(FrameSource& frame) override {
    if (emscripten_get_now() - lastShown_ < progressInterval) return;
    show(frame.currentFrame(), true);
    emscripten_sleep(0);  // back to the browser, which shows the frame and queues keys
  }

  std::string takeKey() override {
    std::array<char, keyNameLimit> name{};
    const int length = ffdPageTakeKey(name.data(), keyNameLimit);
    if (length == 0) return {};
    if (length == 1) return std::string(1, name[0]);
    return namedKeyCode(std::string_view(name.data(), static_cast<std::size_t>(length)));
  }

  bool waitForKey() override {
    ffdPageStoreFiles();
    while (ffdPageHasKey() == 0 && ffdPageHasDroppedFile() == 0) {
      ffdPageWait();
      ffdPageStoreFiles();
    }
    return true;  // the page's keyboard never ends
  }

  void bell() override { ffdPageBell(); }

  void unsavedWork(bool unsaved) override { ffdPageUnsavedWork(unsaved ? 1 : 0); }

  void answerOpen(bool open) override { ffdPageAnswerOpen(open ? 1 : 0); }

  bool takeCloseRequest() override { return false; }  // a tab closes without asking the program

  // An Esc among the keys typed during an import gives it up (the page drops
  // it and the keys before it).
  bool takeCancelRequest() override { return ffdPageTakeCancel() != 0; }

  // A file dropped on the page, by its name in the working folder, once it
  // has been written there.
  std::string takeDroppedFile() override {
    std::array<char, fileNameLimit> name{};
    const int length = ffdPageTakeDroppedFile(name.data(), fileNameLimit);
    return std::string(name.data(), static_cast<std::size_t>(length));
  }

 private:
  // Draws the frame on the canvas; `duringWork` while a command runs.
  void show(const Frame& frame, bool duringWork) {
    for (std::size_t i = 0; i < frame.pixels.size(); ++i) {
      const std::uint32_t rgb = defaultPalette[frame.pixels[i] & 15U];
      rgba_[4 * i] = static_cast<std::uint8_t>(rgb >> 16);
      rgba_[4 * i + 1] = static_cast<std::uint8_t>(rgb >> 8);
      rgba_[4 * i + 2] = static_cast<std::uint8_t>(rgb);
      rgba_[4 * i + 3] = 255;
    }
    ffdPagePresent(rgba_.data(), Frame::width, Frame::height, duringWork ? 1 : 0);
    lastShown_ = emscripten_get_now();
  }

  std::array<std::uint8_t, Frame::width * Frame::height * 4> rgba_{};  // R, G, B, A a pixel
  double lastShown_ = 0.0;  // milliseconds since the page started
};

}  // namespace

std::unique_ptr<Backend> openWebBackend() {
  ::mkdir(workingFolder, 0777);
  [[maybe_unused]] const int entered = ::chdir(workingFolder);
  assert(entered == 0 && "the in-memory working folder can be entered");
  ffdPageStart(workingFolder, ENOENT);
  return std::make_unique<WebBackend>();
}

void announceModelExtensions(std::span<const std::string_view> extensions) {
  std::string list;
  for (const std::string_view extension : extensions) {
    if (!list.empty()) list.push_back(' ');
    list.append(extension);
  }
  ffdPageModelExtensions(list.c_str());
}

void reportProgramEnd() { ffdPageEnded(); }
