// Names and messages of the model-file commands: the extension of a file
// name, the part of a path shown in messages, names cut to the room the
// screen has for them, messages cut to the prompt row, and the names a save
// writes into a file made safe for it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The longest message for the prompt row: columns 1 to 60, inside the drawing
// area, so that the redraw that ends the next command clears all of it (column
// 61, under the separator line, is never cleared).
inline constexpr std::size_t maxMessageLength = 60;

// The extension of the last part of a path (after its last dot), in lower
// case; "" when that part has no dot.
std::string fileExtension(std::string_view path);

// The last part of a path (after its last slash).
std::string lastPathPart(std::string_view path);

// The end of `name` in at most `width` characters (width above 3): the name
// itself when it fits, else "..." and its last width - 3 characters, the part
// that tells files apart.
std::string nameEnd(std::string_view name, std::size_t width);

// `text` for the prompt row: control characters made blanks, blanks and
// full stops at its end dropped, cut to maxMessageLength characters.
std::string promptRowMessage(std::string text);

// Assimp's exporter for a save name: "obj", "stlb" (binary STL), "plyb"
// (binary PLY), "glb2", "gltf2" for names ending in obj, stl, ply, glb, gltf
// (any case); "" for every other name (a RAW save).
std::string_view assimpExporterFor(std::string_view path);

// How a file format stores names: as bytes in no stated encoding (OBJ and
// its MTL, PLY, STL, 3DS, X), or as UTF-8 (glTF and GLB, which are JSON, the
// XML formats, FBX, and every other format).
enum class NameEncoding { Bytes, Utf8 };

// The encoding of the names of Assimp's exporter `exporter` ("obj", "glb2", ...).
NameEncoding nameEncodingFor(std::string_view exporter);

// `name` as a save writes it (a material, mesh, node or texture name), so that
// no name can change the structure of the file: every control character (line
// breaks above all, tabs, NUL, DEL) becomes "_". For Utf8 the result is valid
// UTF-8: a byte that starts no valid sequence is read as Latin-1 (the
// encoding of older files, "Terraind\xe6k") and converted, and the C1 controls
// and the line and paragraph separators become "_" too. For Bytes every other
// byte is kept. The result is cut to at most `maxBytes` bytes, never inside a
// character.
std::string safeSceneName(std::string_view name, NameEncoding encoding, std::size_t maxBytes);
