#include "backends/sdl_backend.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string_view>
#include <vector>

#include "screen/key_codes.h"
#include "screen/palette.h"

namespace {

constexpr const char* windowTitle = "VELM FFD Modeler";

// The shortest time between two frames shown during long work, in milliseconds.
constexpr std::uint64_t progressInterval = 16;

// Keys waiting beyond this many are dropped, like a full keyboard buffer.
constexpr std::size_t keyQueueLimit = 1024;

// The bell: a square wave of this pitch (Hz), length (ms) and amplitude (of 32767).
constexpr int bellFrequency = 800;
constexpr int bellMilliseconds = 100;
constexpr std::int16_t bellAmplitude = 2500;
constexpr int audioRate = 44100;  // samples a second, mono, 16-bit

// The oldest entry of `queue`, taken out; "" when the queue is empty.
std::string takeOldest(std::deque<std::string>& queue) {
  if (queue.empty()) return {};
  std::string oldest = std::move(queue.front());
  queue.pop_front();
  return oldest;
}

// A key of the keyboard's main block that is delivered by its SDL key code,
// and the name of its code in the shared key table.
struct KeyByCode {
  SDL_Keycode sym;
  std::string_view name;
};

constexpr KeyByCode keysByCode[] = {
    {SDLK_RETURN, "Enter"},
    {SDLK_KP_ENTER, "Enter"},
    {SDLK_ESCAPE, "Esc"},
    {SDLK_TAB, "Tab"},
    {SDLK_BACKSPACE, "Backspace"},
    {SDLK_UP, "Up"},
    {SDLK_DOWN, "Down"},
    {SDLK_LEFT, "Left"},
    {SDLK_RIGHT, "Right"},
    {SDLK_HOME, "Home"},
    {SDLK_END, "End"},
    {SDLK_PAGEUP, "PgUp"},
    {SDLK_PAGEDOWN, "PgDn"},
    {SDLK_INSERT, "Ins"},
    {SDLK_DELETE, "Del"},
    {SDLK_F1, "F1"},
    {SDLK_F2, "F2"},
    {SDLK_F3, "F3"},
    {SDLK_F4, "F4"},
    {SDLK_F5, "F5"},
    {SDLK_F6, "F6"},
    {SDLK_F7, "F7"},
    {SDLK_F8, "F8"},
    {SDLK_F9, "F9"},
    {SDLK_F10, "F10"},
    {SDLK_F11, "F11"},
    {SDLK_F12, "F12"},
};

// The keypad's cursor keys while Num Lock is off (with it on they type digits).
struct KeyByScancode {
  SDL_Scancode scancode;
  std::string_view name;
};

constexpr KeyByScancode keypadKeys[] = {
    {SDL_SCANCODE_KP_8, "Up"},       {SDL_SCANCODE_KP_2, "Down"}, {SDL_SCANCODE_KP_4, "Left"},
    {SDL_SCANCODE_KP_6, "Right"},    {SDL_SCANCODE_KP_7, "Home"}, {SDL_SCANCODE_KP_1, "End"},
    {SDL_SCANCODE_KP_9, "PgUp"},     {SDL_SCANCODE_KP_3, "PgDn"}, {SDL_SCANCODE_KP_0, "Ins"},
    {SDL_SCANCODE_KP_PERIOD, "Del"},
};

// The code a key-down event delivers, or empty when the key is not delivered
// (printable keys come from text input instead).
std::string keyCode(const SDL_Keysym& key) {
  // Undo and redo, by the key the layout puts the letter on.
  const bool control = (key.mod & KMOD_CTRL) != 0 && (key.mod & KMOD_ALT) == 0;
  if (control && key.sym == SDLK_z) {
    return namedKeyCode((key.mod & KMOD_SHIFT) != 0 ? "Ctrl+Shift+Z" : "Ctrl+Z");
  }
  if (control && key.sym == SDLK_y) return namedKeyCode("Ctrl+Y");
  if ((key.mod & KMOD_NUM) == 0) {
    for (const KeyByScancode& k : keypadKeys) {
      if (k.scancode == key.scancode) return namedKeyCode(k.name);
    }
  }
  for (const KeyByCode& k : keysByCode) {
    if (k.sym == key.sym) return namedKeyCode(k.name);
  }
  return {};
}

// The video drivers that show a window a person can see, in SDL's order:
// never the offscreen and dummy ones, and Wayland only when a Wayland
// session can be found (asking without one prints a complaint of its own).
std::string visibleVideoDrivers() {
  const bool wayland =
      SDL_getenv("WAYLAND_DISPLAY") != nullptr || SDL_getenv("XDG_RUNTIME_DIR") != nullptr;
  std::string list;
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
    const std::string_view name = SDL_GetVideoDriver(i);
    if (name == "offscreen" || name == "dummy" || name == "evdev") continue;
    if (name == "wayland" && !wayland) continue;
    if (!list.empty()) list += ',';
    list += name;
  }
  return list;
}

