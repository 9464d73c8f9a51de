// The 8 x 16 glyphs of the screen's text cells, one for each byte 0..255.
// The data is generated at build time from the console font (a PSF file):
// bytes 32..126 and 160..255 show the font's glyph for the same Unicode code
// point, every other byte is blank.
#pragma once

#include <cstdint>

inline constexpr int glyphWidth = 8;    // pixels
inline constexpr int glyphHeight = 16;  // pixels, one byte per pixel row

// The 16 row bytes of the glyph of `c`, top row first; in each byte the most
// significant bit is the leftmost pixel, a set bit a foreground pixel.
const std::uint8_t* glyphBits(unsigned char c);
