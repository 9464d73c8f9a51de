/*
 * Turns a frame into a paletted PNG through libpng and puts it in place with a rename. The outer
 * function owns the temporary file and the row pointers, while the inner one owns the libpng
 * structures and reports failure through a shared message buffer. Each step's result is kept until
 * the file is closed, then the first failure in order becomes the message.
 */
#include "screen/png_writer.h"

#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include "screen/palette.h"

namespace {

struct PngFailure {
  char message[256];
};

void onPngError(png_structp png, png_const_charp message) {
  auto* failure = static_cast<PngFailure*>(png_get_error_ptr(png));
  std::snprintf(failure->message, sizeof failure->message, "%s", message);
  // libpng requires that an error handler does not return, so control jumps to the setjmp in
  // writeImage.
  png_longjmp(png, 1);
}

// Replaces libpng's default handler, which would print warnings to stderr.
void onPngWarning(png_structp /*png*/, png_const_charp /*message*/) {}

// Writes the image to an open file; returns false with `failure` filled in.
// Only plain data lives in this frame, since libpng leaves it by longjmp.
bool writeImage(std::FILE* file, png_bytep* rows, PngFailure* failure) {
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, failure, onPngError, onPngWarning);
  if (png == nullptr) {
    std::snprintf(failure->message, sizeof failure->message, "out of memory");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    std::snprintf(failure->message, sizeof failure->message, "out of memory");
    return false;
  }
  // Must be set before the calls below, which may fail. The second return, with a non-zero value,
  // comes from onPngError, which has already stored the message.
  if (setjmp(png_jmpbuf(png)) != 0) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, Frame::width, Frame::height, 8, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color colours[16];
  for (int i = 0; i < 16; ++i) {
    const std::uint32_t rgb = defaultPalette[static_cast<std::size_t>(i)];
    // Palette entries are 0xRRGGBB, and each cast keeps the low 8 bits: 0x55AAFF gives 0x55, 0xAA
    // and 0xFF.
    colours[i].red = static_cast<png_byte>(rgb >> 16);
    colours[i].green = static_cast<png_byte>(rgb >> 8);
    colours[i].blue = static_cast<png_byte>(rgb);
  }
  png_set_PLTE(png, info, colours, 16);
  png_set_rows(png, info, rows);
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

std::string writePng(const Frame& frame, const std::string& path) {
  const std::string failed = "cannot write the PNG file " + path + ": ";
  std::string temp = path + ".XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) return failed + std::strerror(errno);
  // mkstemp creates the file readable by its owner only.
  fchmod(fd, 0644);
  std::FILE* file = fdopen(fd, "wb");
  if (file == nullptr) {
    // Saved first, because close and remove may change errno.
    const int error = errno;
    close(fd);
    std::remove(temp.c_str());
    return failed + std::strerror(error);
  }

  std::vector<png_bytep> rows(Frame::height);
  for (int y = 0; y < Frame::height; ++y) {
    // libpng only reads the rows; its interface is not const-qualified.
    rows[static_cast<std::size_t>(y)] =
        const_cast<png_bytep>(frame.pixels.data() + static_cast<std::size_t>(y) * Frame::width);
  }
  PngFailure failure{};
  const bool written = writeImage(file, rows.data(), &failure);
  // Flushing forces out buffered data, so a full disk shows up before the rename.
  const bool flushed = std::fflush(file) == 0 && ferror(file) == 0;
  const int flushError = errno;
  const bool closed = std::fclose(file) == 0;
  const int closeError = errno;
  std::string problem;
  if (!written) {
    problem = failed + failure.message;
  } else if (!flushed) {
    problem = failed + std::strerror(flushError);
  } else if (!closed) {
    problem = failed + std::strerror(closeError);
  } else if (std::rename(temp.c_str(), path.c_str()) != 0) {
    problem = failed + std::strerror(errno);
  }
  // Also reached when the rename itself failed, so the temporary file goes in that case too.
  if (!problem.empty()) std::remove(temp.c_str());
  return problem;
}