std::string sdlError(std::string_view what) {
  std::string text(what);
  const char* detail = SDL_GetError();
  if (detail != nullptr && *detail != '\0') text += std::string(": ") + detail;
  return text;
}

// Sends the standard error stream to /dev/null while it lives: the sound
// libraries print complaints of their own when they find no device, and a
// missing device only means a silent bell.
class QuietStandardError {
 public:
  QuietStandardError() {
    std::fflush(stderr);
    saved_ = ::dup(STDERR_FILENO);
    const int null = ::open("/dev/null", O_WRONLY);
    if (saved_ >= 0 && null >= 0) ::dup2(null, STDERR_FILENO);
    if (null >= 0) ::close(null);
  }
  ~QuietStandardError() {
    std::fflush(stderr);
    if (saved_ >= 0) {
      ::dup2(saved_, STDERR_FILENO);
      ::close(saved_);
    }
  }
  QuietStandardError(const QuietStandardError&) = delete;
  QuietStandardError& operator=(const QuietStandardError&) = delete;

 private:
  int saved_ = -1;
};

class SdlBackend final : public Backend {
 public:
  SdlBackend() = default;
  SdlBackend(const SdlBackend&) = delete;
  SdlBackend& operator=(const SdlBackend&) = delete;

  ~SdlBackend() override {
    if (audio_ != 0) SDL_CloseAudioDevice(audio_);
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    SDL_Quit();
  }

  // Initialises video and the window (with a renderer and a texture where
  // the window has no surface of its own); returns the problem, or "" when
  // the window is up. Audio is tried at the first bell and may fail.
  std::string open() {
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    // A desktop tool, not a game: the screen saver and the compositor stay on.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    // The window's own surface takes the frame where the video driver has one
    // (X11 does): no renderer, so no OpenGL driver is loaded (Mesa's alone
    // took some 60 MB). Without one, a renderer and a texture show it.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // An SDL_VIDEODRIVER set in the environment still takes precedence.
    const std::string drivers = visibleVideoDrivers();
    if (drivers.empty()) return "no display: SDL has no video driver for a visible window";
    SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return sdlError("no display");

    int scale = 1;
    SDL_Rect usable;
    // Room for a title bar above a window of twice the frame size.
    constexpr int decorationAllowance = 32;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w >= 2 * Frame::width &&
        usable.h >= 2 * Frame::height + decorationAllowance) {
      scale = 2;
    }
    window_ = SDL_CreateWindow(windowTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               scale * Frame::width, scale * Frame::height,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (window_ == nullptr) return sdlError("no window");
    SDL_SetWindowMinimumSize(window_, Frame::width, Frame::height);

    argb_.assign(Frame::width * Frame::height, 0xFF000000U);
    if (SDL_GetWindowSurface(window_) == nullptr) {
      renderer_ = SDL_CreateRenderer(window_, -1, 0);
      if (renderer_ == nullptr) {
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
      }
      if (renderer_ == nullptr) return sdlError("no renderer");
      if (!createTexture()) return sdlError("no texture");
      uploadFrame();
    }
    render();
    SDL_StartTextInput();
    return {};
  }

  void present(const Frame& frame) override {
    for (std::size_t i = 0; i < frame.pixels.size(); ++i) {
      argb_[i] = 0xFF000000U | defaultPalette[frame.pixels[i] & 15U];
    }
    uploadFrame();
    render();
    lastPresent_ = SDL_GetTicks64();
  }

  // Events are pumped and the frame shown once an interval has passed since
  // the last time: a progress counter reports far more often than that.
  void progress(FrameSource& frame) override {
    if (SDL_GetTicks64() - lastPresent_ < progressInterval) return;
    pumpEvents();
    present(frame.currentFrame());
  }

  std::string takeKey() override {
    pumpEvents();
    return takeOldest(keys_);
  }

  bool waitForKey() override {
    pumpEvents();
    while (keys_.empty() && !closeRequested_ && droppedFiles_.empty()) {
      SDL_Event event;
      if (SDL_WaitEvent(&event) == 0) {
        SDL_Delay(10);  // the wait failed: try again later rather than spin
        continue;
      }
      handleEvent(event);
      pumpEvents();
    }
    return true;  // a window's keyboard never ends
  }

