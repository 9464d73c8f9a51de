// Hostile files in whole sessions: huge files, endless lines, binary garbage,
// NUL bytes, numbers beyond the float range or hundreds of digits long,
// folders and missing folders, given to the load and save commands. Each one
// gives its message on the prompt line, leaves the mesh as it was (or loads
// what the reader makes of it), keeps memory bounded, and the program goes on.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "meshio/raw_format.h"
#include "session_support.h"
#include "shell/mesh_record.h"
#include "support/printed_value.h"
#include "support/string_source.h"
#include "support/unprivileged.h"

namespace {

// The mesh loaded before each hostile file: two triangles.
const std::string goodFile =
    "1 2 3 4 5 6 7 8 9\r\n"
    "-1 -2 -3 .5 .25 0 0 0 1\r\n";

// Under AddressSanitizer the blocks a load frees (a growing vector's old
// buffers) stay mapped in the allocator's quarantine, 256 MiB at the most by
// default, and count in the peak: the bounds allow for it there.
#if defined(__SANITIZE_ADDRESS__)
constexpr long quarantineMiB = 256;
#else
constexpr long quarantineMiB = 0;
#endif

// Peak resident memory of this process so far, in MiB.
long peakMiB() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024;
}

// Writes `size` bytes to `name` as repeats of `pattern`, a megabyte at a time.
void writeRepeated(const std::string& name, const std::string& pattern, std::size_t size) {
  std::string block;
  while (block.size() < (1U << 20)) block += pattern;
  std::ofstream file(name, std::ios::binary);
  for (std::size_t written = 0; written < size; written += block.size()) {
    file.write(block.data(), static_cast<std::streamsize>(std::min(block.size(), size - written)));
  }
}

