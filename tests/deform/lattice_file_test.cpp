// Lattice file text: written and read back bit for bit (random bit patterns,
// both frames), the number texts, and the texts that are refused.
#include "deform/lattice_file.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "deform/control_grid.h"
#include "deform/ffd.h"
#include "deform_paths.h"
#include "reference/deformation_reference.h"
#include "support/float_bits.h"
#include "text/number_text.h"

namespace {

// A finite float of random bits (subnormals and huge values among them).
float randomFiniteFloat(std::mt19937& random) {
  // Patterns whose exponent bits are all ones are infinities or NaNs, 1 in 256 of them, so the
  // draw rarely repeats. The cast drops nothing, because mt19937 gives 32-bit values even where
  // its result type is wider.
  for (;;) {
    const float value = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
    if (std::isfinite(value)) return value;
  }
}

// Braces evaluate left to right, so x, y and z take successive draws in that order and a seed
// gives the same points with any compiler.
Point3 randomPoint(std::mt19937& random) {
  return {randomFiniteFloat(random), randomFiniteFloat(random), randomFiniteFloat(random)};
}

bool sameLattice(const LatticeRecord& a, const LatticeRecord& b) {
  if (a.frame != b.frame || !sameBits(a.centre, b.centre) || !sameBits(a.gridScale, b.gridScale) ||
      !sameBits(a.boxScale, b.boxScale)) {
    return false;
  }
  // The fit counts in the Model frame alone, since the text of a fitted lattice may hold no fit
  // line. memcmp compares bytes, so 0 and -0 would differ here too.
  if (a.frame == LatticeFrame::Model && std::memcmp(&a.fit, &b.fit, sizeof a.fit) != 0) {
    return false;
  }
  for (std::size_t k = 0; k < 64; ++k) {
    if (!sameBits(a.nodes[k], b.nodes[k])) return false;
  }
  return true;
}

// A lattice as an unedited grid around `centre` with scale 1 gives it.
LatticeRecord unitLattice() {
  ControlGrid grid;
  grid.gridScale = {1.0F, 1.0F, 1.0F};
  grid.frozenGridScale = {1.0F, 1.0F, 1.0F};
  buildGrid(grid, {0.0F, 0.0F, 0.0F});
  return latticeOfGrid(grid, {0.0F, 0.0F, 0.0F});
}

TEST(LatticeFile, RandomBitPatternsReadBackToTheSameBitsInBothFrames) {
  std::mt19937 random(20240);
  // Even rounds take the fitted frame and odd ones the model frame, 150 of each.
  for (int round = 0; round < 300; ++round) {
    LatticeRecord lattice;
    lattice.frame = round % 2 == 0 ? LatticeFrame::Fitted : LatticeFrame::Model;
    lattice.centre = randomPoint(random);
    lattice.gridScale = randomPoint(random);
    lattice.boxScale = randomPoint(random);
    // Scales are never negative in the modeller (the whole-grid factor is taken absolute).
    for (Point3* scale : {&lattice.gridScale, &lattice.boxScale}) {
      *scale = {std::fabs(scale->x), std::fabs(scale->y), std::fabs(scale->z)};
    }
    for (Point3& p : lattice.nodes) p = randomPoint(random);
    // The added 1e-9 keeps the fit's scale above zero even if the draw is 0, because the reader
    // refuses a scale that is not positive.
    if (lattice.frame == LatticeFrame::Model) {
      std::uniform_real_distribution<double> any(-1e6, 1e6);
      lattice.fit = {any(random), any(random), any(random), std::fabs(any(random)) + 1e-9};
    }
    const std::string text = latticeFileText(lattice);
    const LatticeRead read = readLatticeText(text);
    ASSERT_EQ(read.failure, "") << text;
    EXPECT_TRUE(sameLattice(read.lattice, lattice)) << text;
    // Writing the record that was read must give the same text again, so what is printed depends
    // on nothing that reading fails to restore.
    EXPECT_EQ(latticeFileText(read.lattice), text);
  }
}

TEST(LatticeFile, GridTakenOutAndPutBackIsTheSameGrid) {
  ControlGrid grid;
  // The two scales differ in x and z, so exchanging them on the way through the file would show in
  // the checks below.
  grid.gridScale = {2.0F, 0.5F, 1.25F};
  grid.frozenGridScale = {1.5F, 0.5F, 1.0F};
  buildGrid(grid, {0.25F, -3.0F, 7.0F});
  // These edits move nodes away from where buildGrid put them, so a grid rebuilt from scales and
  // centre alone would not pass.
  translateNode(grid, 1, 2, 3, 'X', 0.1F);
  rotatePatch(grid, 1, 'Y', 30.0F);
  const LatticeRecord lattice = latticeOfGrid(grid, {0.25F, -3.0F, 7.0F});
  ControlGrid placed;
  Point3 centre;
  placeLattice(readLatticeText(latticeFileText(lattice)).lattice, placed, centre);
  EXPECT_TRUE(sameBits(centre, {0.25F, -3.0F, 7.0F}));
  EXPECT_TRUE(sameBits(placed.gridScale, grid.gridScale));
  EXPECT_TRUE(sameBits(placed.frozenGridScale, grid.frozenGridScale));
  for (int patch = 0; patch < 4; ++patch) {
    for (int row = 0; row < 4; ++row) {
      for (int col = 0; col < 4; ++col) {
        EXPECT_TRUE(sameBits(node(placed, col, row, patch), node(grid, col, row, patch)))
            << col << " " << row << " " << patch;
      }
    }
  }
}

TEST(LatticeFile, TextOfAnUneditedGridIsTheRawPrintForms) {
  // A number is printed as a sign place (space or minus), its digits and a space, with one more
  // space before it: three spaces part two positive numbers, two stand before a negative one. The
  // zero before a decimal point is dropped, as in -.3. Of the node indices the first runs fastest.
  const std::string text = latticeFileText(unitLattice());
  EXPECT_TRUE(
      text.starts_with("FFD lattice 1\r\nframe fitted\r\ncentre  0   0   0 \r\n"
                       "grid  1   1   1 \r\nbox  1   1   1 \r\n"
                       "node 0 0 0 -1  -1  -1 \r\nnode 1 0 0 -.3  -1  -1 \r\n"))
      << text;
  EXPECT_TRUE(text.ends_with("node 3 3 3  1   1   1 \r\n")) << text;
}

TEST(LatticeFile, NumberTextsAreThePrintFormsOrTheDigitsThatReadBack) {
  // Where the 7-digit print form reads back it is used as it stands.
  for (const float value : {0.5F, -1.5F, 100.0F, 0.3F, 1.0e7F, 1.0e-7F, 1.0e20F}) {
    EXPECT_EQ(exactFloatText(value), formatFloat(value)) << value;
  }
  struct Case {
    float value;
    const char* text;
  };
  // Seven digits would print the float after 0.3 as .3, which reads back as 0.3 itself, so an
  // eighth digit is needed. Likewise 16777215 would become 16777220, a different float.
  const Case cases[] = {
      {-0.0F, "-0"},
      {0.0F, " 0"},
      {std::nextafter(0.3F, 1.0F), " .30000004"},
      {12345678.0F, " 12345678"},
      {FLT_MAX, " 3.4028235E+38"},
      {16777215.0F, " 16777215"},
      {std::nextafter(1.0F, 2.0F), " 1.0000001"},
      {std::numeric_limits<float>::denorm_min(), " 1.401298E-45"},
      {1.0e-10F, " 1E-10"},
  };
  for (const Case& c : cases) EXPECT_EQ(exactFloatText(c.value), c.text) << c.value;
  // Every text reads back to the bits, with numberValue, over many patterns.
  std::mt19937 random(7);
  for (int k = 0; k < 100000; ++k) {
    const float value = randomFiniteFloat(random);
    const std::string text = exactFloatText(value);
    const NumberRead read = numberValue(text);
    // The number must end where the text ends; otherwise a misread tail could go unnoticed when
    // the bits happen to agree.
    ASSERT_EQ(read.end, text.size()) << text;
    // For zeros of either sign this loop checks only the length read, not the bits.
    if (value != 0.0F) {
      ASSERT_EQ(floatBits(toFloat(read.value).value), floatBits(value)) << text;
    }
  }
  EXPECT_EQ(exactDoubleText(0.5), " .5");
  EXPECT_EQ(exactDoubleText(0.1), " .1");
  // A third needs sixteen digits to read back as the same double, while .1 above needs one.
  EXPECT_EQ(exactDoubleText(1.0 / 3.0), " .3333333333333333");
  EXPECT_EQ(exactDoubleText(-2.5e300), "-2.5E+300");
}

TEST(LatticeFile, LineEndsBlankLinesAndTabsOfAnEditedFileAreAccepted) {
  std::string text = latticeFileText(unitLattice());
  std::string edited;
  for (const char c : text) {
    if (c == '\r') continue;
    // Each space becomes a tab, so the double space after "centre" turns into two tabs in a row.
    // Dropping '\r' leaves bare '\n' line ends.
    edited += c == ' ' ? '\t' : c;
    // Adds an empty line and a line of two real spaces after each line, so both kinds of blank
    // line are met.
    if (c == '\n') edited += "\n  \n";
  }
  const LatticeRead read = readLatticeText(edited);
  EXPECT_EQ(read.failure, "");
  EXPECT_TRUE(sameLattice(read.lattice, unitLattice()));
}

// `text` with the first occurrence of `from` replaced by `to`.
std::string replaced(std::string text, std::string_view from, std::string_view to) {
  // ASSERT needs a void function, so EXPECT is used. If `from` is absent, replace throws
  // out_of_range at npos, and the case cannot go on with an unchanged text.
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return text.replace(at, from.size(), to);
}

TEST(LatticeFile, TextsThatAreNoLatticeAreRefusedWithTheirReason) {
  // Its lines are 1 header, 2 frame, 3 centre, 4 grid, 5 box, then the nodes; the reasons below
  // count on this. Node 2 1 3 stands at .3 1 -.3: the first index follows x, the second z and the
  // third y.
  const std::string good = latticeFileText(unitLattice());
  struct Case {
    const char* name;
    // A std::string rather than a char pointer, so that the text with the NUL byte keeps its full
    // length.
    std::string text;
    const char* reason;
  };
  const Case cases[] = {
      {"empty", "", "not a lattice file"},
      {"a RAW mesh", " 0   0   0   1   0   0   0   1   0 \r\n", "not a lattice file"},
      {"another version", replaced(good, "lattice 1", "lattice 2"), "version 2 is unknown"},
      {"an unknown frame", replaced(good, "fitted", "world"), "line 2: unknown frame world"},
      {"no frame", replaced(good, "frame fitted\r\n", ""), "no frame line"},
      {"a fit in the fitted frame", replaced(good, "centre", "fit 0 0 0 1\r\ncentre"),
       "a fit line in the fitted frame"},
      {"the model frame without its fit", replaced(good, "fitted", "model"), "no fit line"},
      {"a fit scale of 0", replaced(good, "frame fitted", "frame model\r\nfit 0 0 0 0"),
       "line 3: the fit's scale is not positive"},
      {"a missing node", replaced(good, "node 2 1 3  .3   1  -.3 \r\n", ""), "no node 2 1 3"},
      {"a node twice", replaced(good, "node 2 1 3", "node 2 1 2"), "a node given twice"},
      {"a node index 4", replaced(good, "node 2 1 3", "node 2 4 3"), "outside 0 to 3"},
      {"a word for a number", replaced(good, "box  1", "box  one"), "line 5: not a number"},
      {"a number with a tail", replaced(good, "grid  1", "grid  1x"), "line 4: not a number"},
      {"beyond the float range", replaced(good, "centre  0", "centre  1E+39"),
       "line 3: number beyond the float range"},
      {"a negative scale", replaced(good, "grid  1", "grid -1"), "line 4: a negative scale"},
      {"an extra number", replaced(good, "box  1   1   1 ", "box  1   1   1   1 "),
       "box takes three numbers"},
      {"a short node", replaced(good, "node 0 0 0 -1  -1  -1 ", "node 0 0 0 -1  -1 "),
       "node takes three indices and three numbers"},
      {"a second centre", replaced(good, "grid", "centre 0 0 0\r\ngrid"), "a second centre line"},
      {"an unknown line", replaced(good, "box", "colour 7\r\nbox"), "line 5: unknown line colour"},
      {"a NUL byte", replaced(good, "box", std::string("b\0x", 3)), "line 5: not text"},
      {"too long", good + std::string(maxLatticeFileBytes, ' '), "longer than a lattice file"},
  };
  for (const Case& c : cases) {
    const LatticeRead read = readLatticeText(c.text);
    // The reason need only be part of the message. A text wrongly accepted has an empty failure,
    // which contains no reason, so it fails here as well.
    EXPECT_NE(read.failure.find(c.reason), std::string::npos)
        << c.name << ": gave '" << read.failure << "'";
  }
}

TEST(LatticeFile, NamesEndingInFfdlInAnyCaseAreLatticeNames) {
  EXPECT_TRUE(isLatticeFileName("bend.ffdl"));
  EXPECT_TRUE(isLatticeFileName("dir/BEND.FfDl"));
  EXPECT_FALSE(isLatticeFileName("bend.ffd"));
  // The dot belongs to the ending, so the bare word is not a lattice name.
  EXPECT_FALSE(isLatticeFileName("ffdl"));
  EXPECT_FALSE(isLatticeFileName("bend.ffdl.raw"));
}

}  // namespace