  void logMessage(std::string_view message) override {
    std::fprintf(stderr, "ffd-modeler: %.*s\n", static_cast<int>(message.size()), message.data());
  }

  void bell() override {
    // The sound system is opened at the first bell, not at the start: the
    // window shows sooner, and a session without a bell never loads it.
    if (!audioTried_) {
      audioTried_ = true;
      openAudio();
    }
    if (audio_ == 0) return;
    // A bell already sounding is not lengthened by more bells.
    if (SDL_GetQueuedAudioSize(audio_) > 0) return;
    SDL_QueueAudio(audio_, tone_.data(), static_cast<Uint32>(tone_.size() * sizeof(std::int16_t)));
  }

  bool takeCloseRequest() override {
    pumpEvents();
    const bool requested = closeRequested_;
    closeRequested_ = false;
    return requested;
  }

  std::string takeDroppedFile() override {
    pumpEvents();
    return takeOldest(droppedFiles_);
  }

  // An Esc among the keys that came during the work gives it up; it and the
  // keys before it (typed for the work given up) are dropped.
  bool takeCancelRequest() override {
    pumpEvents();
    const auto escape = std::find(keys_.begin(), keys_.end(), std::string(1, keyEsc));
    if (escape == keys_.end()) return false;
    keys_.erase(keys_.begin(), escape + 1);
    return true;
  }

