// Tests of the editing commands in whole sessions, for what the shell itself
// keeps beside the grid: the selected patch a whole-grid rebuild leaves.
#include "shell/editing_commands.h"

#include <gtest/gtest.h>

#include "session_support.h"

namespace {

struct WholeGridCase {
  const char* name;
  const char* keys;  // after "P1": Patch mode on patch 1
  std::int16_t selectedPatch;
};

TEST(WholeGridCommand, RebuildLeavesPatch3Selected) {
  const WholeGridCase cases[] = {
      {"a rebuild on all axes", "WA\r2\r", 3},
      {"a rebuild on an unknown axis", "Wq\r2\r", 3},
      {"a factor of 0 rebuilds nothing", "WA\r0\r", 1},
      {"an empty axis asks nothing more", "W\r", 1},
  };
  for (const WholeGridCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Session session(std::string("P1\r") + c.keys);
    EXPECT_EQ(session.state.selectedPatch, c.selectedPatch);
    EXPECT_EQ(session.state.editMode, EditMode::Patch);
  }
}

}  // namespace
