// ffd-apply: each output byte for byte what a session gives that loads the
// input, loads the lattice, presses F and saves under that name (RAW and the
// model formats, both lattice frames); a batch of many files with a bad one;
// shards that together write exactly the files of one run; the command line;
// inputs never overwritten.
#include "shell/apply_program.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "deform/ffd.h"
#include "deform/lattice_file.h"
#include "meshio/raw_format.h"
#include "session_support.h"
#include "shell/program_options.h"
#include "support/raw_text.h"
#include "support/string_source.h"

namespace {

// What one call of applyMain left behind: its exit status and the full text of both streams, kept
// apart so a test can demand that one of them is exactly empty.
struct ApplyRun {
  int status = 0;
  std::string out;
  std::string err;
};

// Runs applyMain inside the test process. The last argument false means "not a terminal", so no
// progress line gets into err and tests can compare err with exact text; the progress test calls
// applyMain itself with true.
ApplyRun runApply(const std::vector<std::string>& args) {
  std::ostringstream out;
  std::ostringstream err;
  ApplyRun run;
  run.status = applyMain(args, out, err, false);
  run.out = out.str();
  run.err = err.str();
  return run;
}

// A small random RAW soup of `triangles` triangles around `centre`.
std::string randomRawMesh(std::mt19937& random, int triangles, float centre) {
  // Only x is moved by `centre`; y and z stay within 1.2 of zero. The standard fixes the numbers
  // of mt19937 but not how a distribution maps them, so the meshes may differ between standard
  // libraries. Expected outputs are therefore computed during the test and not stored.
  std::uniform_real_distribution<float> coordinate(-1.2F, 1.2F);
  std::vector<Point3> corners;
  for (int k = 0; k < 3 * triangles; ++k) {
    corners.push_back({centre + coordinate(random), coordinate(random), coordinate(random)});
  }
  return rawTrianglesText(corners);
}

// The keys that bend the grid of a loaded mesh.
std::string bendGrid() {
  // Returns keys only; nothing is bent until a Session runs them after a load. The order matters,
  // as each edit applies to the selection made before it. The text is the same on every call, so a
  // second session with the same mesh ends with the grid that makeLattice saved.
  return scaleGrid('A', "1.3") + freeze() + selectNode(3, 3, 3) + translate('X', ".4") +
         selectPatch(0) + rotate('Z', "15") + selectNode(1, 2, 1) + scale('Y', "1.7");
}

// Writes lat.ffdl, made on `mesh` (loaded first) in `frame` ("" fitted, "m" model).
void makeLattice(const std::string& mesh, std::string_view frame = "") {
  // The answer for the frame follows the save because it replies to a question the save asks. The
  // names are relative, so the caller must already hold the ScratchFolder in which the mesh was
  // written.
  const Session made(load(mesh) + bendGrid() + save("lat.ffdl") + answer(frame));
  ASSERT_TRUE(std::filesystem::exists("lat.ffdl"));
}

// `files` of the session's save of `name` into session/ and of ffd-apply into
// batch/ (the input's own format, or `format`) are the same bytes.
void expectSameAsSession(const ScratchFolder& folder, const std::string& input,
                         const std::string& outputName, const std::string& format,
                         const std::vector<std::string>& files) {
  // create_directories accepts a folder that is already there, so one test can call this helper
  // several times. The two folders then fill up over the calls, and each call compares only the
  // files it was given.
  std::filesystem::create_directories(folder.path() / "session");
  std::filesystem::create_directories(folder.path() / "batch");
  const Session session(load(input) + load("lat.ffdl") + deform() + save("session/" + outputName));
  std::vector<std::string> args = {"lat.ffdl", input, "--out", "batch"};
  // An empty format leaves the option out altogether, which tests the default of keeping the
  // input's own format.
  if (!format.empty()) args.insert(args.end(), {"--format", format});
  const ApplyRun run = runApply(args);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  for (const std::string& file : files) {
    // Existence is asserted on both sides first, so a file that was not written is reported by its
    // name and not as a difference in bytes.
    ASSERT_TRUE(folder.exists("session/" + file)) << file;
    ASSERT_TRUE(folder.exists("batch/" + file)) << file;
    // EXPECT_TRUE on the comparison, not EXPECT_EQ, keeps whole mesh files out of the failure
    // message.
    EXPECT_TRUE(folder.read("session/" + file) == folder.read("batch/" + file)) << file;
  }
}

// The lattice is made on a.raw but applied to b.raw, which has another size and another centre. A
// program that took the centre from the mesh being deformed, not from the lattice, would fail
// here.
TEST(ApplyProgram, RawOutputIsByteForByteTheSessionsAndTheDeformation) {
  const ScratchFolder folder;
  std::mt19937 random(11);
  folder.write("a.raw", randomRawMesh(random, 30, 0.0F));
  const std::string b = randomRawMesh(random, 40, 0.3F);
  folder.write("b.raw", b);
  makeLattice("a.raw");
  expectSameAsSession(folder, "b.raw", "b.raw", "", {"b.raw"});
  // And the bytes are the lattice's deformation of b.raw.
  const Session made(load("a.raw") + bendGrid());
  StringSource source(b);
  RawVerticesRead mesh = readRawVertices(source, 4998);
  // Both the grid and the centre come from the session of a.raw, although the vertices are those
  // of b.raw. This check calls the deformation directly, so it would also notice a mistake that
  // the session and the batch program share.
  deformVertices(made.state.grid, made.state.meshCentre, mesh.vertices);
  EXPECT_EQ(folder.read("batch/b.raw"), rawTrianglesText(mesh.vertices));
}

TEST(ApplyProgram, BigRawMeshOnEveryCoreIsByteForByteTheSessions) {
  const ScratchFolder folder;
  std::mt19937 random(12);
  folder.write("a.raw", randomRawMesh(random, 10, 0.0F));
  folder.write("big.raw", randomRawMesh(random, 20000, 0.1F));  // beyond the array: all cores
  makeLattice("a.raw");
  expectSameAsSession(folder, "big.raw", "big.raw", "", {"big.raw"});
}

#ifdef FFD_MODEL_FIXTURES
// copy_file with no options fails if the target exists, so a fixture can be copied only once into
// a given folder.
void copyFixture(const ScratchFolder& folder, const std::string& name) {
  std::filesystem::copy_file(std::string(FFD_MODEL_FIXTURES) + "/" + name, folder.path() / name);
}

TEST(ApplyProgram, ModelOutputsAreByteForByteTheSessionsInBothFrames) {
  for (const std::string_view frame : {"", "m"}) {
    SCOPED_TRACE(frame.empty() ? "fitted frame" : "model frame");
    // Declared inside the loop so each frame starts with a new folder; with a shared one the
    // second pass would fail when copying the fixtures again.
    const ScratchFolder folder;
    for (const char* name : {"pyramid.stl", "two_materials.obj", "two_materials.mtl",
                             "two_materials.glb", "tetrahedron.ply"}) {
      copyFixture(folder, name);
    }
    makeLattice("pyramid.stl", frame);
    expectSameAsSession(folder, "two_materials.obj", "two_materials.obj", "",
                        {"two_materials.obj", "two_materials.mtl"});
    expectSameAsSession(folder, "two_materials.glb", "two_materials.glb", "",
                        {"two_materials.glb"});
    // The session takes the output format from the name it saves under, the batch run from
    // --format. The .bin file holds the buffer of the .gltf, so both must match.
    expectSameAsSession(folder, "tetrahedron.ply", "tetrahedron.gltf", "gltf",
                        {"tetrahedron.gltf", "tetrahedron.bin"});
  }
}

TEST(ApplyProgram, ModelFrameKeepsTheLatticeAtOnePlaceOfTheModelsOwnCoordinates) {
  const ScratchFolder folder;
  copyFixture(folder, "pyramid.stl");
  copyFixture(folder, "tetrahedron.ply");
  makeLattice("pyramid.stl", "m");
  // Three sessions: the first supplies the fit that is expected, the second loads the model-frame
  // lattice over the tetrahedron, and the third shows the tetrahedron without any lattice.
  const Session pyramid(load("pyramid.stl"));
  const Session moved(load("tetrahedron.ply") + load("lat.ffdl"));
  const Session plain(load("tetrahedron.ply"));
  // The tetrahedron now stands in the pyramid's fit: its model coordinates
  // are what they were, to a float's rounding.
  EXPECT_EQ(
      std::memcmp(&moved.state.mesh.scene.fit, &pyramid.state.mesh.scene.fit, sizeof(ModelFit)), 0);
  const ModelFit& before = plain.state.mesh.scene.fit;
  const ModelFit& after = moved.state.mesh.scene.fit;
  const auto& was = plain.state.mesh.geometry.positions;
  const auto& is = moved.state.mesh.geometry.positions;
  ASSERT_EQ(was.size(), is.size());
  for (std::size_t k = 0; k < was.size(); ++k) {
    // position * scale + centre leads from the fitted position back to the model's own coordinate.
    // For example, position 0.5 with scale 2 and centre 5 is 6, and so is position 1 with scale 4
    // and centre 2: the fit and the position change while the model coordinate stays. The
    // tolerance grows with the scale because the rounding error does too.
    EXPECT_NEAR(was[k].x * before.scale + before.centreX, is[k].x * after.scale + after.centreX,
                1e-5 * before.scale);
    EXPECT_NEAR(was[k].y * before.scale + before.centreY, is[k].y * after.scale + after.centreY,
                1e-5 * before.scale);
  }
  // In the fitted frame the tetrahedron keeps its own fit.
  makeLattice("pyramid.stl");
  // lat.ffdl has just been replaced by one saved in the fitted frame. `before` refers into
  // `plain`, which must therefore stay alive up to the comparison below.
  const Session fitted(load("tetrahedron.ply") + load("lat.ffdl"));
  EXPECT_EQ(std::memcmp(&fitted.state.mesh.scene.fit, &before, sizeof(ModelFit)), 0);
}

// A shell's * over a folder names an OBJ's material library too: it is left
// out as part of its model (said, not a failure), and the OBJ goes through as
// it does alone, in its own format and in another.
TEST(ApplyProgram, SideFileOfAnotherInputIsLeftOutAndItsModelGoesThrough) {
  const ScratchFolder folder;
  for (const char* name : {"pyramid.stl", "two_materials.mtl", "two_materials.obj"}) {
    copyFixture(folder, name);
  }
  makeLattice("pyramid.stl");
  for (const std::string format : {"", "glb"}) {
    SCOPED_TRACE("format " + format);
    // The format is part of the folder names, giving alone and both, then aloneglb and bothglb, so
    // the second pass does not count files of the first.
    const std::string alone = "alone" + format;
    const std::string both = "both" + format;
    std::filesystem::create_directories(folder.path() / alone);
    std::filesystem::create_directories(folder.path() / both);
    std::vector<std::string> args = {"lat.ffdl", "two_materials.obj", "--out", alone};
    if (!format.empty()) args.insert(args.end(), {"--format", format});
    ASSERT_EQ(runApply(args).status, 0);
    // The arguments become lat.ffdl, two_materials.mtl, two_materials.obj, --out and the folder.
    // The insertion moves the folder from index 3 to index 4, which is why args[4] is replaced
    // next. The library now stands before the model that names it.
    args.insert(args.begin() + 1, "two_materials.mtl");
    args[4] = both;
    const ApplyRun run = runApply(args);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err,
              "ffd-apply: two_materials.mtl: left out: a side file of two_materials.obj\n");
    for (const auto& entry : std::filesystem::directory_iterator(folder.path() / alone)) {
      const std::string name = entry.path().filename().string();
      EXPECT_TRUE(folder.read(alone + "/" + name) == folder.read(both + "/" + name)) << name;
    }
    // The loop above looks only for the files of the run alone; equal counts also rule out an
    // extra file in the other folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path() / both), {}),
              std::distance(std::filesystem::directory_iterator(folder.path() / alone), {}));
  }
}
#endif

