// The RAW format without files or screen: item rules, vertex reading with
// count, bounding box and centre, the strict end rule, the limits (vertex
// count, item length, float range), and the exact bytes of written lines.
#include "meshio/raw_format.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <random>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "reference/number_text_reference.h"
#include "reference/raw_reader_reference.h"
#include "support/generated_mesh.h"
#include "support/point_checks.h"
#include "support/printed_value.h"
#include "support/raw_read_checks.h"
#include "support/raw_text.h"
#include "support/string_source.h"
#include "support/test_names.h"

namespace {

using namespace std::string_literals;

// The vertex limit of the reads here: as many as 1666 triangles hold.
constexpr std::size_t vertexLimit = 4998;

// Reads with the file's common vertex limit, in pieces unless a test asks for the item-by-item
// reading. The source is used up by the call, so a second reading of the same text needs a new
// source.
RawVerticesRead readText(CharSource& source, RawTextReading reading = RawTextReading::Pieces) {
  return readRawVertices(source, vertexLimit, reading);
}

// One text and what reading it must give. Rows that expect a failure leave the vertices and the
// centre empty, because the table test compares nothing beyond the failure for them.
struct ReadCase {
  const char* label;
  std::string text;
  RawReadFailure failure;
  std::vector<Point3> vertices;  // expected on success
  // The middle of the bounding box, not the mean of the vertices: for (0,0,0), (1,0,0), (0,1,0) it
  // is (0.5, 0.5, 0), where the mean would be a third in x and y.
  Point3 centre;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ReadCase. Without it a failing case would be printed as raw bytes instead of its label.
void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.label; }

// The corners that most rows of the table expect; their box runs from 0 to 1 in x and y and is
// flat in z.
const Point3 a{0, 0, 0}, b{1, 0, 0}, c{0, 1, 0};
constexpr auto ok = RawReadFailure::None;
constexpr auto pastEnd = RawReadFailure::PastEnd;

// A separator that follows no item makes an empty item, which counts as 0. In the row with the
// empty line, the first CR LF ends the 3 and the second ends an empty item, so the vertices are
// (1,2,3), (0,4,5), (6,7,8) and the box centre is (3, 4.5, 5.5). A text that stops inside a triple
// is PastEnd. The literals are split after \x1a because a hex escape takes in every hex digit that
// follows, and the NUL row needs the s suffix to keep its characters after the first NUL.
const ReadCase readCases[] = {
    {"one triangle a line", "0 0 0 1 0 0 0 1 0\r\n", ok, {a, b, c}, {0.5F, 0.5F, 0}},
    {"one vertex a line", "0 0 0\r\n1 0 0\r\n0 1 0\r\n", ok, {a, b, c}, {0.5F, 0.5F, 0}},
    {"one number a line",
     "0\r\n0\r\n0\r\n1\r\n0\r\n0\r\n0\r\n1\r\n0\r\n",
     ok,
     {a, b, c},
     {0.5F, 0.5F, 0}},
    {"commas", "0,0,0,1,0,0,0,1,0", ok, {a, b, c}, {0.5F, 0.5F, 0}},
    {"blanks around commas", "  0 , 0,0 ,1,  0,0,0,1,0 ,", ok, {a, b, c}, {0.5F, 0.5F, 0}},
    {"bare line feeds", "0 0 0\n1 0 0\n0 1 0\n", ok, {a, b, c}, {0.5F, 0.5F, 0}},
    {"tabs", "0\t0\t0\t1\t0\t0\t0\t1\t0\r\n", ok, {a, b, c}, {0.5F, 0.5F, 0}},
    {"bare carriage returns", "0 0 0\r1 0 0\r0 1 0\r", ok, {a, b, c}, {0.5F, 0.5F, 0}},
    {"no line end at the end", "0 0 0 1 0 0 0 1 0", ok, {a, b, c}, {0.5F, 0.5F, 0}},
    {"blanks then a line end at the end",
     "0 0 0 1 0 0 0 1 0   \r\n",
     ok,
     {a, b, c},
     {0.5F, 0.5F, 0}},
    {"Ctrl-Z ends the text",
     "0 0 0 1 0 0 0 1 0\r\n\x1a"
     "7 7 7\r\n",
     ok,
     {a, b, c},
     {0.5F, 0.5F, 0}},
    {"Ctrl-Z ends an item",
     "1 2 3\x1a"
     "4",
     ok,
     {{1, 2, 3}},
     {1, 2, 3}},
    {"empty items between commas", ",,\r\n", ok, {a}, {0, 0, 0}},
    {"empty line shifts the items",
     "1 2 3\r\n\r\n4 5 6 7 8\r\n",
     ok,
     {{1, 2, 3}, {0, 4, 5}, {6, 7, 8}},
     {3, 4.5F, 5.5F}},
    {"characters after the number", "1abc 2x 3.5.6", ok, {{1, 2, 3.5F}}, {1, 2, 3.5F}},
    {"no number in the item", "nan inf x", ok, {a}, {0, 0, 0}},
    {"NUL is an ordinary character",
     "1\0"
     "9 \0 3"s,
     ok,
     {{1, 0, 3}},
     {1, 0, 3}},
    {"number forms",
     "1e3 -.5 2.5D1 +4 1E-2 -0",
     ok,
     {{1000, -0.5F, 25}, {4, 0.01F, 0}},
     {502, static_cast<float>((0.01F - 0.5) / 2), 12.5F}},
    {"box per axis",
     "1 -5 3\n-2 4 0\n0 0 9\n",
     ok,
     {{1, -5, 3}, {-2, 4, 0}, {0, 0, 9}},
     {-0.5F, -0.5F, 4.5F}},
    {"four vertices",
     "1 1 1 2 2 2 3 3 3 4 4 4",
     ok,
     {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {4, 4, 4}},
     {2.5F, 2.5F, 2.5F}},
    {"empty text", "", pastEnd, {}, {}},
    {"only blanks", "   \t ", pastEnd, {}, {}},
    {"only Ctrl-Z",
     "\x1a"
     "1 2 3",
     pastEnd,
     {},
     {}},
    {"triple cut short", "1 2 3 4 5", pastEnd, {}, {}},
    {"triple cut short after a comma", "1 2 3 4 5,", pastEnd, {}, {}},
    {"empty line in the middle", "1 2 3\r\n\r\n4 5 6\r\n", pastEnd, {}, {}},
    {"empty last line", "1 2 3\r\n\r\n", pastEnd, {}, {}},
    {"empty last line with LF", "1 2 3\n\n", pastEnd, {}, {}},
    {"blank last line", "1 2 3\r\n  ", pastEnd, {}, {}},
    {"two commas at the end", "1 2 3,,", pastEnd, {}, {}},
    {"comma then blanks at the end", "1 2 3 ,  ", pastEnd, {}, {}},
};

// Holds no state of its own; it only ties the two parameterised tests below to the one table, so
// that a new row is checked by both.
class RawReadTable : public testing::TestWithParam<ReadCase> {};

TEST_P(RawReadTable, ReadsVerticesCountAndCentreAtEveryPieceSize) {
  const ReadCase& expected = GetParam();
  // Size 1 delivers every character alone, which parts each CR from its LF and cuts every longer
  // number; 65536 hands each of these texts over whole. The result must not depend on where the
  // cuts fall.
  for (const std::size_t pieceSize : {1U, 2U, 3U, 7U, 65536U}) {
    SCOPED_TRACE("piece size " + std::to_string(pieceSize));
    StringSource source(expected.text, pieceSize);
    const RawVerticesRead read = readText(source);
    // The straightforward reading, which the fuzz-like texts hold the fast one to, agrees too.
    StringSource again(expected.text, pieceSize);
    EXPECT_EQ(rawReadDifference(readRawVerticesStraightforward(again, vertexLimit), read), "");
    ASSERT_EQ(read.failure, expected.failure);
    // A failed reading is held to its failure alone here; the counts, vertices and centre are
    // compared only after a success.
    if (expected.failure != RawReadFailure::None) continue;
    ASSERT_EQ(read.vertexCount, expected.vertices.size());
    // Rounds up, so an incomplete last triangle still counts: 4 vertices give (4 + 2) / 3 = 2
    // triangles and therefore 6 corners, the last two of them filler.
    EXPECT_EQ(read.triangleCount, (read.vertexCount + 2) / 3);
    ASSERT_EQ(read.vertices.size(), 3 * read.triangleCount);
    for (std::size_t k = 0; k < expected.vertices.size(); ++k) {
      EXPECT_EQ(read.vertices[k], expected.vertices[k]) << "vertex " << k + 1;
    }
    // The corners after the last vertex are zero.
    for (std::size_t k = read.vertexCount; k < read.vertices.size(); ++k) {
      EXPECT_EQ(read.vertices[k], Point3{}) << "corner " << k + 1;
    }
    EXPECT_EQ(read.centre, expected.centre);
  }
}

// Layouts of the reading in pieces that cut small texts everywhere: windows
// and pieces down to one character (a window then holds a single item or
// separator, and has to grow or be shortened to go on).
const RawPieceLayout tinyLayouts[] = {{1, 1}, {2, 1}, {5, 2}, {16, 3}, {64, 7}, {4096, 1}};

// The reading in pieces, at the default and at tiny layouts, against the
// item-by-item readings (fast and straightforward) at every source piece size.
std::string piecesDifference(const std::string& text, std::size_t limit, std::size_t pieceSize) {
  // Each reading gets its own source over the same text, since a source can be read through only
  // once.
  StringSource reference(text, pieceSize);
  const RawVerticesRead expected = readRawVertices(reference, limit, RawTextReading::ItemByItem);
  StringSource straightforward(text, pieceSize);
  // The two item-by-item readings are compared with each other first. If they disagree, the
  // baseline itself is in doubt, and the result says so under its own label instead of blaming a
  // layout.
  const std::string slow =
      rawReadDifference(readRawVerticesStraightforward(straightforward, limit), expected);
  if (!slow.empty()) return "straightforward: " + slow;
  std::vector<RawPieceLayout> layouts(std::begin(tinyLayouts), std::end(tinyLayouts));
  // The default layout runs last, after the tiny ones.
  layouts.push_back(RawPieceLayout{});
  for (const RawPieceLayout& layout : layouts) {
    StringSource source(text, pieceSize);
    const std::string difference =
        rawReadDifference(readRawVertices(source, limit, RawTextReading::Pieces, layout), expected);
    if (!difference.empty()) {
      return "window " + std::to_string(layout.windowBytes) + ", piece " +
             std::to_string(layout.pieceBytes) + ": " + difference;
    }
  }
  // An empty string means that no layout differed. Callers compare with "" so that a failing test
  // prints the window, the piece and the first difference found.
  return "";
}

TEST_P(RawReadTable, PiecesReadingAgreesWithTheItemByItemReading) {
  const ReadCase& expected = GetParam();
  for (const std::size_t pieceSize : {1U, 3U, 65536U}) {
    // Limits 1 to 3 are below the vertex count of some rows, so the readings must also agree on
    // when too many vertices outweighs another outcome. The row with four vertices, for example,
    // exceeds each of the small limits and fits 4998.
    for (const std::size_t limit : {1U, 2U, 3U, 4998U}) {
      ASSERT_EQ(piecesDifference(expected.text, limit, pieceSize), "")
          << "piece size " << pieceSize << ", limit " << limit;
    }
  }
}

// The last argument makes the test names from the rows. GoogleTest demands names that are unique
// within the suite and consist of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Texts, RawReadTable, testing::ValuesIn(readCases), LabelName{});

TEST(RawItemReader, ConsumesOneSeparatorAfterAnItem) {
  // After "1" the comma is consumed; the second comma ends an empty item.
  StringSource source("1 ,,2\r\n\r\n3");
  RawItemReader reader(source);
  // The two zeros are empty items: one between the adjacent commas, one ended by the second CR LF.
  const float expected[] = {1, 0, 2, 0, 3};
  for (const float value : expected) {
    const RawItem item = reader.readNumberItem();
    ASSERT_EQ(item.failure, RawReadFailure::None);
    EXPECT_EQ(item.value, value);
  }
  // The 3 has no separator after it, so reading it reaches the end of the text. One more read must
  // then report PastEnd and not yield another empty item of 0.
  EXPECT_TRUE(reader.atEndOfFile());
  EXPECT_EQ(reader.readNumberItem().failure, RawReadFailure::PastEnd);
}

TEST(RawReadMesh, NumbersBeyondTheFloatRangeAreRefused) {
  // The number too large stands once in x, once in y and twice in z, in each way of writing it: a
  // signed exponent form, 401 plain digits, and a D exponent. The plain digits, 1e400, exceed even
  // the range of a double.
  const std::string texts[] = {"1e39 0 0", "0 -1e39 0", "0 0 1" + std::string(400, '0'),
                               "0 0 1D99999"};
  for (const std::string& text : texts) {
    StringSource source(text);
    EXPECT_EQ(readText(source).failure, RawReadFailure::Overflow) << text;
  }
  EXPECT_EQ(rawReadFailureMessage(RawReadFailure::Overflow), "Overflow");

  // The outermost values that still fit. 3.4028234e38 rounds to FLT_MAX, while 1e-60 is too small
  // for a float and reads as 0: underflow is no failure, only overflow is.
  StringSource largest("3.4028234e38 -3.4028234e38 1e-60");
  const RawVerticesRead read = readText(largest);
  ASSERT_EQ(read.failure, RawReadFailure::None);
  EXPECT_EQ(read.vertices[0], (Point3{FLT_MAX, -FLT_MAX, 0}));
  // With a single vertex the box has no extent and the centre is the vertex itself. Adding
  // smallest and largest as floats before halving would give infinity here, so the midpoint has to
  // be worked out in a wider type or in another order.
  EXPECT_EQ(read.centre, (Point3{FLT_MAX, -FLT_MAX, 0}));
}

// Vertex k, counted from 1, is (k, 0, 0) on its own line, so a vertex that is lost, doubled or out
// of place shows in its x.
std::string vertexLines(std::size_t count) {
  std::string text;
  for (std::size_t k = 1; k <= count; ++k) text += std::to_string(k) + " 0 0\r\n";
  return text;
}

TEST(RawReadMesh, HoldsAtMostItsLimitOfVertices) {
  StringSource full(vertexLines(vertexLimit));
  const RawVerticesRead read = readText(full);
  ASSERT_EQ(read.failure, RawReadFailure::None);
  // 4998 / 3 = 1666 full triangles, with x running from 1 to 4998 and so centred at 2499.5. A
  // single further line must turn the success into TooManyVertices.
  EXPECT_EQ(read.triangleCount, 1666U);
  EXPECT_EQ(read.vertices[vertexLimit - 1], (Point3{4998, 0, 0}));
  EXPECT_EQ(read.centre, (Point3{2499.5F, 0, 0}));

  StringSource over(vertexLines(vertexLimit + 1));
  EXPECT_EQ(readText(over).failure, RawReadFailure::TooManyVertices);
  // The caller words this failure, with the file's name and its limit.
  EXPECT_EQ(rawReadFailureMessage(RawReadFailure::TooManyVertices), "");
}

// A source that hands out a head, then one piece repeated (for ever when
// `pieces` is negative), then a tail; counts the pieces handed out.
class RepeatingSource final : public CharSource {
 public:
  RepeatingSource(std::string head, std::string piece, long pieces, std::string tail)
      : head_(std::move(head)), piece_(std::move(piece)), left_(pieces), tail_(std::move(tail)) {}
  // Moves through three stages: the head once, the piece while any are left, the tail once, then
  // empty views for good. The views point into the members, so they hold only while the source
  // lives.
  std::string_view readChunk() override {
    ++handedOut;
    if (stage_ == 0) {
      stage_ = 1;
      // An empty head is passed over, not returned, because an empty chunk tells the reader that
      // the text has ended.
      if (!head_.empty()) return head_;
    }
    if (stage_ == 1 && left_ != 0) {
      // A negative count is never lowered, so it never reaches 0 and the piece repeats without
      // end.
      if (left_ > 0) --left_;
      return piece_;
    }
    if (stage_ == 1) {
      stage_ = 2;
      return tail_;
    }
    return {};
  }
  // Counts calls of readChunk, so the empty chunk that marks the end is included too.
  long handedOut = 0;

