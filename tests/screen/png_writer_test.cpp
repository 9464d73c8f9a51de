// The PNG writer: the file reads back (with libpng) as 640 x 480 pixels in the
// default-palette colours, and a failed write returns a message and leaves no file.
#include "screen/png_writer.h"

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "screen/palette.h"

namespace {

namespace fs = std::filesystem;

fs::path freshFolder(const std::string& name) {
  const fs::path folder =
      fs::temp_directory_path() / ("ffd_png_test_" + std::to_string(getpid()) + "_" + name);
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

TEST(PngWriter, WritesEveryPixelInItsPaletteColour) {
  Frame frame;
  for (int y = 0; y < Frame::height; ++y) {
    for (int x = 0; x < Frame::width; ++x) {
      frame.pixels[static_cast<std::size_t>(y * Frame::width + x)] =
          static_cast<std::uint8_t>((x / 7 + y * 3) % 16);
    }
  }
  const fs::path folder = freshFolder("good");
  const std::string path = (folder / "screen.png").string();
  ASSERT_EQ(writePng(frame, path), "");

  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str())) << image.message;
  ASSERT_EQ(image.width, 640U);
  ASSERT_EQ(image.height, 480U);
  image.format = PNG_FORMAT_RGB;
  std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) << image.message;
  for (int y = 0; y < Frame::height; ++y) {
    for (int x = 0; x < Frame::width; ++x) {
      const std::size_t i = static_cast<std::size_t>(y * Frame::width + x);
      const std::uint32_t want = defaultPalette[frame.pixels[i]];
      const std::uint32_t got = static_cast<std::uint32_t>(rgb[3 * i]) << 16 |
                                static_cast<std::uint32_t>(rgb[3 * i + 1]) << 8 | rgb[3 * i + 2];
      ASSERT_EQ(got, want) << x << "," << y;
    }
  }
  // Only the finished file is left in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
  fs::remove_all(folder);
}

TEST(PngWriter, FailureReturnsAMessageAndLeavesNoFile) {
  const Frame frame;
  const fs::path folder = freshFolder("bad");
  // A missing folder: the temporary file cannot be made.
  const std::string missing = (folder / "no_such_folder" / "x.png").string();
  EXPECT_NE(writePng(frame, missing), "");
  EXPECT_FALSE(fs::exists(missing));
  // The target is a folder: the rename fails and the temporary file is removed.
  fs::create_directory(folder / "taken.png");
  fs::create_directory(folder / "taken.png" / "inside");
  EXPECT_NE(writePng(frame, (folder / "taken.png").string()), "");
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
  fs::remove_all(folder);
}

}  // namespace