std::string garbage() {
  std::mt19937 random(20240613);
  std::string bytes(1 << 16, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

constexpr std::size_t megabyte = 1 << 20;

struct HostileCase {
  const char* label;
  std::string name;            // typed at the load prompt
  std::function<void()> make;  // creates it in the scratch folder
  std::string message;         // on row 28; "" when the file loads
  int triangles;               // when it loads
  Point3 first;                // vertex 1 when it loads
  long peakMiB = 64;           // the most memory the load may take
};

HostileCase refused(const char* label, const std::string& name, std::function<void()> make,
                    const std::string& message, long peakMiB = 64) {
  return {label, name, std::move(make), message, 0, Point3{}, peakMiB};
}

HostileCase loads(const char* label, const std::string& name, const std::string& bytes,
                  int triangles, Point3 first) {
  return {label, name, [name, bytes] { writeBytes(name, bytes); }, "", triangles, first};
}

std::function<void()> file(const std::string& name, const std::string& bytes) {
  return [name, bytes] { writeBytes(name, bytes); };
}

std::vector<HostileCase> hostileCases() {
  const float floatMax = std::numeric_limits<float>::max();
  return {
      // A mesh of any size up to 20 million vertices (240 MB) is kept whole:
      // 22 million vertex lines are refused once the 20 millionth is passed.
      // The list of vertices grows by doubling (to 384 MB), and a sanitizer
      // build holds freed blocks back for a while: at most 1 GB in all.
      refused(
          "150 MB of vertex lines: refused after 20 million vertices", "huge.raw",
          [] { writeRepeated("huge.raw", "1 2 3\r\n", 150 * megabyte); },
          "huge.raw is too big: more than 20000000 vertices", 1024),
      refused(
          "100 MB of NUL bytes (sparse): one item, then the end", "sparse.raw",
          [] {
            std::ofstream("sparse.raw").close();
            std::filesystem::resize_file("sparse.raw", 100 * megabyte);
          },
          "Input past end of file"),
      refused(
          "a 10 MB line of digits: a number beyond the float range", "digits.raw",
          [] { writeRepeated("digits.raw", "7", 10 * megabyte); }, "Overflow"),
      refused(
          "a 10 MB line of letters: one item, then the end", "letters.raw",
          [] { writeRepeated("letters.raw", "x", 10 * megabyte); }, "Input past end of file"),
      refused("a file of NUL bytes: one item, then the end", "zeros.raw",
              file("zeros.raw", std::string(1000, '\0')), "Input past end of file"),
      loads("NUL bytes inside items are ignored after the number", "nul.raw",
            std::string("1\0\0 2 3\0\r\n", 10), 1, {1, 2, 3}),
      refused("1e39 is beyond the float range", "big.raw",
              file("big.raw", "0 0 0 1e39 0 0 0 1 0\r\n"), "Overflow"),
      refused("-1e39 is beyond the float range", "minus.raw",
              file("minus.raw", "0 0 0 1 0 0 0 -1e39 0\r\n"), "Overflow"),
      refused("3.4028236E+38 rounds to infinity", "edge.raw",
              file("edge.raw", "3.4028236E+38 0 0\r\n"), "Overflow"),
      loads("3.4028235E+38 is the largest float, 1e-50 underflows to 0", "largest.raw",
            "3.4028235E+38 -3.4028235E+38 1e-50\r\n", 1, {floatMax, -floatMax, 0}),
      loads("nan and inf are no numbers: they read as 0", "nan.raw",
            "nan inf -inf\r\n1 2 3\r\n4 5 6\r\n", 1, {0, 0, 0}),
      refused("a 400-digit integer is beyond the float range", "long.raw",
              file("long.raw", std::string("1").append(399, '0').append(" 0 0\r\n")), "Overflow"),
      loads("a 400-digit fraction reads as its nearest float", "fraction.raw",
            std::string(".").append(400, '3').append(" 0 0\r\n"), 1, {1.0F / 3.0F, 0, 0}),
      refused(
          "a folder is no file", "folder", [] { std::filesystem::create_directory("folder"); },
          "Path/File access error"),
      refused(
          "a name in a missing folder", "nofolder/x.raw", [] {}, "Path not found"),
  };
}

TEST(HostileFilesTest, EachGivesItsMessageAndTheProgramGoesOn) {
  for (const HostileCase& hostile : hostileCases()) {
    SCOPED_TRACE(hostile.label);
    ScratchFolder folder;
    folder.write("good.raw", goodFile);
    hostile.make();
    const long peakBefore = peakMiB();
    Session session(load("good.raw") + load(hostile.name));
    EXPECT_LT(peakMiB() - peakBefore, hostile.peakMiB + quarantineMiB)
        << "the file is not read whole into memory";
    EXPECT_TRUE(session.inputEnded);
    EXPECT_FALSE(session.screen->programEnded());
    EXPECT_EQ(session.state.editMode, EditMode::None);
    if (!hostile.message.empty()) {
      EXPECT_EQ(session.text(28, 1, static_cast<int>(hostile.message.size()) + 1),
                hostile.message + " ");
      // The mesh loaded before is kept whole.
      EXPECT_EQ(session.state.meshFileName, "good.raw");
      EXPECT_EQ(drawnTriangleCount(session.state.mesh), 2);
      EXPECT_EQ(session.state.mesh.geometry.positions[0], (Point3{1, 2, 3}));
      EXPECT_EQ(session.state.mesh.geometry.positions[5], (Point3{0, 0, 1}));
      EXPECT_EQ(session.state.meshCentre, (Point3{3, 3, 3}));
    } else {
      EXPECT_EQ(session.text(28, 1, 30), std::string(30, ' '));
      EXPECT_EQ(session.state.meshFileName, hostile.name);
      EXPECT_EQ(drawnTriangleCount(session.state.mesh), hostile.triangles);
      EXPECT_EQ(session.state.mesh.geometry.positions[0], hostile.first);
    }
  }
}

TEST(HostileFilesTest, BinaryGarbageLoadsAsTheReaderReadsIt) {
  ScratchFolder folder;
  const std::string bytes = garbage();
  folder.write("garbage.bin", bytes);
  StringSource source(bytes);
  const RawVerticesRead expected = readRawVertices(source, maxMeshVertices);

  Session session(load("garbage.bin") + redraw());
  EXPECT_TRUE(session.inputEnded);
  if (expected.failure == RawReadFailure::None) {
    EXPECT_EQ(static_cast<std::size_t>(drawnTriangleCount(session.state.mesh)),
              expected.triangleCount);
    EXPECT_TRUE(session.state.mesh.geometry.positions == expected.vertices);
    for (const Point3& v : session.state.mesh.geometry.positions) {
      EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
    }
  } else {
    EXPECT_EQ(drawnTriangleCount(session.state.mesh), 0);
    EXPECT_EQ(session.state.meshFileName, "-none-");
  }
}

// The save side: a failed save keeps the file on disk and says why; a good
// save, loaded back, gives the same count and the coordinates' print forms.
TEST(HostileFilesTest, FailedSavesKeepTheFileAndAGoodSaveLoadsBack) {
  ScratchFolder folder;
  folder.write("good.raw", goodFile);
  std::filesystem::create_directory("folder");
  Session failing(load("good.raw") + save("folder"));
  EXPECT_EQ(failing.text(28, 1, 23), "Path/File access error ");
  EXPECT_TRUE(std::filesystem::is_directory("folder"));
  EXPECT_TRUE(std::filesystem::is_empty("folder"));

  Session missing(load("good.raw") + save("nofolder/x.raw"));
  EXPECT_EQ(missing.text(28, 1, 15), "Path not found ");
  EXPECT_FALSE(std::filesystem::exists("nofolder"));

  // Rotated by 30 degrees about X, so the coordinates have all seven digits.
  Session saving(load("good.raw") + selectObject() + rotate('X', "30") + save("out.raw") +
                 load("out.raw"));
  EXPECT_EQ(saving.text(28, 1, 30), std::string(30, ' '));
  EXPECT_EQ(saving.state.meshFileName, "out.raw");
  EXPECT_EQ(drawnTriangleCount(saving.state.mesh), 2);
  Session rotated(load("good.raw") + selectObject() + rotate('X', "30"));
  int rounded = 0;
  for (std::size_t k = 0; k < 6; ++k) {
    const Point3& was = rotated.state.mesh.geometry.positions[k];
    const Point3& is = saving.state.mesh.geometry.positions[k];
    EXPECT_EQ(is.x, printedValue(was.x)) << "vertex " << k;
    EXPECT_EQ(is.y, printedValue(was.y)) << "vertex " << k;
    EXPECT_EQ(is.z, printedValue(was.z)) << "vertex " << k;
    rounded += was.y != is.y || was.z != is.z ? 1 : 0;
  }
  EXPECT_GT(rounded, 0) << "some coordinates have more digits than the print form keeps";
}

// A disk that fills up while the file is written: the system refuses writes
// past a size limit set in a child process, as a full disk would.
TEST(HostileFilesTest, SaveThatRunsOutOfRoomKeepsTheOldFile) {
  ScratchFolder folder;
  std::string largest;
  for (int t = 0; t < 1666; ++t) largest += "1.234567 2.345678 3.456789 -4 5 6 7 8 9\r\n";
  folder.write("largest.raw", largest);
  folder.write("mesh.raw", goodFile);
  const pid_t child = ::fork();
  if (child == 0) {
    const rlimit limit{4096, 4096};
    ::signal(SIGXFSZ, SIG_IGN);
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(2);
    Session session(load("largest.raw") + save("mesh.raw"));
    const bool good = session.text(28, 1, 10) == "Disk full " && session.inputEnded &&
                      drawnTriangleCount(session.state.mesh) == 1666 &&
                      session.state.meshFileName == "mesh.raw";
    ::_exit(good ? 0 : 1);
  }
  int status = -1;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  EXPECT_EQ(folder.read("mesh.raw"), goodFile);
  EXPECT_EQ(folder.listing(), "largest.raw\nmesh.raw\n");
}

TEST(HostileFilesTest, SaveIntoAReadOnlyFolderKeepsTheOldFile) {
  ScratchFolder folder;
  folder.write("good.raw", goodFile);
  std::filesystem::create_directory("locked");
  folder.write("locked/mesh.raw", "old mesh");
  ::chmod("locked", 0555);
  EXPECT_TRUE(passesAsUnprivilegedUser([] {
    Session session(load("good.raw") + save("locked/mesh.raw"));
    return session.text(28, 1, 18) == "Permission denied " && session.inputEnded &&
           drawnTriangleCount(session.state.mesh) == 2;
  }));
  EXPECT_EQ(folder.read("locked/mesh.raw"), "old mesh");
  ::chmod("locked", 0755);
}

}  // namespace
