/*
 * Compares the sizes a model file declares with what the file or the memory bound can hold, before
 * the model itself is parsed. checkDeclaredSizes reads the first bytes and tries the GLB, PLY and
 * OFF checks in turn, going on only while the result is Fits. For a zip it then reads the file's
 * tail, has zipDirectoryPlace find the central directory from it, and passes the directory to
 * zipDeclaredSize. The text formats share HeaderWords, which splits their headers into words, and
 * addNeed, which sums the bytes their counts require without overflowing.
 */
#include "meshio/declared_sizes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <vector>

#include "meshio/model_names.h"

namespace {

// Works from the highest byte down, so the bytes 01 02 give 0x0201. The caller must have checked
// that `at + size` lies within `bytes`.
std::uint64_t littleEndian(std::string_view bytes, std::size_t at, std::size_t size) {
  std::uint64_t value = 0;
  for (std::size_t k = size; k-- > 0;) {
    value = (value << 8) | static_cast<unsigned char>(bytes[at + k]);
  }
  return value;
}

// The words of a header, line by line.
class HeaderWords {
 public:
  explicit HeaderWords(std::string_view text) : text_(text) {}

  // The next line's words (a '#' comment dropped when `comments`); false at
  // the end of the text or at a line the text cuts off.
  bool nextLine(std::vector<std::string_view>& words, bool comments) {
    words.clear();
    const std::size_t end = text_.find('\n', at_);
    if (end == std::string_view::npos) return false;
    std::string_view line = text_.substr(at_, end - at_);
    at_ = end + 1;
    if (comments) line = line.substr(0, line.find('#'));
    std::size_t k = 0;
    while (k < line.size()) {
      while (k < line.size() && isBlank(line[k])) ++k;
      const std::size_t first = k;
      while (k < line.size() && !isBlank(line[k])) ++k;
      // The words are views into the header text, so they are valid only while the caller's buffer
      // lives.
      if (k > first) words.push_back(line.substr(first, k - first));
    }
    return true;
  }

  std::size_t position() const { return at_; }  // the first byte after the lines read

 private:
  // A '\r' is blank so that the last word of a line ending in CRLF still compares equal to a plain
  // name.
  static bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f'; }
  std::string_view text_;
  std::size_t at_ = 0;
};

// The whole word must be a number that fits 64 bits: "12x", "-1" and an empty word all fail.
bool readCount(std::string_view word, std::uint64_t& value) {
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  return error == std::errc() && end == word.data() + word.size();
}

// The bytes of a binary PLY scalar type; 0 for a name that is none.
std::uint64_t plyTypeBytes(std::string_view type) {
  for (const auto& [name, bytes] : {std::pair{"char", 1},
                                    {"int8", 1},
                                    {"uchar", 1},
                                    {"uint8", 1},
                                    {"short", 2},
                                    {"int16", 2},
                                    {"ushort", 2},
                                    {"uint16", 2},
                                    {"int", 4},
                                    {"int32", 4},
                                    {"uint", 4},
                                    {"uint32", 4},
                                    {"float", 4},
                                    {"float32", 4},
                                    {"double", 8},
                                    {"float64", 8}}) {
    if (type == name) return static_cast<std::uint64_t>(bytes);
  }
  return 0;
}

// Adds `count` elements of `each` bytes to `need`; false once `need` passes `room`.
bool addNeed(std::uint64_t& need, std::uint64_t count, std::uint64_t each, std::uint64_t room) {
  if (each == 0 || count == 0) return need <= room;
  // Divides instead of multiplying, so a huge count cannot overflow. With room 100, need 40 and 12
  // bytes each, 5 elements pass (60 / 12) and 6 fail.
  if (need > room || count > (room - need) / each) return false;
  need += count * each;
  return true;
}

}  // namespace

DeclaredSize glbDeclaredSize(std::string_view head, std::uint64_t fileSize) {
  // 20 bytes cover the 12-byte header and the two words after it, so the reads below stay inside
  // `head`.
  if (head.size() < 20 || head.substr(0, 4) != "glTF") return DeclaredSize::Fits;
  const std::uint64_t version = littleEndian(head, 4, 4);
  const std::uint64_t total = littleEndian(head, 8, 4);
  // Version 2: the JSON chunk's length; version 1: the content's length.
  const std::uint64_t first = littleEndian(head, 12, 4);
  if (version != 1 && version != 2) return DeclaredSize::Fits;
  // Both values come from 32-bit fields but are held in 64 bits, so 20 + first cannot wrap. A
  // total shorter than the file is accepted.
  if (total > fileSize || 20 + first > fileSize) return DeclaredSize::BeyondFile;
  return DeclaredSize::Fits;
}