TEST(ApplyProgram, BatchOfManyFilesWithABadOneWritesTheRestAndNamesTheBadOne) {
  const ScratchFolder folder;
  std::mt19937 random(13);
  folder.write("a.raw", randomRawMesh(random, 5, 0.0F));
  makeLattice("a.raw");
  // Repeats the load and the keys behind lat.ffdl to have the same grid in memory, from which the
  // expected outputs are computed without ffd-apply.
  const Session made(load("a.raw") + bendGrid());
  std::filesystem::create_directories(folder.path() / "in");
  std::filesystem::create_directories(folder.path() / "out");
  std::vector<std::string> args = {"lat.ffdl"};
  std::vector<std::string> expected;
  for (int k = 0; k < 120; ++k) {
    const std::string name = "in/m" + std::to_string(k) + ".raw";
    if (k == 57) {
      folder.write(name, " 1   2 \r\n");  // cut short
    } else {
      // Sizes run from 1 to 7 triangles and centres from 0 to 0.2, in cycles of 7 and 5. File 58,
      // for instance, has 1 + 58 % 7 = 3 triangles around 0.05 * 3 = 0.15.
      const std::string text = randomRawMesh(random, 1 + k % 7, 0.05F * (k % 5));
      folder.write(name, text);
      StringSource source(text);
      RawVerticesRead mesh = readRawVertices(source, 4998);
      deformVertices(made.state.grid, made.state.meshCentre, mesh.vertices);
      expected.push_back(rawTrianglesText(mesh.vertices));
    }
    args.push_back(name);
  }
  args.insert(args.end(), {"--out", "out"});
  const ApplyRun run = runApply(args);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "ffd-apply: in/m57.raw: Input past end of file\n");
  // `expected` has no entry for the bad file, so it needs its own index, advanced only for good
  // files: m56 is compared with expected[56], but m58 with expected[57].
  std::size_t next = 0;
  for (int k = 0; k < 120; ++k) {
    const std::string name = "out/m" + std::to_string(k) + ".raw";
    if (k == 57) {
      EXPECT_FALSE(folder.exists(name));
      continue;
    }
    EXPECT_EQ(folder.read(name), expected[next++]) << name;
  }
  // 120 inputs less the bad one; the count also shows that nothing else was left in the folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path() / "out"), {}), 119);
}