 private:
  std::string head_;
  std::string piece_;
  long left_;
  std::string tail_;
  int stage_ = 0;
};

TEST(RawReadMesh, StopsReadingAnEndlessTextOnceTooManyVerticesAreSeen) {
  // Item by item the reading stops at the vertex after the limit; in pieces
  // within the window after the first (64 KB, then 128 KB for a source of
  // unknown size).
  RepeatingSource endless("", "1,", -1, "");
  EXPECT_EQ(readText(endless, RawTextReading::ItemByItem).failure, RawReadFailure::TooManyVertices);
  // Every chunk "1," is exactly one item. The reading must take the three items of the vertex past
  // the limit and no more: 3 * 4999 = 14997 chunks.
  EXPECT_EQ(endless.handedOut, static_cast<long>(3 * (vertexLimit + 1)));
  RepeatingSource endlessPieces("", "1,", -1, "");
  EXPECT_EQ(readText(endlessPieces).failure, RawReadFailure::TooManyVertices);
  // Both windows together hold 196608 characters, which is 98304 chunks of two; one chunk more is
  // allowed.
  EXPECT_LE(endlessPieces.handedOut, (65536 + 131072) / 2 + 1);
}

TEST(RawReadVertices, ReadsManyVerticesUpToItsLimit) {
  // 3 * 4998 + 1 = 14995 vertices, which make 4999 triangles and 14997 corners, so two corners of
  // the last triangle are filler.
  const std::size_t count = 3 * vertexLimit + 1;  // a last triangle with one corner
  StringSource text(vertexLines(count));
  const RawVerticesRead read = readRawVertices(text, count);
  ASSERT_EQ(read.failure, RawReadFailure::None);
  ASSERT_EQ(read.vertexCount, count);
  ASSERT_EQ(read.triangleCount, vertexLimit + 1);
  ASSERT_EQ(read.vertices.size(), count + 2);
  EXPECT_EQ(read.vertices[0], (Point3{1, 0, 0}));
  EXPECT_EQ(read.vertices[count - 1], (Point3{static_cast<float>(count), 0, 0}));
  EXPECT_EQ(read.vertices[count], Point3{});
  EXPECT_EQ(read.vertices[count + 1], Point3{});
  // The filler corners at the origin must stay out of the box; if they counted, the smallest x
  // would be 0 and the centre would move.
  EXPECT_EQ(read.box.smallest, (Point3{1, 0, 0}));
  EXPECT_EQ(read.box.largest, (Point3{static_cast<float>(count), 0, 0}));
  EXPECT_EQ(read.centre, (Point3{static_cast<float>((count + 1) / 2.0), 0, 0}));

  StringSource over(vertexLines(count + 1));
  EXPECT_EQ(readRawVertices(over, count).failure, RawReadFailure::TooManyVertices);
}

// The characters of a string with a size hint of the test's choosing.
class HintedSource final : public CharSource {
 public:
  // Hands the text out 1000 characters at a time and reports the given hint as it is, whether or
  // not it fits the text.
  HintedSource(std::string text, std::size_t hint) : text_(std::move(text), 1000), hint_(hint) {}
  std::string_view readChunk() override { return text_.readChunk(); }
  std::size_t sizeHint() const override { return hint_; }

