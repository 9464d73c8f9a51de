// Key scripts: the bytes of a file turned into key presses for the in-memory
// backend. Every byte is one key, except that LF, CR and a CR LF pair are each
// one Enter; {Name} is a named key (Enter, Esc, Tab, Backspace, Up, F12, ...)
// and {{ is the "{" key.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct KeyScript {
  std::vector<std::string> keys;  // one character, or a zero byte and a scan code
  std::string error;              // empty when the script is good; else a one-line message
};

[[nodiscard]] KeyScript parseKeyScript(std::string_view bytes);