TEST(ApplyProgram, ShardsTogetherWriteExactlyTheFilesOfOneRun) {
  const ScratchFolder folder;
  std::mt19937 random(14);
  folder.write("a.raw", randomRawMesh(random, 5, 0.0F));
  makeLattice("a.raw");
  std::vector<std::string> inputs;
  for (int k = 0; k < 23; ++k) {
    const std::string name = std::string("m").append(std::to_string(k)).append(".raw");
    folder.write(name, k == 4 ? std::string(" 1   2 \r\n") : randomRawMesh(random, 3, 0.0F));
    inputs.push_back(name);
  }
  std::filesystem::create_directories(folder.path() / "one");
  std::filesystem::create_directories(folder.path() / "shards");
  // The whole run names its inputs on the command line, the shards in a list file.
  std::string list;
  for (const std::string& input : inputs) list += input + "\n";
  folder.write("inputs.txt", list);
  // An empty `shard` asks for the whole run. Both forms convert to glb, so the comparison covers a
  // change of format as well.
  auto argsFor = [&](const std::string& out, const std::string& shard) {
    std::vector<std::string> args = {"lat.ffdl"};
    if (shard.empty()) {
      args.insert(args.end(), inputs.begin(), inputs.end());
    } else {
      args.insert(args.end(), {"--list", "inputs.txt", "--shard", shard});
    }
    args.insert(args.end(), {"--out", out, "--format", "glb"});
    return args;
  };
  const ApplyRun whole = runApply(argsFor("one", ""));
  EXPECT_EQ(whole.status, 1);
  std::string shardErrors;
  int failedShards = 0;
  // Shards are numbered from 1, so the runs are 1/4 to 4/4. They all write into one folder, which
  // together they must fill like the single run.
  for (int k = 1; k <= 4; ++k) {
    const ApplyRun shard = runApply(argsFor("shards", std::to_string(k) + "/4"));
    shardErrors += shard.err;
    failedShards += shard.status == 1 ? 1 : 0;
    EXPECT_TRUE(shard.status == 0 || shard.status == 1);
  }
  EXPECT_EQ(failedShards, 1) << "only the shard of m4.raw fails";
  // The joined text can equal that of the whole run because there is a single bad input. With bad
  // files in several shards, the order of the lines could differ.
  EXPECT_EQ(shardErrors, whole.err);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path() / "one")) {
    names.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(names.size(), 22U);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path() / "shards"), {}), 22);
  for (const std::string& name : names) {
    EXPECT_TRUE(folder.read("one/" + name) == folder.read("shards/" + name)) << name;
  }
  // The third shard of four starts at index 2 and goes on in steps of 4: 2, then 6, while 10 is
  // past the last of ten inputs. Inputs are dealt out in turn, not cut into blocks.
  EXPECT_EQ(shardIndices(10, 3, 4), (std::vector<std::size_t>{2, 6}));
}

