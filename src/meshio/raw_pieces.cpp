#include "meshio/raw_pieces.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <limits>
#include <memory>
#include <span>
#include <string_view>
#include <utility>

#include "geometry/vertex_pieces.h"
#include "system/huge_pages.h"
#include "text/number_text.h"

namespace {

constexpr std::size_t none = std::numeric_limits<std::size_t>::max();

// Zero characters kept after a window's text, where the quick number reading
// may look.
constexpr std::size_t padding = 64;
static_assert(padding >= quickNumberReach, "the quick number reading stays inside the window");

// The first window of a source that cannot tell its size.
constexpr std::size_t leastWindow = 65536;

// Vertices a task takes when the box is formed.
constexpr std::size_t boxBlock = 65536;

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Characters that end an item. Ctrl-Z never reaches a piece: the window ends
// the text before it.
bool endsItem(char c) { return c == ' ' || c == '\t' || c == ',' || c == '\r' || c == '\n'; }

// The reader's state where a piece begins: an item comes next (blanks may
// come first), or the separator of the item just ended comes next.
enum class PieceStart { BeforeItem, AfterItem };

// Whether a piece may begin at position k (0 < k < size) of a text, and in
// which state. Every comma and line end is consumed as a separator, so an
// item comes after one (a CR is one only when no LF follows it); and an item
// character followed by a character that ends items is the end of an item.
bool pieceStartAt(const char* text, std::size_t k, PieceStart& start) {
  const char before = text[k - 1];
  const char at = text[k];
  if (before == ',' || before == '\n' || (before == '\r' && at != '\n')) {
    start = PieceStart::BeforeItem;
    return true;
  }
  if (!endsItem(before) && endsItem(at)) {
    start = PieceStart::AfterItem;
    return true;
  }
  return false;
}

// The end of the separator after an item that ended at p: blanks, then one
// comma, one LF, or a CR with the LF after it.
const char* separatorEnd(const char* p, const char* end) {
  while (p != end && isBlank(*p)) ++p;
  if (p == end) return p;
  if (*p == ',' || *p == '\n') return p + 1;
  if (*p == '\r') return p + 1 != end && p[1] == '\n' ? p + 2 : p + 1;
  return p;
}

// One piece of a window and the number items read from it.
struct PieceRead {
  const char* begin = nullptr;
  const char* end = nullptr;
  PieceStart start = PieceStart::BeforeItem;
  std::vector<float> values;         // the items' floats, 0 for an item beyond the float range
  std::size_t firstOverflow = none;  // index in values of the first item beyond the float range
  bool blankTail = false;     // only blanks after the last separator (only at the text's end)
  std::size_t firstItem = 0;  // the text's item number of values[0]
};

// Reads the items of a piece, the last of which ends at the piece's end (or,
// for the text's last piece, where the text ends). With stopAfter, stops once
// that many items are read and sets itemEnd to where the last one ends. The
// characters up to `padding` past the end may be read and must not be
// digits, points or exponent letters (they end an item there or are zeros).
void readPiece(PieceRead& piece, std::size_t stopAfter = none, const char** itemEnd = nullptr) {
  piece.values.clear();
  piece.values.reserve(static_cast<std::size_t>(piece.end - piece.begin) / 8 + 4);
  piece.firstOverflow = none;
  piece.blankTail = false;
  const char* const end = piece.end;
  const char* p = piece.begin;
  if (piece.start == PieceStart::AfterItem) p = separatorEnd(p, end);
  while (p != end) {
    const char* item = p;
    while (item != end && isBlank(*item)) ++item;
    if (item == end) {
      piece.blankTail = true;
      return;
    }
    // An item holds no blank, tab, CR or LF, so its number is what the quick
    // reading finds at its start; only its first maxKeptItemLength characters count.
    double value = 0.0;
    const char* stop = item;
    const bool quick = quickPlainNumber(item, value, stop);
    while (stop != end && !endsItem(*stop)) ++stop;
    if (!quick) {
      const auto length = std::min(static_cast<std::size_t>(stop - item), maxKeptItemLength);
      value = numberValue(std::string_view(item, length)).value;
    }
    const FloatConversion number = toFloat(value);
    if (number.overflow && piece.firstOverflow == none) {
      piece.firstOverflow = piece.values.size();
    }
    piece.values.push_back(number.value);
    if (piece.values.size() == stopAfter) {
      *itemEnd = stop;
      return;
    }
    if (stop == end) return;  // the separator begins the next piece
    p = separatorEnd(stop, end);
  }
}

// A stretch of the text in memory, followed by `padding` zeros.
class TextWindow {
 public:
  explicit TextWindow(std::size_t capacity) : capacity_(capacity), buffer_(newBuffer(capacity)) {}

