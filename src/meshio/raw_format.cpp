#include "meshio/raw_format.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <span>
#include <utility>
#include <vector>

#include "meshio/raw_pieces.h"
#include "system/huge_pages.h"
#include "text/number_text.h"

std::string_view rawReadFailureMessage(RawReadFailure failure) {
  switch (failure) {
    case RawReadFailure::None:
    case RawReadFailure::TooManyVertices:
      return "";
    case RawReadFailure::PastEnd:
      return "Input past end of file";
    case RawReadFailure::Overflow:
      return "Overflow";
  }
  assert(false && "every read failure has a message");
  return "";
}

namespace {

bool isBlank(int c) { return c == ' ' || c == '\t'; }

// Characters left in a piece for an item to be read on local pointers: the
// quick number reading's reach past the blanks before the item, and room.
constexpr std::size_t plainItemReach = 64;

// Characters that end an item: blanks, comma, line ends and the end-of-text mark.
bool endsItem(char c) {
  return c == ' ' || c == '\t' || c == ',' || c == '\r' || c == '\n' || c == endOfTextMark;
}

}  // namespace

RawItemReader::RawItemReader(CharSource& source) : source_(source) {
  item_.reserve(maxKeptItemLength);
}

int RawItemReader::peek() {
  if (position_ < chunk_.size() && chunk_[position_] != endOfTextMark) {
    return static_cast<unsigned char>(chunk_[position_]);
  }
  return peekNextPiece();
}