 private:
  StringSource text_;
  std::size_t hint_;
};

// The hint may steer how much room is set aside beforehand, but the vertices, count and centre
// must equal those read from a source that gives the reader no chosen hint.
TEST(RawReadVertices, SizeHintSizesTheRoomButNeverTheResult) {
  std::vector<Point3> corners(3 * 500);
  std::mt19937 random(8);
  std::uniform_real_distribution<float> coordinate(-100.0F, 100.0F);
  for (Point3& p : corners) p = {coordinate(random), coordinate(random), coordinate(random)};
  const std::string text = rawTrianglesText(corners);
  StringSource plain(text);
  const RawVerticesRead expected = readRawVertices(plain, corners.size());
  ASSERT_EQ(expected.failure, RawReadFailure::None);

  struct HintCase {
    const char* name;
    std::size_t hint;
  };
  const HintCase hints[] = {{"none", 0},
                            {"too small", 10},
                            {"the text's size", text.size()},
                            {"far too large", std::numeric_limits<std::size_t>::max()}};
  for (const HintCase& c : hints) {
    SCOPED_TRACE(c.name);
    HintedSource source(text, c.hint);
    const RawVerticesRead read = readRawVertices(source, corners.size());
    ASSERT_EQ(read.failure, RawReadFailure::None);
    EXPECT_EQ(read.vertices, expected.vertices);
    EXPECT_EQ(read.vertexCount, expected.vertexCount);
    EXPECT_EQ(read.centre, expected.centre);
  }
  // Room for more than the limit is never taken, however large the hint.
  HintedSource huge(text, std::numeric_limits<std::size_t>::max());
  // The 2 allows for the filler corners of an incomplete last triangle, as the result is always a
  // whole number of triangles long.
  EXPECT_LE(readRawVertices(huge, corners.size()).vertices.capacity(), corners.size() + 2);
}

TEST(RawReadMesh, KeepsOnlyTheStartOfAVeryLongItem) {
  // A 16 MB item without separators: its number stands at its start.
  RepeatingSource longLine("-5.25", std::string(65536, 'x'), 256, " 2 3\r\n");
  const RawVerticesRead read = readText(longLine);
  ASSERT_EQ(read.failure, RawReadFailure::None);
  // All the x characters belong to the first item and are skipped up to the blank that starts the
  // tail, so the whole text is just three items.
  ASSERT_EQ(read.vertexCount, 1U);
  EXPECT_EQ(read.vertices[0], (Point3{-5.25F, 2, 3}));

  // Digits past the kept length do not count: 5000 zeros and a 1 read as 0.
  StringSource zeros(std::string(5000, '0') + "1 2 3");
  const RawVerticesRead zeroRead = readText(zeros);
  ASSERT_EQ(zeroRead.failure, RawReadFailure::None);
  EXPECT_EQ(zeroRead.vertices[0], (Point3{0, 2, 3}));
}

TEST(RawReadMesh, BinaryGarbageGivesAFailureOrFiniteVertices) {
  std::mt19937 random(20240517);
  for (int round = 0; round < 200; ++round) {
    // Up to 2999 bytes of any value, possibly none at all. The fixed seed lets a failing round be
    // repeated.
    std::string bytes(static_cast<std::size_t>(random() % 3000), '\0');
    for (char& byte : bytes) byte = static_cast<char>(random() % 256);
    StringSource source(bytes, 1 + random() % 100);
    const RawVerticesRead read = readText(source);
    // Any failure is acceptable for such bytes. A success, however, must bring at least one
    // vertex, stay within the limit and hold no infinity or NaN.
    if (read.failure != RawReadFailure::None) continue;
    ASSERT_GE(read.vertexCount, 1U);
    ASSERT_LE(read.vertexCount, vertexLimit);
    for (std::size_t k = 0; k < read.vertexCount; ++k) {
      const Point3& v = read.vertices[k];
      ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
    }
  }
}

// A number has a blank or a minus in front, no zero before the point, and at most 7 significant
// digits: 12345678 needs 8, so it becomes 1.234568E+07. Two blanks follow each number except the
// last, which has one before the CR LF.
TEST(RawWrite, LineHoldsNinePrintFormsWithOneMoreBlankBetween) {
  EXPECT_EQ(rawTriangleLine({0, 0, 0}, {1, 0, 0}, {0, 1, 0.5F}),
            " 0   0   0   1   0   0   0   1   .5 \r\n");
  EXPECT_EQ(rawTriangleLine({-1, 2.5F, -0.25F}, {12345678, 0.01234567F, 100}, {-3, -4, -5}),
            "-1   2.5  -.25   1.234568E+07   1.234567E-02   100  -3  -4  -5 \r\n");
}

TEST(RawWrite, FileIsOneLineATriangleInOrderAndNothingElse) {
  FullMesh mesh;
  // The last position belongs to no triangle, so its nines must not appear in the text.
  mesh.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0.5F}, {2, 2, 2}, {9, 9, 9}};
  EXPECT_EQ(rawMeshText(mesh), "");
  // Shared corners are written at each use, in triangle order.
  mesh.triangles = {0, 1, 2, 3, 3, 0};
  EXPECT_EQ(rawMeshText(mesh),
            " 0   0   0   1   0   0   0   1   .5 \r\n"
            " 2   2   2   2   2   2   0   0   0 \r\n");
}

