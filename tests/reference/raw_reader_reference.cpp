/*
 * Reads vertices from a chunked text source one character at a time and gathers their bounding
 * box. CharByChar hides the chunk borders, readItem cuts out and converts one number, and
 * readVertex takes three of them. The main function repeats this until the text ends or an item
 * fails; after a failure it returns early, without the counts, the padding and the centre.
 */
#include "reference/raw_reader_reference.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "text/number_text.h"

namespace {

// The characters of a source one at a time; -1 once the source is exhausted
// or at the first Ctrl-Z, for good.
class CharByChar {
 public:
  explicit CharByChar(CharSource& source) : source_(source) {}
  // Fetches the next piece only when the current one is used up. An empty piece sets
  // askedPastEnd_, while a Ctrl-Z ends the text without setting it.
  int peek() {
    while (!ended_ && at_ == piece_.size()) {
      piece_ = source_.readChunk();
      at_ = 0;
      ended_ = piece_.empty();
      askedPastEnd_ = ended_;
    }
    if (ended_) return -1;
    if (piece_[at_] == endOfTextMark) {
      ended_ = true;
      return -1;
    }
    return static_cast<unsigned char>(piece_[at_]);
  }
  // Call only after peek() gave a character; stepping beyond the piece would slip past the
  // equality test there.
  void next() { ++at_; }
  // Whether the source was asked for more after its last character.
  bool askedPastEnd() const { return askedPastEnd_; }

 private:
  CharSource& source_;
  std::string_view piece_;
  std::size_t at_ = 0;
  bool ended_ = false;
  bool askedPastEnd_ = false;
};

bool isBlank(int c) { return c == ' ' || c == '\t'; }

RawItem readItem(CharByChar& text) {
  while (isBlank(text.peek())) text.next();
  if (text.peek() < 0) return {0.0F, RawReadFailure::PastEnd};
  std::string item;
  for (int c = text.peek(); c >= 0 && !isBlank(c) && c != ',' && c != '\r' && c != '\n';
       c = text.peek()) {
    // Characters beyond the limit are dropped but still consumed, so an overlong item remains one
    // item.
    if (item.size() < maxKeptItemLength) item += static_cast<char>(c);
    text.next();
  }
  while (isBlank(text.peek())) text.next();
  const int separator = text.peek();
  // At most one separator is taken, with CR LF counting as one: "1 , 2" gives two items, "1,,2"
  // three.
  if (separator == ',' || separator == '\n') {
    text.next();
  } else if (separator == '\r') {
    text.next();
    if (text.peek() == '\n') text.next();
  }
  const FloatConversion number = toFloat(numberValueStraightforward(item).value);
  if (number.overflow) return {0.0F, RawReadFailure::Overflow};
  return {number.value, RawReadFailure::None};
}

RawReadFailure readVertex(CharByChar& text, Point3& vertex) {
  for (float* coordinate : {&vertex.x, &vertex.y, &vertex.z}) {
    const RawItem item = readItem(text);
    if (item.failure != RawReadFailure::None) return item.failure;
    *coordinate = item.value;
  }
  return RawReadFailure::None;
}

float midpoint(float a, float b) {
  // Added in double because the float sum could overflow: 3e38 + 3e38 is beyond the float range.
  return static_cast<float>((static_cast<double>(a) + static_cast<double>(b)) / 2.0);
}

}  // namespace

RawVerticesRead readRawVerticesStraightforward(CharSource& source, std::size_t vertexLimit) {
  RawVerticesRead read;
  CharByChar text(source);
  Point3 vertex;
  read.failure = readVertex(text, vertex);
  read.askedPastEnd = text.askedPastEnd();
  if (read.failure != RawReadFailure::None) return read;
  read.vertices.push_back(vertex);
  read.box.smallest = vertex;
  read.box.largest = vertex;
  // Any character left starts another vertex, so a lone blank after the last line end gives
  // PastEnd.
  while (text.peek() >= 0) {
    read.failure = readVertex(text, vertex);
    read.askedPastEnd = text.askedPastEnd();
    if (read.failure != RawReadFailure::None) return read;
    // Checked after reading, so exactly vertexLimit vertices pass, and a bad item in the next one
    // is reported before the excess.
    if (read.vertices.size() == vertexLimit) {
      read.failure = RawReadFailure::TooManyVertices;
      return read;
    }
    read.vertices.push_back(vertex);
    read.box.smallest = {std::min(read.box.smallest.x, vertex.x),
                         std::min(read.box.smallest.y, vertex.y),
                         std::min(read.box.smallest.z, vertex.z)};
    read.box.largest = {std::max(read.box.largest.x, vertex.x),
                        std::max(read.box.largest.y, vertex.y),
                        std::max(read.box.largest.z, vertex.z)};
  }
  read.askedPastEnd = text.askedPastEnd();
  read.vertexCount = read.vertices.size();
  // Rounds up: 4 vertices make 2 triangles, and the list is filled to 6 with default points that
  // touch neither vertexCount nor the box.
  read.triangleCount = (read.vertexCount + 2) / 3;
  read.vertices.resize(3 * read.triangleCount, Point3{});
  read.centre = {midpoint(read.box.largest.x, read.box.smallest.x),
                 midpoint(read.box.largest.y, read.box.smallest.y),
                 midpoint(read.box.largest.z, read.box.smallest.z)};
  return read;
}