DeclaredSize plyDeclaredSize(std::string_view head, std::uint64_t fileSize) {
  const std::string_view magic = head.substr(0, 3);
  if ((magic != "ply" && magic != "PLY") ||
      (head.size() > 3 && head[3] != '\n' && head[3] != '\r' && head[3] != ' ')) {
    return DeclaredSize::NotTheFormat;
  }
  HeaderWords header(head);
  std::vector<std::string_view> words;
  header.nextLine(words, false);  // "ply"
  bool ascii = true;
  bool known = true;  // every property's size is known
  std::uint64_t count = 0;
  std::uint64_t each = 0;  // the fewest bytes of one element of the current kind
  std::vector<std::pair<std::uint64_t, std::uint64_t>> elements;
  for (;;) {
    if (!header.nextLine(words, false)) return DeclaredSize::Fits;  // no end in sight
    if (words.empty()) continue;
    if (words[0] == "end_header") break;
    if (words[0] == "format" && words.size() >= 2) {
      ascii = words[1] == "ascii";
    } else if (words[0] == "element" && words.size() >= 3) {
      // Stores the element that ends here. The first time this is the starting pair 0, 0, which
      // adds nothing to the need.
      elements.emplace_back(count, each);
      if (!readCount(words[2], count)) return DeclaredSize::Fits;
      each = 0;
    } else if (words[0] == "property" && words.size() >= 3) {
      // In "property list uchar int vertex_indices" words[2] is the type of the list's count. The
      // entries add nothing, since a list may be empty.
      const std::uint64_t bytes = plyTypeBytes(words[1] == "list" ? words[2] : words[1]);
      known = known && bytes > 0;
      each += ascii ? 2 : bytes;
    }
  }
  elements.emplace_back(count, each);
  // ASCII counts 2 bytes a property whatever its type, so an unknown type name matters only in a
  // binary file.
  if (!known && !ascii) return DeclaredSize::Fits;
  // The min keeps the unsigned subtraction from wrapping to a huge body if the header ends beyond
  // `fileSize`.
  const std::uint64_t body = fileSize - std::min<std::uint64_t>(fileSize, header.position());
  // ASCII: the last value may go without its line end.
  const std::uint64_t room = ascii ? body + 1 : body;
  std::uint64_t need = 0;
  // An ASCII vertex with x, y and z takes at least 6 bytes, so 1000 of them need 6000: a body of
  // 5999 bytes passes, as room is one more, and 5998 does not.
  for (const auto& [elementCount, elementBytes] : elements) {
    if (!addNeed(need, elementCount, elementBytes, room)) return DeclaredSize::BeyondFile;
  }
  return DeclaredSize::Fits;
}

DeclaredSize offDeclaredSize(std::string_view head, std::uint64_t fileSize) {
  HeaderWords header(head);
  std::vector<std::string_view> words;
  std::vector<std::string_view> counts;
  bool first = true;
  // The counts may follow the keyword on its line or come on later ones; blank and comment lines
  // add no words and are passed over.
  while (counts.size() < 2) {
    if (!header.nextLine(words, true)) return DeclaredSize::Fits;
    std::size_t k = 0;
    if (first && !words.empty()) {
      first = false;
      const std::string_view keyword = words[0];
      // Only the ending is compared, so prefixed keywords such as "COFF" match too. A first word
      // that is no keyword is taken as the vertex count.
      if (keyword.size() >= 3 && keyword.substr(keyword.size() - 3) == "OFF") {
        if (words.size() > 1 && words[1] == "BINARY") return DeclaredSize::Fits;
        k = 1;
      }
    }
    for (; k < words.size() && counts.size() < 2; ++k) counts.push_back(words[k]);
  }
  std::uint64_t vertices = 0;
  std::uint64_t faces = 0;
  if (!readCount(counts[0], vertices) || !readCount(counts[1], faces)) return DeclaredSize::Fits;
  const std::uint64_t body = fileSize - std::min<std::uint64_t>(fileSize, header.position());
  std::uint64_t need = 0;
  // A cube with 8 vertices and 6 faces needs 8 * 6 + 6 * 2 = 60 bytes after the line with the
  // counts.
  if (!addNeed(need, vertices, 6, body + 1) || !addNeed(need, faces, 2, body + 1)) {
    return DeclaredSize::BeyondFile;
  }
  return DeclaredSize::Fits;
}

bool zipDirectoryPlace(std::string_view tail, std::uint64_t fileSize, std::uint64_t& offset,
                       std::uint64_t& size) {
  // The end record: 22 bytes and a comment; found from the end.
  if (tail.size() < 22) return false;
  // Starts at the last place a whole record fits (78 in a tail of 100 bytes) and goes down to 0;
  // the first signature met decides the result.
  for (std::size_t at = tail.size() - 22 + 1; at-- > 0;) {
    if (littleEndian(tail, at, 4) != 0x06054b50U) continue;
    size = littleEndian(tail, at + 12, 4);
    offset = littleEndian(tail, at + 16, 4);
    // ZIP64 places its directory through records of its own: not read here.
    if (offset == 0xFFFFFFFFU || size == 0xFFFFFFFFU) return false;
    // The first test keeps `fileSize - offset` from wrapping in the second.
    return offset <= fileSize && size <= fileSize - offset;
  }
  return false;
}

