// Property test: many random sessions (fixed seeds) through the in-memory
// backend. The keys are drawn from a weighted alphabet of command keys,
// digits, axis letters, amounts near and beyond the float range, file names,
// Enter, Backspace and named keys. Each time the program asks for a key the
// state and screen invariants must hold; at the end a save and a load of the
// mesh the session left must keep its triangle count and print forms.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "meshio/raw_format.h"
#include "session_support.h"
#include "shell/file_commands.h"
#include "state_invariants.h"
#include "support/generated_mesh.h"
#include "support/printed_value.h"
#include "support/raw_text.h"

namespace {

// Weighted pieces of key scripts; a piece may be several keys.
struct Piece {
  const char* keys;
  int weight;
};

constexpr Piece alphabet[] = {
    // command keys
    {"l", 3},
    {"s", 1},
    {"r", 3},
    {"F", 3},
    {"C", 1},
    {"i", 3},
    {"o", 3},
    {"I", 1},
    {"X", 2},
    {"Y", 2},
    {"Z", 2},
    {"P", 3},
    {"N", 3},
    {"O", 3},
    {"G", 2},
    {"R", 4},
    {"T", 4},
    {"S", 4},
    {"W", 3},
    {"f", 2},
    {"E", 1},
    // commands with their first answers, so that loads and edits happen often
    {"lm\r", 4},
    {"lh\r", 2},
    {"lb\r", 2},
    {"lout.raw\r", 1},
    {"sout.raw\r", 1},
    {"Rx\r", 3},
    {"RZ\r", 2},
    {"Ty\r", 3},
    {"TX\r", 2},
    {"Sz\r", 3},
    {"SX\r", 2},
    {"WA\r", 2},
    {"Wy\r", 1},
    {"N1\r2\r3\r", 2},
    {"N0\r0\r0\r", 1},
    {"P2\r", 2},
    {"P0\r", 1},
    // answers: axis letters, digits, signs and points, amounts, file names
    {"x", 3},
    {"y", 2},
    {"z", 2},
    {"a", 1},
    {"A", 1},
    {"n", 1},
    {"0", 3},
    {"1", 3},
    {"2", 3},
    {"3", 3},
    {"4", 1},
    {"7", 1},
    {"9", 1},
    {"-", 2},
    {".", 2},
    {",", 1},
    {" ", 2},
    {"e", 1},
    {"1e30", 1},
    {"1e-30", 1},
    {"3.4e38", 1},
    {"1e39", 1},
    {"-1e39", 1},
    {"nan", 1},
    {"m", 2},
    {"h", 2},
    {"b", 1},
    {"out.raw", 1},
    // Enter, editing and keys with no command
    {"\r", 24},
    {"{Backspace}", 3},
    {"{Esc}", 1},
    {"{Tab}", 1},
    {"{Up}", 1},
    {"{F1}", 1},
    {"{Del}", 1},
};

std::string randomScript(std::mt19937& random, int pieces) {
  std::vector<int> weights;
  for (const Piece& piece : alphabet) weights.push_back(piece.weight);
  std::discrete_distribution<int> pick(weights.begin(), weights.end());
  std::string script;
  for (int n = 0; n < pieces; ++n) {
    const char* keys = alphabet[pick(random)].keys;
    // The quit confirmation is mostly refused, so sessions run to the end of their keys.
    script += keys;
    if (std::string_view(keys) == "E") script += random() % 16 == 0 ? "y\r" : "\r";
  }
  return script;
}

// Three mesh files: five triangles in the unit box, coordinates near the float
// limit, and 1680 triangles (more than the drawing shows: drawn through a proxy).
std::vector<std::pair<std::string, std::string>> fixtureFiles() {
  return {{"b", rawTrianglesText(soupOf(generatedTorus(42, 20)).positions)},
          {"m",
           "0 0 0 1 0 0 0 1 0\r\n0 0 0 0 1 0 0 0 1\r\n0 0 0 0 0 1 1 0 0\r\n"
           "1 0 0 0 1 0 0 0 1\r\n.5 .5 .5 -.5 .25 0 .25 -.5 .75\r\n"},
          {"h", "3.4E+38 -3.4E+38 1E+38 -1E+38 3.4E+38 0 1 2 3\r\n-3.4E+38 1E-38 -1E-45\r\n"}};
}

void writeFixtures(const ScratchFolder& folder) {
  for (const auto& [name, bytes] : fixtureFiles()) folder.write(name, bytes);
}

TEST(RandomSessionTest, InvariantsHoldAfterEveryCommand) {
  constexpr int sessions = 40;
  constexpr int piecesPerSession = 300;
  long totalChecks = 0;
  int fullMeshSessions = 0;  // sessions that ended on the mesh "b"
  for (std::uint32_t seed = 1; seed <= sessions; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    ScratchFolder folder;
    writeFixtures(folder);
    std::mt19937 random(seed);
    KeyScript script = parseKeyScript(randomScript(random, piecesPerSession));
    ASSERT_EQ(script.error, "");
    const std::size_t keyCount = script.keys.size();

    ModellerState state = createModellerState();
    const CheckedSession session = runCheckedSession(state, std::move(script.keys));
    ASSERT_EQ(session.failure, "");
    // Every key was read (or the quit was confirmed), each after a check.
    if (!session.ended) {
      EXPECT_EQ(session.keysTaken, static_cast<long>(keyCount));
    }
    EXPECT_GT(session.checks, session.keysTaken);
    totalChecks += session.checks;

    // Whatever the session left is saved and loaded back whole (the keys
    // answer the save prompt, then the load prompt).
    MemoryBackend roundTripKeys(keyPresses(answer("round-trip.raw") + answer("round-trip.raw")));
    Screen roundTripScreen(roundTripKeys);
    roundTripScreen.setGraphicsMode();
    const ModellerState before = state;
    ASSERT_EQ(saveRawFile(state, roundTripScreen), "");
    const std::vector<Point3>& was = before.mesh.geometry.positions;
    if (was.empty()) {
      // An empty file: nothing to read back, and the failed load changes nothing.
      EXPECT_EQ(folder.read("round-trip.raw"), "");
      EXPECT_EQ(loadRawFile(state, roundTripScreen), "Input past end of file");
      EXPECT_EQ(drawnTriangleCount(state.mesh), 0);
      continue;
    }
    ASSERT_EQ(loadRawFile(state, roundTripScreen), "");
    if (before.mesh.counting == MeshCounting::Once) ++fullMeshSessions;
    // The mesh (a RAW soup) comes back whole, its proxy made afresh.
    const std::vector<Point3>& is = state.mesh.geometry.positions;
    EXPECT_EQ(state.mesh.counting, before.mesh.counting);
    EXPECT_EQ(drawnTriangleCount(state.mesh), drawnTriangleCount(before.mesh));
    ASSERT_EQ(is.size(), was.size());
    for (std::size_t n = 0; n < was.size(); ++n) {
      ASSERT_EQ(is[n].x, printedValue(was[n].x)) << "vertex " << n;
      ASSERT_EQ(is[n].y, printedValue(was[n].y)) << "vertex " << n;
      ASSERT_EQ(is[n].z, printedValue(was[n].z)) << "vertex " << n;
    }
  }
  EXPECT_GT(totalChecks, sessions * piecesPerSession);
  EXPECT_GT(fullMeshSessions, 0);
}

// The in-memory backend that also keeps a digest of every frame it is shown,
// and at every readEvery-th progress report (0: none) of the frame as it stands.
class FrameDigestBackend final : public Backend {
 public:
  FrameDigestBackend(std::vector<std::string> keys, int readEvery)
      : inner_(std::move(keys)), readEvery_(readEvery) {}
  void present(const Frame& frame) override {
    digests.push_back(digest(frame));
    inner_.present(frame);
  }
  void progress(FrameSource& frame) override {
    ++reports_;
    if (readEvery_ > 0 && reports_ % readEvery_ == 0)
      digests.push_back(digest(frame.currentFrame()));
    inner_.progress(frame);
  }
  std::string takeKey() override { return inner_.takeKey(); }
  bool waitForKey() override { return inner_.waitForKey(); }
  void bell() override { inner_.bell(); }
  bool takeCloseRequest() override { return inner_.takeCloseRequest(); }
  std::vector<std::uint64_t> digests;
  long reports() const { return reports_; }

