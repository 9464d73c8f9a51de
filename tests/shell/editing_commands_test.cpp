// Tests of the editing commands in whole sessions, for what the shell itself
// keeps beside the grid: the selected patch a whole-grid rebuild leaves.
#include "shell/editing_commands.h"

#include <gtest/gtest.h>

#include "session_support.h"

namespace {

struct WholeGridCase {
  const char* name;
  std::string keys;  // after selectPatch(1): Patch mode on patch 1
  std::int16_t selectedPatch;
};

TEST(WholeGridCommand, RebuildLeavesPatch3Selected) {
  const WholeGridCase cases[] = {
      {"a rebuild on all axes", scaleGrid('A', "2"), 3},
      {"a rebuild on an unknown axis", scaleGrid('q', "2"), 3},
      {"a factor of 0 rebuilds nothing", scaleGrid('A', "0"), 1},
      {"an empty axis asks nothing more", keys("W") + answer(""), 1},
  };
  for (const WholeGridCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Session session(selectPatch(1) + c.keys);
    EXPECT_EQ(session.state.selectedPatch, c.selectedPatch);
    EXPECT_EQ(session.state.editMode, EditMode::Patch);
  }
}

}  // namespace
