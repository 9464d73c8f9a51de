// Supports: dropped files (onto the page), the bell (the page's tone and
// beep counter), Ctrl+Z, Ctrl+Y and Ctrl+Shift+Z (undo and redo), the page's
// unsaved-work warning following the program's saves and undos, an in-memory working folder the page fills and downloads
// from, and nothing created outside it. Does not support: a close button (a
// tab closes without asking the program), full screen (the page's own
// layout), the machine's file system, giving up work with Esc (the page has
// no model imports).
// The web page backend: the 640 x 480 frame drawn on the page's canvas, keys
// queued by the page, a wait for a key that suspends the program (Asyncify)
// and returns to the browser until the page has a key, the bell as the page's
// tone and beep counter, and an in-memory working folder into which the page
// writes the files the user adds; a file dropped on the page is also handed
// to the program as a dropped file, as a window does. Nothing can be created
// outside the working folder. The page build has no model imports (no child
// processes), so nothing is given up: Esc is always a key. Only this
// backend's source file sees Emscripten; the page's side is web/page.js.
#pragma once

#include <memory>

#include "screen/backend.h"

// Makes the working folder, enters it, and tells the page the program runs.
std::unique_ptr<Backend> openWebBackend();

// Tells the page that the program has ended (the quit was confirmed).
void reportProgramEnd();