DeclaredSize zipDeclaredSize(std::string_view directory, std::uint64_t inflatedBound) {
  constexpr std::size_t entryBytes = 46;
  constexpr std::uint32_t inZip64 = 0xFFFFFFFFU;  // a size that stands in the ZIP64 field
  std::size_t at = 0;
  while (at + entryBytes <= directory.size() && littleEndian(directory, at, 4) == 0x02014b50U) {
    std::uint64_t deflated = littleEndian(directory, at + 20, 4);
    std::uint64_t inflated = littleEndian(directory, at + 24, 4);
    const std::size_t nameBytes = littleEndian(directory, at + 28, 2);
    const std::size_t extraBytes = littleEndian(directory, at + 30, 2);
    const std::size_t commentBytes = littleEndian(directory, at + 32, 2);
    const std::size_t extra = at + entryBytes + nameBytes;
    if (extra + extraBytes > directory.size()) break;
    // The ZIP64 field (id 1) holds the sizes that stand there, inflated first.
    const bool inflatedThere = inflated == inZip64;
    const bool deflatedThere = deflated == inZip64;
    for (std::size_t k = extra; (inflatedThere || deflatedThere) && k + 4 <= extra + extraBytes;) {
      const std::size_t fieldBytes = littleEndian(directory, k + 2, 2);
      if (littleEndian(directory, k, 2) == 1 && k + 4 + fieldBytes <= extra + extraBytes) {
        std::size_t value = k + 4;
        if (inflatedThere && fieldBytes >= 8) {
          inflated = littleEndian(directory, value, 8);
          // Moves on only past an inflated size that was read: when the deflated size alone stands
          // in the field, it is the first value there.
          value += 8;
        }
        if (deflatedThere && value + 8 <= k + 4 + fieldBytes) {
          deflated = littleEndian(directory, value, 8);
        }
      }
      k += 4 + fieldBytes;
    }
    if (inflated > inflatedBound) return DeclaredSize::BeyondMemory;
    // Dividing avoids overflow and copes with a deflated size of 0. An entry of 300 MB deflated to
    // 1 MB is refused (300 / 200 = 1.5, more than 1); deflated to 2 MB it passes.
    if (inflated > zipBombLeast && inflated / zipBombRatio > deflated) {
      return DeclaredSize::ZipBomb;
    }
    // Moves on by at least the 46 fixed bytes, so the walk always ends.
    at = extra + extraBytes + commentBytes;
  }
  return DeclaredSize::Fits;
}

DeclaredSize checkDeclaredSizes(const std::string& path, std::uint64_t memoryBytes) {
  // O_NONBLOCK keeps the open from waiting on a FIFO, which the S_ISREG test below then leaves
  // unread.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return DeclaredSize::Fits;
  struct stat info {};
  std::string head(declaredSizeHeadBytes, '\0');
  ssize_t got = -1;
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode))
    got = ::pread(fd, head.data(), head.size(), 0);
  const auto fileSize = static_cast<std::uint64_t>(info.st_size);
  // After a failed read the head is empty, which the GLB and OFF checks take as Fits and the PLY
  // check as NotTheFormat.
  head.resize(got > 0 ? static_cast<std::size_t>(got) : 0);

  DeclaredSize found = glbDeclaredSize(head, fileSize);
  const std::string extension = fileExtension(path);
  // GLB and zip are recognised by their first bytes whatever the file is called; these two checks
  // go by the extension.
  if (found == DeclaredSize::Fits && extension == "ply") found = plyDeclaredSize(head, fileSize);
  if (found == DeclaredSize::Fits && extension == "off") found = offDeclaredSize(head, fileSize);
  if (found == DeclaredSize::Fits && memoryBytes > 0 && head.starts_with("PK\x03\x04")) {
    // The end record's 22 bytes and the longest comment its 16-bit length allows. A smaller file
    // is read whole, as tailStart is then 0.
    constexpr std::uint64_t tailBytes = 22 + 65535;
    const std::uint64_t tailStart = fileSize - std::min(fileSize, tailBytes);
    std::string tail(static_cast<std::size_t>(fileSize - tailStart), '\0');
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    // A directory of more than 16 MB is not read (an archive of some 300k entries).
    if (::pread(fd, tail.data(), tail.size(), static_cast<off_t>(tailStart)) ==
            static_cast<ssize_t>(tail.size()) &&
        zipDirectoryPlace(tail, fileSize, offset, size) && size <= (std::uint64_t{16} << 20)) {
      std::string directory(static_cast<std::size_t>(size), '\0');
      if (::pread(fd, directory.data(), directory.size(), static_cast<off_t>(offset)) ==
          static_cast<ssize_t>(directory.size())) {
        // With a bound of 4 GB, one entry may inflate to 1 GB.
        found = zipDeclaredSize(directory, memoryBytes / 4);
      }
    }
  }
  ::close(fd);
  return found;
}