TEST(RawWrite, BigMeshIsHandedOutInPiecesOfWholeLines) {
  std::vector<Point3> corners(3 * 10'000);
  for (std::size_t k = 0; k < corners.size(); ++k) corners[k] = {static_cast<float>(k), 1, 2};
  const FullMesh soup = cornerSoup(corners);
  std::string whole;
  int pieces = 0;
  writeRawMesh(soup, [&](std::string_view piece) {
    ++pieces;
    // A failed ASSERT inside the lambda leaves only the lambda; the test itself goes on with the
    // next piece.
    ASSERT_FALSE(piece.empty());
    EXPECT_TRUE(piece.ends_with("\r\n"));
    whole.append(piece);
  });
  EXPECT_GT(pieces, 1);
  std::string lines;
  for (std::size_t k = 0; k < corners.size(); k += 3) {
    lines += rawTriangleLine(corners[k], corners[k + 1], corners[k + 2]);
  }
  // Compared as a bool, so a mismatch does not print two texts of ten thousand lines each.
  EXPECT_TRUE(whole == lines);
}

TEST(RawWrite, RandomMeshesReadBackAsTheirPrintForms) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> coordinate(-1000.0F, 1000.0F);
  std::uniform_int_distribution<int> exponent(-12, 12);
  for (int round = 0; round < 20; ++round) {
    const int triangles = 1 + static_cast<int>(random() % 200);
    std::vector<Point3> corners(3 * static_cast<std::size_t>(triangles));
    for (Point3& p : corners) {
      // Scaling by 2^-12 to 2^12 spreads the magnitudes, so that both plain and exponent forms are
      // written.
      auto value = [&] { return std::ldexp(coordinate(random), exponent(random)); };
      p = {value(), value(), value()};
    }
    const std::string text = rawTrianglesText(corners);
    StringSource source(text, 1 + random() % 5000);
    const RawVerticesRead read = readText(source);
    ASSERT_EQ(read.failure, RawReadFailure::None);
    ASSERT_EQ(read.triangleCount, static_cast<std::size_t>(triangles));
    for (std::size_t k = 0; k < corners.size(); ++k) {
      const Point3& saved = corners[k];
      const Point3& loaded = read.vertices[k];
      // Writing keeps only 7 significant digits, so the value loaded is compared with the printed
      // value of the one saved, not with the saved value itself.
      EXPECT_EQ(loaded.x, printedValue(saved.x));
      EXPECT_EQ(loaded.y, printedValue(saved.y));
      EXPECT_EQ(loaded.z, printedValue(saved.z));
    }
    // Once read back, a mesh is stable: saving and reading it again changes nothing.
    const std::string again = rawTrianglesText(read.vertices);
    StringSource againSource(again);
    const RawVerticesRead reread = readText(againSource);
    ASSERT_EQ(reread.failure, RawReadFailure::None);
    EXPECT_EQ(reread.vertices, read.vertices);
  }
}