namespace {

// A lattice read from its file deforms alike on every kernel: the bits of
// the straightforward evaluation, vertex for vertex.
class LatticeOnEachPath : public OnEachPath {};

TEST_P(LatticeOnEachPath, ReadLatticeDeformsToTheStraightforwardBits) {
  std::mt19937 random(31);
  std::uniform_real_distribution<float> near(-0.2F, 0.2F);
  ControlGrid grid;
  grid.gridScale = {1.1F, 0.9F, 1.3F};
  grid.frozenGridScale = {1.0F, 1.0F, 1.2F};
  buildGrid(grid, {0.1F, -0.2F, 0.05F});
  // Moving every node on its own leaves no symmetry that could hide two nodes or axes being
  // exchanged.
  for (Point3& p : grid.nodes) p = {p.x + near(random), p.y + near(random), p.z + near(random)};
  const LatticeRead read =
      readLatticeText(latticeFileText(latticeOfGrid(grid, {0.1F, 0.0F, 0.0F})));
  ASSERT_EQ(read.failure, "");
  ControlGrid placed;
  Point3 centre;
  placeLattice(read.lattice, placed, centre);

  // The range passes the frozen scales 1, 1 and 1.2 on each axis, so vertices fall both inside and
  // outside the box.
  std::uniform_real_distribution<float> inBox(-1.3F, 1.3F);
  // 999 is odd, so a kernel working on groups of 8 would have 7 vertices left over, and its
  // handling of the rest is compared too.
  std::vector<Point3> vertices(999);
  for (Point3& p : vertices) p = {inBox(random), inBox(random), inBox(random)};
  // Both deformations overwrite their vertices, so the copy has to be taken before either runs.
  std::vector<Point3> expected = vertices;
  // The expected bits come from the grid that never went through the file, so a loss in writing or
  // reading shows as well as a kernel's difference.
  deformVerticesStraightforward(grid, {0.1F, 0.0F, 0.0F}, expected);
  deformVertices(placed, centre, vertices, GetParam());
  for (std::size_t k = 0; k < vertices.size(); ++k) {
    ASSERT_TRUE(sameBits(vertices[k], expected[k])) << k;
  }
}

// Makes one test for each entry of everyPath; GetParam hands that entry to deformVertices.
INSTANTIATE_TEST_SUITE_P(Kernels, LatticeOnEachPath, testing::ValuesIn(everyPath), pathName);

}  // namespace
