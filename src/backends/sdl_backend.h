// Supports: close button (a close request), dropped files, full screen
// (Alt+Enter), Ctrl+Z, Ctrl+Y and Ctrl+Shift+Z (undo and redo), the bell (a short tone, silent without an audio device), Esc
// giving up an import (and the window redrawn and answering while it runs),
// the process's own working folder for files, and logged messages on
// standard error. Does not support: a file
// dialog, or any frame size but 640 x 480 scaled by whole factors.
// The window backend: the 640 x 480 frame shown in a resizable desktop window
// (whole-factor nearest-neighbour scaling, black borders, Alt+Enter for full
// screen), keys from the window's text input and named keys, the bell as a
// short tone when an audio device opens, the window's close button as a
// close request, Esc during an import as a request to give it up (the window
// is redrawn and its events taken while the import runs), and files dropped
// on the window as dropped files. The frame is drawn into the window's own
// surface where the video driver has one (X11), through a renderer where it
// has not (Wayland). Only this backend's source file sees SDL.
#pragma once

#include <memory>
#include <string>

#include "screen/backend.h"

// The window, or the reason there is none (`backend` null, `error` one line).
struct SdlBackendResult {
  std::unique_ptr<Backend> backend;
  std::string error;
};

// Opens the window titled "VELM FFD Modeler", at twice the frame size when the
// display has room, otherwise at the frame size. Fails when no display can be
// reached or no window (or, without a window surface, no renderer) can be
// made; a missing audio device only silences the bell (the device is opened
// at the first bell).
SdlBackendResult openSdlBackend();
