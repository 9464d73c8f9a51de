// The RAW mesh text format: item reading, vertex reading with the bounding
// box and centre, and the nine-number triangle lines. No file and no screen:
// characters come from a CharSource and lines go out as strings.
#include "meshio/raw_format.h"

#include <algorithm>
#include <cassert>
#include <utility>

#include "screen/number_text.h"

StringSource::StringSource(std::string text, std::size_t chunkSize)
    : text_(std::move(text)), chunkSize_(chunkSize) {
  assert(chunkSize > 0 && "a string source hands out pieces of at least one character");
}

std::string_view StringSource::readChunk() {
  const std::string_view piece = std::string_view(text_).substr(position_, chunkSize_);
  position_ += piece.size();
  return piece;
}

std::string_view rawReadFailureMessage(RawReadFailure failure) {
  switch (failure) {
    case RawReadFailure::None:
      return "";
    case RawReadFailure::PastEnd:
      return "Input past end of file";
    case RawReadFailure::Overflow:
      return "Overflow";
    case RawReadFailure::TooManyVertices:
      return "More than 4998 vertices";
  }
  assert(false && "every read failure has a message");
  return "";
}

namespace {

bool isBlank(int c) { return c == ' ' || c == '\t'; }

// Characters that end an item: blanks, comma, line ends and the end-of-text mark.
bool endsItem(char c) {
  return c == ' ' || c == '\t' || c == ',' || c == '\r' || c == '\n' || c == endOfTextMark;
}

}  // namespace

RawItemReader::RawItemReader(CharSource& source) : source_(source) {
  item_.reserve(maxKeptItemLength);
}

int RawItemReader::peek() {
  while (position_ == chunk_.size()) {
    if (ended_) return -1;
    chunk_ = source_.readChunk();
    position_ = 0;
    if (chunk_.empty()) ended_ = true;
  }
  const char c = chunk_[position_];
  if (c == endOfTextMark) {
    // Nothing at or after the mark is read: the text ends here for good.
    ended_ = true;
    chunk_ = {};
    position_ = 0;
    return -1;
  }
  return static_cast<unsigned char>(c);
}

bool RawItemReader::atEndOfFile() { return peek() < 0; }

void RawItemReader::skipBlanks() {
  while (isBlank(peek())) ++position_;
}

RawItem RawItemReader::readNumberItem() {
  skipBlanks();
  if (peek() < 0) return {0.0F, RawReadFailure::PastEnd};

  // The item's characters, scanned a piece at a time; only the first
  // maxKeptItemLength are kept.
  item_.clear();
  while (peek() >= 0) {
    const char* begin = chunk_.data() + position_;
    const char* end = chunk_.data() + chunk_.size();
    const char* stop = std::find_if(begin, end, endsItem);
    const std::size_t room = maxKeptItemLength - item_.size();
    item_.append(begin, std::min(static_cast<std::size_t>(stop - begin), room));
    position_ = static_cast<std::size_t>(stop - chunk_.data());
    if (stop != end) break;
  }

  // After the item: blanks, then one comma or one line end.
  skipBlanks();
  const int next = peek();
  if (next == ',' || next == '\n') {
    ++position_;
  } else if (next == '\r') {
    ++position_;
    if (peek() == '\n') ++position_;
  }

  const FloatConversion number = toFloat(numberValue(item_).value);
  if (number.overflow) return {0.0F, RawReadFailure::Overflow};
  return {number.value, RawReadFailure::None};
}

namespace {

// Reads x, y and z of one vertex.
RawReadFailure readVertex(RawItemReader& reader, Point3& vertex) {
  float* coordinates[] = {&vertex.x, &vertex.y, &vertex.z};
  for (float* coordinate : coordinates) {
    const RawItem item = reader.readNumberItem();
    if (item.failure != RawReadFailure::None) return item.failure;
    *coordinate = item.value;
  }
  return RawReadFailure::None;
}

float midpoint(float a, float b) {
  return static_cast<float>((static_cast<double>(a) + static_cast<double>(b)) / 2.0);
}

}  // namespace

RawMeshRead readRawMesh(CharSource& source) {
  RawMeshRead read;
  RawItemReader reader(source);

  Point3 vertex;
  read.failure = readVertex(reader, vertex);
  if (read.failure != RawReadFailure::None) return read;
  read.vertices[1] = vertex;
  read.vertexCount = 1;
  read.smallest = vertex;
  read.largest = vertex;

  while (!reader.atEndOfFile()) {
    read.failure = readVertex(reader, vertex);
    if (read.failure != RawReadFailure::None) return read;
    if (read.vertexCount == maxFileVertices) {
      read.failure = RawReadFailure::TooManyVertices;
      return read;
    }
    ++read.vertexCount;
    read.vertices[static_cast<std::size_t>(read.vertexCount)] = vertex;
    read.smallest.x = std::min(read.smallest.x, vertex.x);
    read.smallest.y = std::min(read.smallest.y, vertex.y);
    read.smallest.z = std::min(read.smallest.z, vertex.z);
    read.largest.x = std::max(read.largest.x, vertex.x);
    read.largest.y = std::max(read.largest.y, vertex.y);
    read.largest.z = std::max(read.largest.z, vertex.z);
  }

  read.triangleCount = static_cast<std::int16_t>((read.vertexCount + 2) / 3);
  read.centre = {midpoint(read.largest.x, read.smallest.x),
                 midpoint(read.largest.y, read.smallest.y),
                 midpoint(read.largest.z, read.smallest.z)};
  return read;
}

std::string rawTriangleLine(const Point3& a, const Point3& b, const Point3& c) {
  const float numbers[] = {a.x, a.y, a.z, b.x, b.y, b.z, c.x, c.y, c.z};
  std::string line;
  for (int i = 0; i < 9; ++i) {
    line += formatFloat(numbers[i]);
    line += i < 8 ? "  " : " \r\n";  // the print form's blank, then the separator
  }
  return line;
}

std::string rawFileText(const Mesh& mesh, int triangleCount) {
  assert(triangleCount >= 0 && triangleCount <= maxTriangles &&
         "the triangle count lies in 0 .. maxTriangles");
  std::string text;
  for (int t = 1; t <= triangleCount; ++t) {
    const auto first = static_cast<std::size_t>(3 * t - 2);
    text += rawTriangleLine(mesh[first], mesh[first + 1], mesh[first + 2]);
  }
  return text;
}
