/*
 * Walks the script's bytes once, from left to right, and adds one entry to the key list for each
 * plain byte, line end, {{ or {Name}, looking names up in the shared key tables. The first unknown
 * or unclosed name ends the walk: the keys read so far are dropped and only the error message is
 * returned.
 */
#include "screen/key_script.h"

#include <algorithm>
#include <string>

#include "screen/key_codes.h"

KeyScript parseKeyScript(std::string_view bytes) {
  KeyScript script;
  std::size_t i = 0;
  while (i < bytes.size()) {
    const char c = bytes[i];
    if (c == '\r' || c == '\n') {
      script.keys.emplace_back(1, keyEnter);
      i += (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ? 2 : 1;
      continue;
    }
    if (c != '{') {
      script.keys.emplace_back(1, c);
      ++i;
      continue;
    }
    // Tested before the name lookup, so "{{Up}" gives the four keys "{", "U", "p" and "}".
    if (i + 1 < bytes.size() && bytes[i + 1] == '{') {
      script.keys.emplace_back("{");
      i += 2;
      continue;
    }
    const std::size_t close = bytes.find('}', i + 1);
    const std::string_view name =
        close == std::string_view::npos ? std::string_view{} : bytes.substr(i + 1, close - i - 1);
    std::string code = namedKeyCode(name);
    if (close == std::string_view::npos || code.empty()) {
      // Show the name as written, up to its "}" or the end of the line.
      std::string_view shown =
          bytes.substr(i, close == std::string_view::npos ? 40 : close - i + 1);
      shown = shown.substr(0, std::min<std::size_t>(shown.find_first_of("\r\n"), 40));
      script.keys.clear();
      script.error = "key script byte " + std::to_string(i) + ": unknown key name '" +
                     std::string(shown) + "' (write {{ for a '{' key)";
      return script;
    }
    script.keys.push_back(std::move(code));
    i = close + 1;
  }
  return script;
}