TEST(ApplyProgram, OnATerminalTheProgressLineCountsTheFilesDone) {
  const ScratchFolder folder;
  std::mt19937 random(17);
  folder.write("a.raw", randomRawMesh(random, 5, 0.0F));
  folder.write("b.raw", randomRawMesh(random, 5, 0.0F));
  makeLattice("a.raw");
  std::filesystem::create_directories(folder.path() / "out");
  std::ostringstream out;
  std::ostringstream err;
  EXPECT_EQ(applyMain({"lat.ffdl", "a.raw", "b.raw", "--out", "out"}, out, err, true), 0);
  // Each report starts with a carriage return to write over the one before, and only the last ends
  // the line. It holds counts but no file names, so this text does not depend on which file is
  // done first.
  EXPECT_EQ(err.str(), "\rffd-apply: 1 of 2 files\rffd-apply: 2 of 2 files\n");
  EXPECT_EQ(out.str(), "");
}

TEST(ApplyProgram, DeformationBeyondTheFloatRangeFailsTheFileAndWritesNothing) {
  const ScratchFolder folder;
  std::mt19937 random(18);
  folder.write("a.raw", randomRawMesh(random, 5, 0.0F));
  // Every node near the float's largest and the centre at its negative: each
  // blended point minus the centre is beyond the range.
  LatticeRecord lattice;
  // 3.0e38 minus -3.0e38 is 6.0e38, while a float ends near 3.4e38. Each number is finite by
  // itself, so the lattice file can be read and the failure belongs to the mesh, with status 1.
  lattice.centre = {-3.0e38F, 0.0F, 0.0F};
  lattice.gridScale = {1.0F, 1.0F, 1.0F};
  lattice.boxScale = {2.0F, 2.0F, 2.0F};
  for (Point3& p : lattice.nodes) p = {3.0e38F, 0.0F, 0.0F};
  folder.write("far.ffdl", latticeFileText(lattice));
  std::filesystem::create_directories(folder.path() / "out");
  const ApplyRun run = runApply({"far.ffdl", "a.raw", "--out", "out"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "ffd-apply: a.raw: Overflow\n");
  EXPECT_FALSE(folder.exists("out/a.raw"));
}

TEST(ApplyProgram, InputsAreNeverOverwrittenAndTwoInputsOfOneNameFailTheSecond) {
  const ScratchFolder folder;
  std::mt19937 random(15);
  const std::string a = randomRawMesh(random, 5, 0.0F);
  folder.write("a.raw", a);
  makeLattice("a.raw");
  std::filesystem::create_directories(folder.path() / "x");
  std::filesystem::create_directories(folder.path() / "out");
  folder.write("x/a.raw", a);
  // The output is spelt ./a.raw and the input a.raw, so the refusal has to recognise one file
  // under two spellings.
  const ApplyRun here = runApply({"lat.ffdl", "a.raw", "--out", "."});
  EXPECT_EQ(here.status, 1);
  EXPECT_EQ(here.err, "ffd-apply: a.raw: the output ./a.raw would overwrite an input\n");
  EXPECT_EQ(folder.read("a.raw"), a);
  // Without the refusal the second a.raw would replace the output of the first. The first is still
  // written, and the message names both inputs.
  const ApplyRun twice = runApply({"lat.ffdl", "a.raw", "x/a.raw", "--out", "out"});
  EXPECT_EQ(twice.status, 1);
  EXPECT_EQ(twice.err, "ffd-apply: x/a.raw: the output out/a.raw is also the output of a.raw\n");
  EXPECT_TRUE(folder.exists("out/a.raw"));
  // A lattice is no format for a mesh output, so this is an error of the command line, status 2,
  // and not the failure of one file, status 1.
  const ApplyRun lattice = runApply({"lat.ffdl", "a.raw", "--out", "out", "--format", "ffdl"});
  EXPECT_EQ(lattice.status, 2);
}

TEST(ApplyProgram, FolderGivenAsAnInputFailsWithWhatToGiveInstead) {
  const ScratchFolder folder;
  std::mt19937 random(16);
  std::filesystem::create_directories(folder.path() / "in");
  folder.write("in/a.raw", randomRawMesh(random, 5, 0.0F));
  makeLattice("in/a.raw");
  std::filesystem::create_directories(folder.path() / "out");
  // The folder comes first, so the output of in/a.raw shows that the run goes on after a refused
  // input.
  const ApplyRun run = runApply({"lat.ffdl", "in", "in/a.raw", "--out", "out"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "ffd-apply: in: a folder: give its files (in/*) or list them (--list)\n");
  EXPECT_TRUE(folder.exists("out/a.raw"));
  EXPECT_FALSE(folder.exists("out/in"));
}

TEST(ApplyProgram, WrongCommandLinesEndWithStatusTwoAndTheUsage) {
  const ScratchFolder folder;
  std::mt19937 random(16);
  folder.write("a.raw", randomRawMesh(random, 5, 0.0F));
  makeLattice("a.raw");
  // lat.ffdl and a.raw both exist and can be read, so each line fails for its own mistake. Shards
  // 0/3 and 4/3 lie just outside the valid 1 to 3.
  const std::vector<std::vector<std::string>> wrong = {
      {},
      {"lat.ffdl", "--out", "."},
      {"lat.ffdl", "a.raw"},
      {"a.raw", "a.raw", "--out", "."},
      {"lat.ffdl", "a.raw", "--out", "missing-folder"},
      {"lat.ffdl", "a.raw", "--out", "a.raw"},
      {"lat.ffdl", "a.raw", "--out", ".", "--format", "blend"},
      {"lat.ffdl", "a.raw", "--out", ".", "--shard", "0/3"},
      {"lat.ffdl", "a.raw", "--out", ".", "--shard", "4/3"},
      {"lat.ffdl", "a.raw", "--out", ".", "--shard", "1-3"},
      {"lat.ffdl", "a.raw", "--out", ".", "--jobs", "0"},
      {"lat.ffdl", "a.raw", "--out", ".", "--colour", "red"},
      {"lat.ffdl", "a.raw", "--out"},
      {"lat.ffdl", "--list", "missing.txt", "--out", "."},
  };
  for (const std::vector<std::string>& args : wrong) {
    const ApplyRun run = runApply(args);
    std::string shown;
    for (const std::string& arg : args) shown += arg + " ";
    EXPECT_EQ(run.status, 2) << shown;
    // The reason must come first and the usage after it, both on the error stream; --help below
    // prints the usage to the output stream with status 0.
    EXPECT_TRUE(run.err.starts_with("ffd-apply: ")) << shown << run.err;
    EXPECT_NE(run.err.find("usage: ffd-apply"), std::string::npos) << shown;
  }
  const ApplyRun help = runApply({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(help.out.starts_with("usage: ffd-apply")) << help.out;
  const ApplyRun version = runApply({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "ffd-apply " + std::string(programVersion) + "\n");
  // A lattice that cannot be read: status 1, its reason, nothing written.
  folder.write("bad.ffdl", "FFD lattice 1\r\n");
  const ApplyRun bad = runApply({"bad.ffdl", "a.raw", "--out", "."});
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.err, "ffd-apply: bad.ffdl: not a lattice file: no frame line\n");
  // A missing lattice gives status 1, whereas a missing list file or output folder in the table
  // above gives 2.
  const ApplyRun missing = runApply({"missing.ffdl", "a.raw", "--out", "."});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "ffd-apply: missing.ffdl: File not found\n");
}

}  // namespace
