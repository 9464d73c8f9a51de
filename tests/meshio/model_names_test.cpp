// Names and messages of the model-file commands: extensions of the last part
// of a path in lower case, names cut to the room for them, and prompt-row
// messages cut to 60 characters.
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

TEST(NameEnd, WholeWhenItFitsElseDotsAndTheEnd) {
  EXPECT_EQ(nameEnd("tri.raw", 17), "tri.raw");
  EXPECT_EQ(nameEnd("seventeen_chars.x", 17), "seventeen_chars.x");
  EXPECT_EQ(nameEnd("eighteen_chars.xyz", 17), "...teen_chars.xyz");
  EXPECT_EQ(nameEnd("/usr/share/models/2CylinderEngine.glb", 17), "...nderEngine.glb");
  EXPECT_EQ(nameEnd("", 4), "");
}

TEST(PromptRowMessage, ControlsBlankedEndTrimmedCutToTheRow) {
  EXPECT_EQ(promptRowMessage("Cannot read a.obj: Unexpected\nend.\r\n"),
            "Cannot read a.obj: Unexpected end");
  const std::string longText(100, 'x');
  EXPECT_EQ(promptRowMessage(longText), std::string(maxMessageLength, 'x'));
  EXPECT_EQ(maxMessageLength, 60U);  // left of column 61, which no redraw clears
  EXPECT_EQ(promptRowMessage(""), "");
}

}  // namespace
