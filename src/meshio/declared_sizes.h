// Sizes a model file declares, checked before the importer allocates for
// them: a GLB chunk longer than the file, a PLY or OFF header that counts more
// elements than the file's bytes can hold, a zip archive (ZAE, 3MF) entry that
// inflates past what the importer may use. The importer child runs these on
// the file's first bytes (and a zip's central directory at its end) before
// Assimp reads it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// An archive entry that inflates to more than zipBombLeast bytes and more
// than zipBombRatio times its deflated size is refused whatever the bound
// (models deflate some 3 to 20 times: Assimp's test archives 1 to 3.6;
// deflate reaches about 1000).
inline constexpr std::uint64_t zipBombLeast = std::uint64_t{256} << 20;
inline constexpr std::uint64_t zipBombRatio = 200;

// The most bytes of a file's beginning the checks look at.
inline constexpr std::size_t declaredSizeHeadBytes = 64 * 1024;

// What a check found.
enum class DeclaredSize {
  Fits,          // nothing declared is beyond the file or the bound
  BeyondFile,    // the file cannot hold what its header declares
  BeyondMemory,  // an archive entry inflates past the bound
  ZipBomb,       // an archive entry inflates to zipBombRatio times its size and more
  NotTheFormat,  // a PLY file that does not begin with "ply"
};

// The checks, each on `head` (the file's first bytes, at most
// declaredSizeHeadBytes) and `fileSize` (its size in bytes). A header the
// check cannot read is Fits: the importer then gives its own reason.
// A GLB (binary glTF): the total length and the JSON chunk's length.
[[nodiscard]] DeclaredSize glbDeclaredSize(std::string_view head, std::uint64_t fileSize);
// A PLY: the magic, and every element's count times the fewest bytes an
// element takes (ASCII: a digit and a separator a property; binary: the
// sizes of its properties, a list's count alone).
[[nodiscard]] DeclaredSize plyDeclaredSize(std::string_view head, std::uint64_t fileSize);
// An OFF: the vertex and face counts times the fewest bytes of an ASCII
// vertex ("0 0 0", 6 bytes with its line end) and face (2 bytes).
[[nodiscard]] DeclaredSize offDeclaredSize(std::string_view head, std::uint64_t fileSize);
// A zip archive: `directory` is its central directory; every entry's
// inflated size (a ZIP64 size too) must be at most `inflatedBound` bytes
// (else BeyondMemory), and be no zip bomb (ZipBomb).
[[nodiscard]] DeclaredSize zipDeclaredSize(std::string_view directory, std::uint64_t inflatedBound);
// Where the central directory of a zip archive of `fileSize` bytes lies,
// from `tail`, its last bytes (at most 65557: the end record and its
// comment): false when no end record is found, when it lies outside the
// file, or when it is ZIP64's.
bool zipDirectoryPlace(std::string_view tail, std::uint64_t fileSize, std::uint64_t& offset,
                       std::uint64_t& size);

// The checks that apply to the file at `path` (by its extension and its first
// bytes), with `memoryBytes` the importer's address-space bound (0: none): an
// archive entry may inflate to a quarter of it (the importer holds the
// inflated text, the tree it parses from it and the scene it builds).
// Reads at most the file's first and last 64 KB and a zip's central directory.
[[nodiscard]] DeclaredSize checkDeclaredSizes(const std::string& path, std::uint64_t memoryBytes);
