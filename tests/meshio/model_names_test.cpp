// Names and messages of the model-file commands: extensions of the last part
// of a path in lower case, and prompt-row messages cut to 61 characters.
#include "meshio/model_names.h"

#include <gtest/gtest.h>

namespace {

TEST(FileExtension, LastPartAfterItsLastDotInLowerCase) {
  EXPECT_EQ(fileExtension("duck.FBX"), "fbx");
  EXPECT_EQ(fileExtension("models/car.body.Obj"), "obj");
  EXPECT_EQ(fileExtension("models.d/car"), "");
  EXPECT_EQ(fileExtension("plain"), "");
  EXPECT_EQ(fileExtension("trailing."), "");
  EXPECT_EQ(fileExtension(".hidden"), "hidden");
  EXPECT_EQ(lastPathPart("a/b/wheel.dae"), "wheel.dae");
  EXPECT_EQ(lastPathPart("wheel.dae"), "wheel.dae");
  EXPECT_EQ(lastPathPart("folder/"), "");
}

TEST(PromptRowMessage, ControlsBlankedEndTrimmedCutToTheRow) {
  EXPECT_EQ(promptRowMessage("Cannot read a.obj: Unexpected\nend.\r\n"),
            "Cannot read a.obj: Unexpected end");
  const std::string longText(100, 'x');
  EXPECT_EQ(promptRowMessage(longText), std::string(maxMessageLength, 'x'));
  EXPECT_EQ(maxMessageLength, 61U);
  EXPECT_EQ(promptRowMessage(""), "");
}

}  // namespace