 private:
  bool createTexture() {
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                 Frame::width, Frame::height);
    return texture_ != nullptr;
  }

  void uploadFrame() {
    if (texture_ == nullptr) return;  // the window's surface is drawn from argb_ itself
    SDL_UpdateTexture(texture_, nullptr, argb_.data(),
                      Frame::width * static_cast<int>(sizeof(std::uint32_t)));
  }

  // Draws the frame at the largest whole scale that fits (at least 1),
  // centred, on black.
  void render() {
    needsRender_ = false;
    if (renderer_ == nullptr) {
      renderToSurface();
      return;
    }
    int w = 0;
    int h = 0;
    if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0) return;
    const int scale = std::max(1, std::min(w / Frame::width, h / Frame::height));
    const SDL_Rect target = {(w - scale * Frame::width) / 2, (h - scale * Frame::height) / 2,
                             scale * Frame::width, scale * Frame::height};
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, &target);
    SDL_RenderPresent(renderer_);
  }

  // render() into the window's own surface: each frame pixel a scale x
  // scale block, written straight into a 32-bit XRGB or ARGB surface, or
  // through a staging image converted to any other format.
  void renderToSurface() {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);  // made again after a resize
    if (surface == nullptr) return;
    const int w = surface->w;
    const int h = surface->h;
    const int scale = std::max(1, std::min(w / Frame::width, h / Frame::height));
    const bool direct = surface->format->format == SDL_PIXELFORMAT_RGB888 ||
                        surface->format->format == SDL_PIXELFORMAT_ARGB8888;
    int pitch = surface->pitch;
    if (!direct) {
      pitch = w * static_cast<int>(sizeof(std::uint32_t));
      staging_.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    }
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
    auto* const image = direct ? static_cast<unsigned char*>(surface->pixels)
                               : reinterpret_cast<unsigned char*>(staging_.data());
    const auto rowBytes = static_cast<std::size_t>(w) * sizeof(std::uint32_t);
    for (int y = 0; y < h; ++y) {
      std::memset(image + static_cast<std::ptrdiff_t>(y) * pitch, 0, rowBytes);
    }
    // The frame's part that fits, when the surface is smaller than the frame.
    const int left = (w - scale * Frame::width) / 2;
    const int top = (h - scale * Frame::height) / 2;
    const int firstColumn = std::max(0, (-left + scale - 1) / scale);
    const int lastColumn = std::min(Frame::width, (w - left) / scale);
    const int firstRow = std::max(0, (-top + scale - 1) / scale);
    const int lastRow = std::min(Frame::height, (h - top) / scale);
    for (int row = firstRow; row < lastRow; ++row) {
      const int y = top + row * scale;
      auto* const line =
          reinterpret_cast<std::uint32_t*>(image + static_cast<std::ptrdiff_t>(y) * pitch);
      const std::uint32_t* source = argb_.data() + static_cast<std::size_t>(row) * Frame::width;
      for (int column = firstColumn; column < lastColumn; ++column) {
        std::fill_n(line + left + column * scale, scale, source[column]);
      }
      for (int copy = 1; copy < scale; ++copy) {
        std::memcpy(image + static_cast<std::ptrdiff_t>(y + copy) * pitch, line, rowBytes);
      }
    }
    if (!direct) {
      SDL_ConvertPixels(w, h, SDL_PIXELFORMAT_ARGB8888, staging_.data(), pitch,
                        surface->format->format, surface->pixels, surface->pitch);
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    SDL_UpdateWindowSurface(window_);
  }

  void openAudio() {
    const QuietStandardError quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
    SDL_AudioSpec wanted{};
    wanted.freq = audioRate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 1;
    wanted.samples = 1024;
    wanted.callback = nullptr;  // the tone is queued
    audio_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
    if (audio_ == 0) return;  // no device: the bell stays silent
    const int samples = audioRate * bellMilliseconds / 1000;
    const int halfPeriod = audioRate / (2 * bellFrequency);
    tone_.resize(static_cast<std::size_t>(samples));
    for (int i = 0; i < samples; ++i) {
      tone_[static_cast<std::size_t>(i)] =
          (i / halfPeriod) % 2 == 0 ? bellAmplitude : static_cast<std::int16_t>(-bellAmplitude);
    }
    SDL_PauseAudioDevice(audio_, 0);
  }

  // Moves every waiting event into the key queue or the close flag, without
  // waiting; shows the frame again when the window needs it.
  void pumpEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) handleEvent(event);
    if (needsRender_) render();
  }

  void pushKey(std::string key) {
    if (keys_.size() < keyQueueLimit) keys_.push_back(std::move(key));
  }

  void toggleFullScreen() {
    const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    needsRender_ = true;
  }

  void handleEvent(const SDL_Event& event) {
    switch (event.type) {
      case SDL_QUIT:
        closeRequested_ = true;
        break;
      case SDL_DROPFILE:
        if (event.drop.file != nullptr) {
          if (droppedFiles_.size() < keyQueueLimit) droppedFiles_.emplace_back(event.drop.file);
          SDL_free(event.drop.file);
        }
        break;
      case SDL_KEYDOWN: {
        const SDL_Keysym& key = event.key.keysym;
        const bool enter = key.sym == SDLK_RETURN || key.sym == SDLK_KP_ENTER;
        if (enter && (key.mod & KMOD_ALT) != 0) {
          if (event.key.repeat == 0) toggleFullScreen();
          break;
        }
        std::string code = keyCode(key);
        if (!code.empty()) pushKey(std::move(code));
        break;
      }
      case SDL_TEXTINPUT:
        // Printable ASCII only; the bytes of other characters are dropped.
        for (const char* c = event.text.text; *c != '\0'; ++c) {
          if (*c >= 32 && *c <= 126) pushKey(std::string(1, *c));
        }
        break;
      case SDL_WINDOWEVENT:
        switch (event.window.event) {
          case SDL_WINDOWEVENT_SHOWN:
          case SDL_WINDOWEVENT_EXPOSED:
          case SDL_WINDOWEVENT_RESIZED:
          case SDL_WINDOWEVENT_SIZE_CHANGED:
          case SDL_WINDOWEVENT_MAXIMIZED:
          case SDL_WINDOWEVENT_RESTORED:
            needsRender_ = true;
            break;
          default:
            break;
        }
        break;
      case SDL_RENDER_DEVICE_RESET:
        // Every texture is lost with the device: make it again from the frame.
        if (renderer_ != nullptr) {
          if (texture_ != nullptr) SDL_DestroyTexture(texture_);
          texture_ = nullptr;
          if (createTexture()) uploadFrame();
        }
        needsRender_ = true;
        break;
      case SDL_RENDER_TARGETS_RESET:
        needsRender_ = true;
        break;
      default:
        break;
    }
  }

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  std::vector<std::uint32_t> argb_;     // the last frame shown, 0xAARRGGBB, row-major
  std::vector<std::uint32_t> staging_;  // the window's image before conversion to its format
  std::uint64_t lastPresent_ = 0;       // SDL ticks (ms) of the last present
  bool needsRender_ = false;
  std::deque<std::string> keys_;
  bool closeRequested_ = false;
  std::deque<std::string> droppedFiles_;  // paths, oldest first
  SDL_AudioDeviceID audio_ = 0;           // 0 while no device is open
  bool audioTried_ = false;               // whether openAudio has run
  std::vector<std::int16_t> tone_;
};

}  // namespace

SdlBackendResult openSdlBackend() {
  auto backend = std::make_unique<SdlBackend>();
  if (std::string problem = backend->open(); !problem.empty()) {
    return {nullptr, std::move(problem)};
  }
  return {std::move(backend), {}};
}
