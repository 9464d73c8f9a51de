// The key builders of the session tests: each gives its command key and its
// answers in the order the command asks them, every answer ended by one Enter,
// and a "{" typed in an answer stays one "{" key.
#include "session_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/key_codes.h"
#include "screen/key_script.h"

namespace {

TEST(SessionKeys, BuildersGiveTheCommandKeyAndItsAnswers) {
  const struct {
    std::string built;
    const char* script;
  } cases[] = {
      {load("tri.raw"), "ltri.raw\r"},
      {save(""), "s\r"},
      {selectPatch(2), "P2\r"},
      {selectNode(3, 1, 0), "N3\r1\r0\r"},  // patch, row, col: the order of the prompts
      {selectObject(), "O"},
      {rotate('y', "90"), "Ry\r90\r"},
      {translate('Y', "1e39"), "TY\r1e39\r"},
      {scale('X', "abc"), "SX\rabc\r"},
      {scaleGrid('A', "-2"), "WA\r-2\r"},
      {freeze() + deform(), "fF"},
      {view('Z') + view('I'), "ZI"},
      {zoomIn() + zoomOut("1e30"), "i\ro1e30\r"},
      {gridStyle() + redraw() + clearScreen(), "GrC"},
      {quit("y"), "Ey\r"},
      {keys("x{Esc}") + answer('e'), "x{Esc}e\r"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.built, c.script);
}

TEST(SessionKeys, TypedAnswersAreOneKeyACharacter) {
  const KeyScript script = parseKeyScript(load("a{b}.raw") + answer(""));
  ASSERT_EQ(script.error, "");
  const std::string enter(1, keyEnter);
  const std::vector<std::string> expected = {"l", "a", "{", "b",   "}",  ".",
                                             "r", "a", "w", enter, enter};
  EXPECT_EQ(script.keys, expected);
}

}  // namespace