// Fuzz-like texts for the fast item reading: written meshes with their
// separators and numbers mutated, Ctrl-Z, NUL, long items and random bytes.
std::string mutatedRawText(std::mt19937& random) {
  static constexpr char pieces[][8] = {" ",    "  ", "\t", ",",    ",,", "\r\n", "\n", "\r",
                                       "\x1a", "x",  "\0", "1e",   ".",  "-",    "+",  "1.5.2",
                                       "e+",   "D9", "00", "1e39", "9",  "-.5",  "E-7"};
  std::string text;
  // Form 0 is random bytes, form 1 a written mesh left as it is, and forms 2 and 3 a written mesh
  // with up to 29 mutations.
  const int form = static_cast<int>(random() % 4);
  if (form == 0) {
    const int length = static_cast<int>(random() % 400);
    for (int k = 0; k < length; ++k) text += static_cast<char>(random() % 256);
    return text;
  }
  std::vector<Point3> corners(3 * (1 + random() % 40));
  std::uniform_real_distribution<float> coordinate(-1000.0F, 1000.0F);
  for (Point3& p : corners) {
    auto value = [&] {
      // The remainder is made an int before 30 is taken away, as the subtraction would wrap around
      // in the generator's unsigned type. The exponents run from -30 to 29.
      return std::ldexp(coordinate(random), static_cast<int>(random() % 60) - 30);
    };
    p = {value(), value(), value()};
  }
  text = rawTrianglesText(corners);
  const int mutations = form == 1 ? 0 : static_cast<int>(random() % 30);
  for (int m = 0; m < mutations; ++m) {
    // The position may be the very end, so that characters can also be added after the last line;
    // erasing needs a character there and stops at the end of the text.
    const std::size_t at = random() % (text.size() + 1);
    if (random() % 3 == 0 && at < text.size()) {
      text.erase(at, 1 + random() % 4);
    } else if (random() % 40 == 0) {
      text.insert(at, std::string(4000 + random() % 200, '7'));  // around the kept length
    } else {
      text.insert(at, pieces[random() % std::size(pieces)]);
    }
  }
  return text;
}