int RawItemReader::peekNextPiece() {
  while (position_ == chunk_.size()) {
    if (ended_) return -1;
    chunk_ = source_.readChunk();
    position_ = 0;
    if (chunk_.empty()) {
      ended_ = true;
      askedPastEnd_ = true;
    }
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

void RawItemReader::skipSeparator() {
  skipBlanks();
  const int next = peek();
  if (next == ',' || next == '\n') {
    ++position_;
  } else if (next == '\r') {
    ++position_;
    if (peek() == '\n') ++position_;
  }
}

namespace {

// One item well inside a piece, at p: the blanks, a short plain number, the
// rest of its item and the separator. `end` is the end of the piece, and p
// lies at least plainItemReach before it. The value is the item's float, or
// false where the fast way does not apply (a failure included); p then is
// meaningless and nothing may be taken as read.
bool plainItem(const char*& p, const char* end, float& value) {
  const char* const last = end - quickNumberReach;  // the quick reading may start up to here
  while (isBlank(*p)) {
    if (++p == last) return false;
  }
  if (endsItem(*p)) return false;  // an empty item or Ctrl-Z
  double number = 0.0;
  const char* stop = nullptr;
  if (!quickPlainNumber(p, number, stop)) return false;
  // The item holds no blank, tab, CR or LF: its number is what the quick
  // reading found at its start, and the rest of it is ignored.
  const char* const itemStart = p;
  p = stop;
  while (p != end && !endsItem(*p)) ++p;
  if (p == end || static_cast<std::size_t>(p - itemStart) > maxKeptItemLength) return false;
  while (p != end && isBlank(*p)) ++p;
  if (p == end) return false;
  if (*p == ',' || *p == '\n') {
    ++p;
  } else if (*p == '\r') {
    if (++p == end) return false;  // its LF may begin the next piece
    if (*p == '\n') ++p;
  }
  const FloatConversion converted = toFloat(number);
  value = converted.value;
  return !converted.overflow;
}

}  // namespace

bool RawItemReader::readPlainItems(float* values, int count) {
  // On local pointers; nothing is consumed unless every item is read here.
  const char* const end = chunk_.data() + chunk_.size();
  const char* p = chunk_.data() + position_;
  for (int k = 0; k < count; ++k) {
    if (static_cast<std::size_t>(end - p) < plainItemReach) return false;
    if (!plainItem(p, end, values[k])) return false;
  }
  position_ = static_cast<std::size_t>(p - chunk_.data());
  return true;
}

RawItem RawItemReader::readNumberItem() {
  if (float plain = 0.0F; readPlainItems(&plain, 1)) return {plain, RawReadFailure::None};
  skipBlanks();
  if (peek() < 0) return {0.0F, RawReadFailure::PastEnd};

  // An item that ends inside the current piece is read where it stands; a
  // short plain number well inside the piece is read 8 characters at a time.
  // An item holds no blank, tab, CR or LF, so its number is what the quick
  // reading finds at its start.
  const char* begin = chunk_.data() + position_;
  const char* end = chunk_.data() + chunk_.size();
  double value = 0.0;
  const char* stop = begin;
  const bool quick = static_cast<std::size_t>(end - begin) >= quickNumberReach &&
                     quickPlainNumber(begin, value, stop);
  while (stop != end && !endsItem(*stop)) ++stop;
  const auto length = static_cast<std::size_t>(stop - begin);
  if (stop == end || length > maxKeptItemLength) return readCopiedItem();
  if (!quick) value = numberValue(std::string_view(begin, length)).value;
  const FloatConversion number = toFloat(value);
  position_ += length;
  skipSeparator();
  if (number.overflow) return {0.0F, RawReadFailure::Overflow};
  return {number.value, RawReadFailure::None};
}

RawItem RawItemReader::readCopiedItem() {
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
  skipSeparator();

  const FloatConversion number = toFloat(numberValue(item_).value);
  if (number.overflow) return {0.0F, RawReadFailure::Overflow};
  return {number.value, RawReadFailure::None};
}

namespace {

// Reads x, y and z of one vertex.
RawReadFailure readVertex(RawItemReader& reader, Point3& vertex) {
  float values[3];
  if (reader.readPlainItems(values, 3)) {
    vertex = {values[0], values[1], values[2]};
    return RawReadFailure::None;
  }
  float* coordinates[] = {&vertex.x, &vertex.y, &vertex.z};
  for (float* coordinate : coordinates) {
    const RawItem item = reader.readNumberItem();
    if (item.failure != RawReadFailure::None) return item.failure;
    *coordinate = item.value;
  }
  return RawReadFailure::None;
}

}  // namespace

void reserveRawVertices(std::vector<Point3>& vertices, std::size_t sizeHint,
                        std::size_t vertexLimit) {
  // A vertex takes at least 24 characters in the writer's form of all but
  // the shortest numbers.
  constexpr std::size_t leastVertexLength = 24;
  vertices.reserve(std::min(sizeHint / leastVertexLength, vertexLimit) + 2);
  // A list of millions of vertices is filled faster on huge pages.
  adviseHugePages(vertices.data(), vertices.capacity() * sizeof(Point3));
}

namespace {

// readRawVertices item by item.
void readItemByItem(CharSource& source, std::size_t vertexLimit, RawVerticesRead& read) {
  // The first vertex is read with no end test before it.
  RawItemReader reader(source);
  Point3 vertex;
  read.failure = readVertex(reader, vertex);
  read.askedPastEnd = reader.askedPastEnd();
  if (read.failure != RawReadFailure::None) return;
  read.vertices.push_back(vertex);
  read.box = {vertex, vertex};
  while (!reader.atEndOfFile()) {
    read.failure = readVertex(reader, vertex);
    read.askedPastEnd = reader.askedPastEnd();
    if (read.failure != RawReadFailure::None) return;
    if (read.vertices.size() == vertexLimit) {
      read.failure = RawReadFailure::TooManyVertices;
      return;
    }
    read.vertices.push_back(vertex);
    growBox(read.box, vertex);
  }
  read.askedPastEnd = reader.askedPastEnd();
}

}  // namespace

RawVerticesRead readRawVertices(CharSource& source, std::size_t vertexLimit, RawTextReading reading,
                                const RawPieceLayout& layout) {
  if (reading == RawTextReading::Pieces)
    return readRawVerticesInPieces(source, vertexLimit, layout);
  RawVerticesRead read;
  // Room for the vertices the text probably holds, so that the list is not
  // copied as it grows.
  reserveRawVertices(read.vertices, source.sizeHint(), vertexLimit);
  readItemByItem(source, vertexLimit, read);
  if (read.failure != RawReadFailure::None) return read;
  read.vertexCount = read.vertices.size();
  read.triangleCount = (read.vertexCount + 2) / 3;
  read.vertices.resize(3 * read.triangleCount, Point3{});
  read.centre = boxCentre(read.box);
  return read;
}

namespace {

// The longest triangle line: nine number texts, two blanks after each of the
// first eight (the print form's and the separator) and " \r\n" after the ninth.
constexpr std::size_t maxTriangleLineLength = 9 * maxNumberTextLength + 8 * 2 + 3;

// Triangles written in one piece.
constexpr std::size_t trianglesPerBlock = 4096;

char* writeTriangleLine(char* out, const Point3& a, const Point3& b, const Point3& c) {
  const float numbers[] = {a.x, a.y, a.z, b.x, b.y, b.z, c.x, c.y, c.z};
  for (int i = 0; i < 8; ++i) {
    out = writeFloatText(out, numbers[i]);
    *out++ = ' ';
    *out++ = ' ';
  }
  out = writeFloatText(out, numbers[8]);
  *out++ = ' ';
  *out++ = '\r';
  *out++ = '\n';
  return out;
}

}  // namespace

void writeRawMesh(const FullMesh& mesh, const std::function<void(std::string_view)>& write) {
  assert(mesh.triangles.size() % 3 == 0 && "three corners a triangle");
  const std::size_t triangles = mesh.triangles.size() / 3;
  std::string text;
  for (std::size_t first = 0; first < triangles; first += trianglesPerBlock) {
    const std::size_t count = std::min(trianglesPerBlock, triangles - first);
    text.resize(count * maxTriangleLineLength);
    char* out = text.data();
    for (std::size_t n = 3 * first; n < 3 * (first + count); n += 3) {
      out = writeTriangleLine(out, mesh.positions[mesh.triangles[n]],
                              mesh.positions[mesh.triangles[n + 1]],
                              mesh.positions[mesh.triangles[n + 2]]);
    }
    write(std::string_view(text.data(), static_cast<std::size_t>(out - text.data())));
  }
}