  const char* data() const { return buffer_.get(); }
  std::size_t size() const { return size_; }
  std::size_t capacity() const { return capacity_; }
  bool full() const { return size_ == capacity_; }

  // Room for at least `capacity` characters, the text kept.
  void reserve(std::size_t capacity) {
    if (capacity <= capacity_) return;
    auto larger = newBuffer(capacity);
    std::memcpy(larger.get(), buffer_.get(), size_ + padding);
    buffer_ = std::move(larger);
    capacity_ = capacity;
  }

  // Appends text[0, count); count fits the room left.
  void append(const char* text, std::size_t count) {
    assert(count <= capacity_ - size_ && "the characters fit the window");
    std::memcpy(buffer_.get() + size_, text, count);
    size_ += count;
    std::memset(buffer_.get() + size_, 0, padding);
  }

  // The window holds from[first, from.size()) and nothing else.
  void takeRest(const TextWindow& from, std::size_t first) {
    size_ = 0;
    reserve(from.size() - first);
    append(from.data() + first, from.size() - first);
  }

  // Drops the first `count` characters.
  void drop(std::size_t count) {
    assert(count <= size_ && "only characters in the window are dropped");
    std::memmove(buffer_.get(), buffer_.get() + count, size_ - count + padding);
    size_ -= count;
  }

  // A full window where no piece may begin holds blanks and then the start
  // of one item (or a lone separator at its very end). All but the last
  // blank, and all of the item past its kept length, go: the items and their
  // values stay the same. Where nothing can go, the window grows instead.
  void makeRoom() {
    std::size_t blanks = 0;
    while (blanks < size_ && isBlank(buffer_[blanks])) ++blanks;
    bool freed = false;
    if (blanks > 1) {
      drop(blanks - 1);
      blanks = 1;
      freed = true;
    }
    std::size_t itemEnd = blanks;
    while (itemEnd < size_ && !endsItem(buffer_[itemEnd])) ++itemEnd;
    if (itemEnd == size_ && size_ - blanks > maxKeptItemLength) {
      size_ = blanks + maxKeptItemLength;
      std::memset(buffer_.get() + size_, 0, padding);
      freed = true;
    }
    if (!freed) reserve(2 * capacity_);
  }

 private:
  static std::unique_ptr<char[]> newBuffer(std::size_t capacity) {
    // Left unset (the text is written over it): no pass that zeroes it first.
    std::unique_ptr<char[]> buffer(new char[capacity + padding]);
    std::memset(buffer.get(), 0, padding);
    adviseHugePages(buffer.get(), capacity + padding);
    return buffer;
  }

  std::size_t capacity_;
  std::unique_ptr<char[]> buffer_;
  std::size_t size_ = 0;
};

// The characters of a source, handed to windows; the text ends at the
// source's end or at Ctrl-Z, whichever comes first.
class TextFeed {
 public:
  explicit TextFeed(CharSource& source) : source_(source) {}

  bool ended() const { return ended_; }
  bool endedAtMark() const { return atMark_; }

  // Fills the window until it is full or the text has ended.
  void fill(TextWindow& window) {
    while (!window.full() && !ended_) {
      if (pending_.empty()) {
        pending_ = source_.readChunk();
        if (pending_.empty()) {
          ended_ = true;
          break;
        }
      }
      const std::size_t take = std::min(pending_.size(), window.capacity() - window.size());
      const void* mark = std::memchr(pending_.data(), endOfTextMark, take);
      window.append(pending_.data(),
                    mark != nullptr
                        ? static_cast<std::size_t>(static_cast<const char*>(mark) - pending_.data())
                        : take);
      pending_.remove_prefix(take);
      if (mark != nullptr) {
        ended_ = true;
        atMark_ = true;
      }
    }
  }