TEST(RawReadMesh, FastItemReadingAgreesWithTheStraightforwardOne) {
  std::mt19937 random(2026);
  for (int round = 0; round < 3000; ++round) {
    const std::string text = mutatedRawText(random);
    // The text is made once a round and read at every piece size, so a difference at only some
    // sizes points to the joins between chunks.
    for (const std::size_t pieceSize : {1U, 5U, 64U, 65536U}) {
      StringSource fast(text, pieceSize);
      StringSource straightforward(text, pieceSize);
      const RawVerticesRead fastRead = readText(fast, RawTextReading::ItemByItem);
      const RawVerticesRead straightforwardRead =
          readRawVerticesStraightforward(straightforward, vertexLimit);
      ASSERT_EQ(rawReadDifference(fastRead, straightforwardRead), "")
          << "round " << round << ", piece size " << pieceSize;
    }
  }
}

TEST(RawReadVertices, PiecesReadingAgreesWithTheItemByItemReadingOnMutatedTexts) {
  std::mt19937 random(2027);
  for (int round = 0; round < 1500; ++round) {
    const std::string text = mutatedRawText(random);
    // About a third of the rounds use a limit of 1 to 60, which many of these meshes of up to 40
    // triangles exceed; the rest use the full limit.
    const std::size_t limit = random() % 3 == 0 ? 1 + random() % 60 : vertexLimit;
    ASSERT_EQ(piecesDifference(text, limit, 1 + random() % 300), "") << "round " << round;
  }
}

