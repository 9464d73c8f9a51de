// The RAW mesh text format without any file or screen: the item reader over a
// stream of characters, the reading of a whole text into vertices (count,
// bounding box, centre, triangle count), and the writing of triangle lines.
// Everything here is pure and works on plain records, so the format is tested
// from strings; the file layer (text_file.h) supplies the characters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "geometry/bounding_box.h"
#include "geometry/full_mesh.h"
#include "geometry/point3.h"

// A stream of characters read in pieces. readChunk returns the next piece
// (valid until the next call); an empty piece means no character is left.
// sizeHint is how many characters the source expects to hand out in all (0
// when it cannot tell); it only sizes the reader's room, never its result.
class CharSource {
 public:
  virtual ~CharSource() = default;
  virtual std::string_view readChunk() = 0;
  virtual std::size_t sizeHint() const { return 0; }
};

// An item keeps at most this many characters; the rest of a longer item is
// read past and ignored (the number of an item is all that counts).
inline constexpr std::size_t maxKeptItemLength = 4096;

// Byte 26 (Ctrl-Z) ends the text: nothing at or after it is read.
inline constexpr char endOfTextMark = '\x1a';

enum class RawReadFailure {
  None,
  PastEnd,          // an item was wanted where the text had ended
  Overflow,         // a number beyond the 32-bit float range
  TooManyVertices,  // more vertices than the reader was allowed
};

// The message shown for PastEnd and Overflow; "" for None and for
// TooManyVertices, whose message names the file and the limit the caller set.
std::string_view rawReadFailureMessage(RawReadFailure failure);

// One number item as read from the text.
struct RawItem {
  float value = 0.0F;
  RawReadFailure failure = RawReadFailure::None;
};

// Reads number items from a character stream. Blanks (space, tab) before an
// item are skipped; the item ends at a blank, a comma, a line end (CR or LF)
// or the end of the text; after it blanks are skipped and then one comma, or
// one line end (CR with the LF after it, or a bare LF), is consumed. An empty
// item reads as 0, and so does one that does not begin with a number; any
// character after the number inside the item (NUL included) is ignored.
//
// An item that lies wholly in the current piece is read where it stands; one
// that crosses pieces is copied out. The tests hold this reading to a
// straightforward one, character by character.
class RawItemReader {
 public:
  explicit RawItemReader(CharSource& source);

  // True when no character is left: the source is exhausted or the next
  // character is Ctrl-Z.
  bool atEndOfFile();
  // The next item as a 32-bit float. PastEnd when the text ends before the
  // item begins (only blanks left); Overflow when its number is beyond the
  // 32-bit float range (value then 0).
  RawItem readNumberItem();
  // Reads `count` items at once the fast way when each is a short plain
  // number within the float range lying well inside the current piece;
  // false, with nothing read, otherwise.
  bool readPlainItems(float* values, int count);
  // True once the reader has asked the source for characters after its last
  // one (and got none); false while it has stopped short of the end, at a
  // failure or at Ctrl-Z. Only a source that failed there was noticed failing.
  bool askedPastEnd() const { return askedPastEnd_; }

 private:
  int peek();           // the next character as 0..255, or -1 at the end of the text
  int peekNextPiece();  // peek where the current piece is used up or holds Ctrl-Z
  void skipBlanks();
  void skipSeparator();      // blanks, then one comma or one line end
  RawItem readCopiedItem();  // the item copied out piece by piece

  CharSource& source_;
  std::string_view chunk_;
  std::size_t position_ = 0;
  bool ended_ = false;
  bool askedPastEnd_ = false;
  std::string item_;
};

// A RAW text of any length read into a list of vertices, nothing committed
// anywhere. `vertices` holds vertex k of the text as element k - 1,
// followed by (0, 0, 0) corners up to a whole last triangle, so it always
// holds 3 x triangleCount elements. World coordinates as written in the file.
struct RawVerticesRead {
  RawReadFailure failure = RawReadFailure::None;
  std::vector<Point3> vertices;
  std::size_t vertexCount = 0;    // vertices read from the text, 1 .. vertexLimit on success
  std::size_t triangleCount = 0;  // vertexCount / 3 rounded up
  BoundingBox box;                // over the vertices read
  Point3 centre;                  // boxCentre(box)
  // Whether reading the text item by item asks the source past its last
  // character (RawItemReader::askedPastEnd), on success and failure alike: a
  // source whose reading failed counts as failed only then.
  bool askedPastEnd = false;
};

// How readRawVertices goes through a text: in pieces read side by side on all
// cores (the program's way, raw_pieces.h), or item by item through
// RawItemReader on this thread (the way the pieces are checked against).
enum class RawTextReading { Pieces, ItemByItem };

// How the pieces reading cuts a text: it takes at most windowBytes characters
// of the source at a time (the first window only as many as the source's size
// hint asks for), and cuts a window into pieces of about pieceBytes. Only the
// speed and the memory depend on it; tests make both tiny.
struct RawPieceLayout {
  std::size_t windowBytes = std::size_t{32} << 20;
  std::size_t pieceBytes = std::size_t{256} << 10;
};

// Reads vertex triples until the end of the text. The first vertex is read
// with no end test before it, so an empty text fails with PastEnd, as does a
// triple cut short by the end. Stops with TooManyVertices as soon as a vertex
// after the vertexLimit-th has been read (the caller words that message, with
// the limit and the file's name). On any failure the other fields but
// askedPastEnd are meaningless. Every reading and layout gives the same result.
[[nodiscard]] RawVerticesRead readRawVertices(CharSource& source, std::size_t vertexLimit,
                                              RawTextReading reading = RawTextReading::Pieces,
                                              const RawPieceLayout& layout = {});

// Writes the RAW text of `mesh` (world coordinates): the line of each
// triangle in order, handed to `write` in pieces of some thousands of lines,
// so that a mesh of any size is written with a small buffer. Nothing is
// written for a mesh of no triangles.
void writeRawMesh(const FullMesh& mesh, const std::function<void(std::string_view)>& write);