 private:
  CharSource& source_;
  std::string_view pending_;  // the rest of the source's last piece
  bool ended_ = false;
  bool atMark_ = false;
};

// The first window: room for the whole text the source expects and one more
// character (so that its end is seen), within leastWindow .. most.
std::size_t firstWindowSize(std::size_t hint, std::size_t most) {
  const std::size_t wanted = hint == 0 ? leastWindow : hint < most ? hint + 1 : most;
  return std::min(most, std::max(wanted, std::min(leastWindow, most)));
}

// The last place in the window where a piece may begin, and its state.
bool lastPieceStart(const TextWindow& window, std::size_t& at, PieceStart& start) {
  for (std::size_t k = window.size(); k-- > 1;) {
    if (pieceStartAt(window.data(), k, start)) {
      at = k;
      return true;
    }
  }
  return false;
}

// Cuts text[0, size) into pieces of about pieceBytes, the first in state
// `start`, and reads them on all cores.
void readRegion(const char* text, std::size_t size, PieceStart start, std::size_t pieceBytes,
                std::vector<PieceRead>& pieces, std::size_t& pieceCount) {
  pieceCount = 0;
  std::size_t begin = 0;
  while (begin < size) {
    std::size_t end = begin + pieceBytes;
    PieceStart next = PieceStart::BeforeItem;
    while (end < size && !pieceStartAt(text, end, next)) ++end;
    end = std::min(end, size);
    if (pieceCount == pieces.size()) pieces.emplace_back();
    PieceRead& piece = pieces[pieceCount++];
    piece.begin = text + begin;
    piece.end = text + end;
    piece.start = start;
    begin = end;
    start = next;
  }
  forEachTask(pieceCount, [&pieces](std::size_t k) { readPiece(pieces[k]); });
}

// Whether the item reader, reading the separator of an item that ends at
// `at` in the window, asks the source past the text's end: it looks past the
// blanks, and one character further after a CR. Unless the window is the
// text's last, the text goes on in `next`, which begins with window[cut, size).
bool separatorAsksPastEnd(const TextWindow& window, std::size_t at, std::size_t cut, bool last,
                          TextWindow& next, TextFeed& feed) {
  const TextWindow* text = &window;
  bool afterReturn = false;
  while (true) {
    if (at == text->size()) {
      if (text == &window && !last) {
        at = window.size() - cut;
        text = &next;
        continue;
      }
      if (feed.ended()) return !feed.endedAtMark();
      next.drop(at);  // only blanks, or a CR, looked at so far
      at = 0;
      feed.fill(next);
      continue;
    }
    if (afterReturn) return false;
    const char c = text->data()[at];
    if (isBlank(c)) {
      ++at;
      continue;
    }
    if (c != '\r') return false;
    afterReturn = true;
    ++at;
  }
}

// The box of vertices[0, count), count >= 1, as the item-by-item reading
// forms it (of equal values, 0 and -0, the first stays): the boxes of blocks
// of vertices side by side, joined in block order.
BoundingBox formBox(const std::vector<Point3>& vertices, std::size_t count) {
  const std::size_t blocks = (count + boxBlock - 1) / boxBlock;
  std::vector<BoundingBox> boxes(blocks);
  forEachTask(blocks, [&](std::size_t b) {
    const std::size_t first = b * boxBlock;
    const std::size_t last = std::min(count, first + boxBlock);
    boxes[b] = boundingBox(std::span(vertices).subspan(first, last - first));
  });
  BoundingBox box = boxes[0];
  for (std::size_t b = 1; b < blocks; ++b) {
    growBox(box, boxes[b].smallest);
    growBox(box, boxes[b].largest);
  }
  return box;
}

}  // namespace

