// Key script parsing: bytes to key presses, line ends as Enter, named keys in
// braces, "{{" for the brace key, and the usage error of an unknown name.
#include "screen/key_script.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Keys = std::vector<std::string>;

TEST(KeyScript, BytesToKeys) {
  struct Case {
    std::string script;
    Keys expected;
  };
  const std::string f12("\0\x86", 2);
  const std::string up("\0\x48", 2);
  const Case cases[] = {
      {"", {}},
      {"ab", {"a", "b"}},
      {"a\nb", {"a", "\r", "b"}},
      {"a\rb", {"a", "\r", "b"}},
      {"a\r\nb", {"a", "\r", "b"}},  // CR LF is one Enter
      {"\n\r", {"\r", "\r"}},        // LF CR is two
      {"\r\n\r\n", {"\r", "\r"}},
      {"{{", {"{"}},
      {"{{F1}", {"{", "F", "1", "}"}},
      {"}", {"}"}},
      {"{F12}x", {f12, "x"}},
      {"{Up}{Enter}{Esc}{Tab}{Backspace}", {up, "\r", "\x1b", "\t", "\b"}},
      {" \t", {" ", "\t"}},
      {std::string("\0z", 2), {std::string(1, '\0'), "z"}},
  };
  for (const Case& c : cases) {
    const KeyScript script = parseKeyScript(c.script);
    EXPECT_EQ(script.error, "") << c.script;
    EXPECT_EQ(script.keys, c.expected) << c.script;
  }
}

TEST(KeyScript, UnknownNamesAreUsageErrors) {
  for (const char* bad : {"ab{Foo}", "{F13}", "{", "x{F1", "{}", "{f1}", "{ Up}", "{Up\n}"}) {
    const KeyScript script = parseKeyScript(bad);
    EXPECT_NE(script.error, "") << bad;
    EXPECT_TRUE(script.keys.empty()) << bad;
    EXPECT_EQ(script.error.find('\n'), std::string::npos) << bad;
  }
  EXPECT_NE(parseKeyScript("ab{Foo}").error.find("{Foo}"), std::string::npos);
  EXPECT_NE(parseKeyScript("ab{Foo}").error.find("byte 2"), std::string::npos);
}

}  // namespace