TEST(RawReadVertices, PiecesReadingAgreesOnAGeneratedBigMesh) {
  // 90 000 triangles of a torus as a RAW file holds them (about 9 MB), read
  // in pieces on all cores in one window and in many, against the item reader.
  const FullMesh soup = soupOf(generatedTorus(300, 150));
  const std::string text = rawTrianglesText(soup.positions);
  const std::size_t count = soup.positions.size();
  const struct {
    const char* name;
    std::string text;
    std::size_t limit;
  } cases[] = {
      {"whole", text, count},
      {"one vertex over the limit", text, count - 1},
      {"beyond the float range near the end",
       text.substr(0, text.size() - 100) + "1e39 " + text.substr(text.size() - 100), count},
      {"Ctrl-Z in the middle", text.substr(0, text.size() / 2) + "\x1a" + text, count},
      {"cut short", text.substr(0, text.size() - 7), count},
  };
  // No outcome is written down for these cases: the item-by-item reading supplies the expected
  // result, whether that is a success or a failure.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StringSource reference(c.text);
    const RawVerticesRead expected =
        readRawVertices(reference, c.limit, RawTextReading::ItemByItem);
    // The second layout has windows of 1 MB and pieces of 4 KB, so a text of about 9 MB crosses
    // window borders several times.
    for (const RawPieceLayout layout : {RawPieceLayout{}, RawPieceLayout{1 << 20, 1 << 12}}) {
      StringSource source(c.text);
      EXPECT_EQ(rawReadDifference(readRawVertices(source, c.limit, RawTextReading::Pieces, layout),
                                  expected),
                "")
          << "window " << layout.windowBytes;
    }
  }
}

