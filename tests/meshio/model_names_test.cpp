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

TEST(IsSideFileOf, TheFilesEachFormatWritesBesideItsTarget) {
  const struct {
    const char* path;
    const char* exporter;
    const char* name;
    bool side;
  } cases[] = {
      {"out.obj", "obj", "out.mtl", true},
      {"dir.v2/out.obj", "obj", "dir.v2/out.mtl", true},
      {"out.obj", "obj", "out.bin", false},
      {"out.obj", "obj", "unrelated.txt", false},
      {"out.obj", "obj", "other/out.mtl", false},
      {"out.gltf", "gltf2", "out.bin", true},
      {"out.gltf", "gltf2", "out_buffer.bin", true},
      {"out.gltf", "gltf2", "out_buffer_12.bin", true},
      {"out.gltf", "gltf2", "out_0.bin", true},
      {"out.gltf", "gltf2", "out_buffer_.bin", false},
      {"out.gltf", "gltf2", "out_buffer_1x.bin", false},
      {"out.gltf", "gltf2", "out.mtl", false},
      {"out.gltf", "gltf2", "outer.bin", false},
      {"out.glb", "glb2", "out.bin", false},
      {"out.dae", "collada", "out.mtl", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(isSideFileOf(c.path, c.exporter, c.name), c.side) << c.path << " " << c.name;
  }
  EXPECT_EQ(sideFileNames("dir.v2/out.obj", "obj"), std::vector<std::string>{"dir.v2/out.mtl"});
  EXPECT_EQ(sideFileNames("out.gltf", "gltf2"), std::vector<std::string>{"out.bin"});
  EXPECT_TRUE(sideFileNames("out.glb", "glb2").empty());
}

}  // namespace
