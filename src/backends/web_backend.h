// Supports: dropped files (onto the page), the bell (the page's tone and
// beep counter), Ctrl+Z, Ctrl+Y and Ctrl+Shift+Z (undo and redo), the page's
// unsaved-work warning following the program's saves and undos, an in-memory
// working folder the page fills and downloads from, and nothing created
// outside it, model imports and exports in Web Workers and giving an import
// up with Esc, Tab kept while an answer is typed and left to the browser
// otherwise (to move the focus). Does not support: a close button (a tab closes without asking
// the program), full screen (the page's own layout), the machine's file system.
// The web page backend: the 640 x 480 frame drawn on the page's canvas, keys
// queued by the page, a wait for a key that suspends the program (Asyncify)
// and returns to the browser until the page has a key, the bell as the page's
// tone and beep counter, and an in-memory working folder into which the page
// writes the files the user adds; a file dropped on the page is also handed
// to the program as a dropped file, as a window does. Nothing can be created
// outside the working folder. An Esc typed while a model import runs (in its
// worker, backends/web_child_process.cpp) gives the import up. Only this
// backend's source file sees Emscripten; the page's side is web/page.js.
#pragma once

#include <memory>
#include <span>
#include <string_view>

#include "screen/backend.h"

// Makes the working folder, enters it, and tells the page the program runs.
std::unique_ptr<Backend> openWebBackend();

// Tells the page the file extensions (lower case, no dot) of the model
// formats the program reads, for its file input to offer.
void announceModelExtensions(std::span<const std::string_view> extensions);

// Tells the page that the program has ended (the quit was confirmed).
void reportProgramEnd();
