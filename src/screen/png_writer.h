// Writing the screen as a PNG image: an 8-bit paletted image, each pixel in
// the colour its palette index has in the default palette. The file is written under a temporary
// name in the same folder and renamed when complete, so a failure leaves no
// partial file behind.
#pragma once

#include <string>

#include "screen/backend.h"

// Writes `frame` to `path`; returns "" on success, else a one-line message.
[[nodiscard]] std::string writePng(const Frame& frame, const std::string& path);