RawVerticesRead readRawVerticesInPieces(CharSource& source, std::size_t vertexLimit,
                                        const RawPieceLayout& layout) {
  assert(layout.windowBytes > 0 && layout.pieceBytes > 0 && "windows and pieces hold characters");
  static_assert(sizeof(Point3) == 3 * sizeof(float), "a vertex is three floats in a row");
  RawVerticesRead read;
  reserveRawVertices(read.vertices, source.sizeHint(), vertexLimit);
  // The items that decide the read: those of vertices 1 .. vertexLimit + 1.
  const std::size_t itemLimit = vertexLimit < none / 3 - 1 ? 3 * (vertexLimit + 1) : none;

  // Two windows: the feed fills the next while the pieces of this one are read.
  TextFeed feed(source);
  TextWindow window(firstWindowSize(source.sizeHint(), layout.windowBytes));
  TextWindow next(window.capacity());
  std::vector<PieceRead> pieces;
  std::size_t pieceCount = 0;
  std::size_t items = 0;
  std::size_t firstOverflow = none;
  PieceStart start = PieceStart::BeforeItem;
  feed.fill(window);
  while (true) {
    const bool last = feed.ended();
    std::size_t cut = window.size();
    PieceStart after = PieceStart::BeforeItem;
    if (!last && !lastPieceStart(window, cut, after)) {
      window.makeRoom();
      feed.fill(window);
      continue;
    }
    if (!last) {
      next.reserve(std::min(layout.windowBytes, 2 * window.capacity()));
      next.takeRest(window, cut);
    }
    const auto readWindow = [&] {
      readRegion(window.data(), cut, start, layout.pieceBytes, pieces, pieceCount);
    };
    if (last) {
      readWindow();  // nothing to fill beside it (a small file is one window)
    } else {
      runBeside(readWindow, [&] { feed.fill(next); });
    }

    // The items numbered on from the last window's, and put in place (those
    // past the deciding ones are left out).
    std::size_t total = items;
    for (std::size_t k = 0; k < pieceCount; ++k) {
      PieceRead& piece = pieces[k];
      piece.firstItem = total;
      if (firstOverflow == none && piece.firstOverflow != none) {
        firstOverflow = total + piece.firstOverflow;
      }
      total += piece.values.size();
    }
    const std::size_t kept = std::min(total, itemLimit);
    read.vertices.resize((kept + 2) / 3);
    auto* const floats = reinterpret_cast<unsigned char*>(read.vertices.data());
    forEachTask(pieceCount, [&](std::size_t k) {
      const PieceRead& piece = pieces[k];
      if (piece.firstItem >= kept) return;
      const std::size_t count = std::min(piece.values.size(), kept - piece.firstItem);
      std::memcpy(floats + piece.firstItem * sizeof(float), piece.values.data(),
                  count * sizeof(float));
    });
    items = total;

    // A failure stops the reading at its item: does the item reader's look
    // at the separator after it go past the text's end?
    std::size_t failingItem = none;
    if (firstOverflow < std::min(items, itemLimit)) {
      read.failure = RawReadFailure::Overflow;
      failingItem = firstOverflow;
    } else if (items >= itemLimit) {
      read.failure = RawReadFailure::TooManyVertices;
      failingItem = itemLimit - 1;
    }
    if (failingItem != none) {
      for (std::size_t k = 0; k < pieceCount; ++k) {
        PieceRead& piece = pieces[k];
        if (failingItem >= piece.firstItem + piece.values.size()) continue;
        const char* itemEnd = nullptr;
        readPiece(piece, failingItem - piece.firstItem + 1, &itemEnd);
        read.askedPastEnd = separatorAsksPastEnd(
            window, static_cast<std::size_t>(itemEnd - window.data()), cut, last, next, feed);
        break;
      }
      return read;
    }
    if (last) {
      const bool blankTail = pieceCount > 0 && pieces[pieceCount - 1].blankTail;
      read.askedPastEnd = !feed.endedAtMark();
      if (items == 0 || items % 3 != 0 || blankTail) {
        read.failure = RawReadFailure::PastEnd;
        return read;
      }
      break;
    }
    std::swap(window, next);
    start = after;
  }

  read.vertexCount = items / 3;
  read.triangleCount = (read.vertexCount + 2) / 3;
  read.box = formBox(read.vertices, read.vertexCount);
  read.vertices.resize(3 * read.triangleCount, Point3{});
  read.centre = boxCentre(read.box);
  return read;
}