 private:
  static std::uint64_t digest(const Frame& frame) {
    std::uint64_t hash = 14695981039346656037ULL;
    for (std::size_t at = 0; at < frame.pixels.size(); at += 8) {
      std::uint64_t word = 0;
      std::memcpy(&word, frame.pixels.data() + at, 8);
      hash = (hash ^ word) * 1099511628211ULL;
    }
    return hash;
  }
  MemoryBackend inner_;
  int readEvery_;
  long reports_ = 0;
};

// What a whole session showed: the digests, and the last frame and text grid.
struct ShownSession {
  std::vector<std::uint64_t> digests;
  Frame last;
  std::string grid;
  long progressReports = 0;
};

// The session runs in a fresh folder holding `files` (name, bytes): what one
// run saves is not there for the next.
using Files = std::vector<std::pair<std::string, std::string>>;

ShownSession showSession(const std::string& script, const Files& files, TextPainting painting,
                         int readEvery) {
  ScratchFolder folder;
  for (const auto& [name, bytes] : files) folder.write(name, bytes);
  FrameDigestBackend backend(parseKeyScript(script).keys, readEvery);
  Screen screen(backend, painting);
  ModellerState state = createModellerState();
  runModeller(state, screen);  // to the end of the keys
  return {backend.digests, screen.frame(), screen.textGrid(), backend.reports()};
}

// Returns the number of progress reports of the deferred run.
long expectSameShow(const std::string& script, const Files& files, int readEvery) {
  const ShownSession deferred = showSession(script, files, TextPainting::Deferred, readEvery);
  const ShownSession immediate = showSession(script, files, TextPainting::Immediate, readEvery);
  EXPECT_EQ(deferred.digests.size(), immediate.digests.size());
  for (std::size_t k = 0; k < std::min(deferred.digests.size(), immediate.digests.size()); ++k) {
    if (deferred.digests[k] != immediate.digests[k]) {
      ADD_FAILURE() << "frame " << k << " of " << deferred.digests.size() << " differs";
      break;
    }
  }
  EXPECT_EQ(deferred.last.pixels, immediate.last.pixels);
  EXPECT_EQ(deferred.grid, immediate.grid);
  return deferred.progressReports;
}

TEST(RandomSessionTest, DeferredTextPaintingShowsTheFramesOfImmediatePainting) {
  for (std::uint32_t seed = 1; seed <= 16; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    const std::string script = randomScript(random, 300);
    for (const int readEvery : {0, 1, 7}) {
      SCOPED_TRACE("frame read at every " + std::to_string(readEvery) + "th progress report");
      expectSameShow(script, fixtureFiles(), readEvery);
      if (HasFailure()) return;
    }
  }
}

TEST(RandomSessionTest, DeformationSessionOnAFullMeshShowsTheFramesOfImmediatePainting) {
  std::string full;
  std::mt19937 random(1666);
  std::uniform_real_distribution<float> inBox(-1.0F, 1.0F);
  for (int t = 1; t <= 1666; ++t) {
    for (int k = 0; k < 9; ++k) full += formatFloat(inBox(random)) + " ";
    full += "\r\n";
  }
  // Load, edit a node and a patch, deform twice with the views in between,
  // save (its counter too), rotate the object and deform again.
  const std::string script = "lfull.raw\rN3\r3\r3\rTx\r.5\rP1\rSy\r1.3\rFiFoFsout.raw\rORz\r30\rF";
  for (const int readEvery : {0, 1, 997}) {
    SCOPED_TRACE("frame read at every " + std::to_string(readEvery) + "th progress report");
    // At least the first F over all 4998 vertices and the save's 1666 lines were counted.
    EXPECT_GE(expectSameShow(script, {{"full.raw", full}}, readEvery), 4998 + 1666);
  }
}

}  // namespace