// The characters of a string; notes whether it was asked for more after its end.
class WatchedSource final : public CharSource {
 public:
  WatchedSource(std::string text, std::size_t pieceSize) : text_(std::move(text), pieceSize) {}
  std::string_view readChunk() override {
    const std::string_view piece = text_.readChunk();
    // An empty chunk means that the text has run out, so the flag records that the reader asked
    // again after the last character.
    if (piece.empty()) askedAtEnd = true;
    return piece;
  }

  bool askedAtEnd = false;

 private:
  StringSource text_;
};

TEST(RawReadVertices, LooksPastTheEndExactlyWhereTheItemByItemReadingDoes) {
  // A failure stops the reading at its item: the separator after it is the
  // last thing looked at, one character past a CR.
  struct EndCase {
    const char* text;
    std::size_t limit;
    bool asked;
  };
  // The flag is true where the reader must run out of characters to know that an item is over.
  // "1e39 \r" asks, since an LF might follow the CR; "1e39 \r\n" has its LF and does not. In "1 2
  // 3 4 5 6,7" with limit 1, the comma ends the sixth item, which completes the vertex too many,
  // so the 7 is never needed. Ctrl-Z ends the text by itself, without asking.
  const EndCase cases[] = {
      {"1 2 3", 9, true},          {"1 2 3\x1a", 9, false},     {"1 2", 9, true},
      {"1e39 2 3 4", 9, false},    {"1e39", 9, true},           {"1e39   ", 9, true},
      {"1e39 \r", 9, true},        {"1e39 \r\n", 9, false},     {"1e39\n", 9, false},
      {"1 2 3 4 5 6", 1, true},    {"1 2 3 4 5 6 ", 1, true},   {"1 2 3 4 5 6\r", 1, true},
      {"1 2 3 4 5 6,7", 1, false}, {"1 2 3 4 5 6 7", 1, false},
  };
  for (const EndCase& c : cases) {
    const std::string text = c.text;
    for (const std::size_t pieceSize : {1U, 2U, 65536U}) {
      SCOPED_TRACE(std::string(c.text) + ", piece size " + std::to_string(pieceSize));
      WatchedSource itemByItem(text, pieceSize);
      const RawVerticesRead reference =
          readRawVertices(itemByItem, c.limit, RawTextReading::ItemByItem);
      // The result's own flag and what the source saw are checked separately, so the reading must
      // both behave and report correctly.
      EXPECT_EQ(reference.askedPastEnd, c.asked);
      EXPECT_EQ(itemByItem.askedAtEnd, c.asked);
      EXPECT_EQ(piecesDifference(text, c.limit, pieceSize), "");
    }
  }
}

TEST(RawWrite, TriangleTextIsTheStraightforwardPrintFormsOfItsCoordinates) {
  std::mt19937 random(250);
  std::vector<Point3> corners(3 * 3000);
  for (Point3& p : corners) {
    // Random bit patterns reach every size of float, denormals included, which a uniform
    // distribution over a range would hardly do. Patterns for infinity and NaN are drawn again
    // below.
    auto value = [&] { return std::bit_cast<float>(static_cast<std::uint32_t>(random())); };
    auto finite = [&] {
      float v = value();
      while (!std::isfinite(v)) v = value();
      // Some exact halves: 7 digits and a 5, the tie the rounding carries away from zero.
      return random() % 8 == 0 ? static_cast<float>(1000000 + random() % 7000000) + 0.5F : v;
    };
    p = {finite(), finite(), finite()};
  }
  // Fixed extremes that random bits would rarely hit: negative zero, the largest float and the
  // smallest denormal.
  corners[0] = {-0.0F, FLT_MAX, std::numeric_limits<float>::denorm_min()};
  std::string expected;
  for (std::size_t k = 0; k < corners.size(); ++k) {
    for (const float v : {corners[k].x, corners[k].y, corners[k].z}) {
      expected += formatFloatStraightforward(v);
      expected += "  ";
    }
    // After every third corner the second of the two blanks gives way to CR LF, which leaves the
    // single blank that ends a written line.
    if (k % 3 == 2) expected.replace(expected.size() - 1, 1, "\r\n");
  }
  EXPECT_EQ(rawTrianglesText(corners), expected);
}

}  // namespace
