// Names and messages of the model-file commands: the extension of a file
// name, the parts of a path (its folder, its last part), a time bound's seconds, names
// cut to the room the screen has for them, messages cut to the prompt row,
// which names are mesh files: the formats Assimp reads, the ones the save
// writes (and with which of Assimp's exporters), the side files each of
// those makes, and the message that refuses a format the save cannot write;
// and the names a save writes into a file made safe for it.
#pragma once

#include <chrono>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The longest message for the prompt row: columns 1 to 60, inside the drawing
// area, so that the redraw that ends the next command clears all of it (column
// 61, under the separator line, is never cleared).
inline constexpr std::size_t maxMessageLength = 60;

// The extension of the last part of a path (after its last dot), in lower
// case; "" when that part has no dot.
std::string fileExtension(std::string_view path);

// The last part of a path (after its last slash).
std::string lastPathPart(std::string_view path);
// The folder part of a path, with its final slash ("" for a bare name).
std::string folderOf(std::string_view path);

// A time bound as a message gives it: whole seconds ("30"), or tenths below
// 10 s that are not whole ("0.4").
std::string secondsText(std::chrono::milliseconds time);

// The end of `name` in at most `width` characters (width above 3): the name
// itself when it fits, else "..." and its last width - 3 characters, the part
// that tells files apart.
std::string nameEnd(std::string_view name, std::size_t width);

// `name` as the screen's cells show it (their glyphs are Latin-1's): each
// UTF-8 character U+00A0..U+00FF becomes its one Latin-1 byte, any other
// UTF-8 character above U+007F a "?", so "naïve €.raw" shows as "naïve ?.raw"
// and not as the bytes of its UTF-8 form; a byte that starts no valid UTF-8
// sequence (a Latin-1 name) stays as it is.
std::string shownName(std::string_view name);

// `text` as one line of a message: control characters made blanks, blanks
// and full stops at its end dropped.
std::string oneLineMessage(std::string text);

// oneLineMessage(text) for the prompt row: cut to maxMessageLength characters.
std::string promptRowMessage(std::string text);

// True when Assimp's importers take the name's extension (any case); never
// for ".raw" (the modeller's own format), no extension or an unknown one.
bool assimpReadsName(std::string_view path);

// True when the name's extension is a mesh format: one Assimp reads or
// writes, other than ".raw". A save to such a name is either written in that
// format or refused, never written as RAW text.
bool isMeshFormatName(std::string_view path);

// Assimp's exporter for a save name: the formats Assimp both writes and
// reads back (so that every saved file loads again), one exporter an
// extension: "obj" (with its .mtl), "stlb" (binary STL), "plyb" (binary
// PLY), "glb2", "gltf2" (with its .bin), "fbxa" (ASCII FBX: the binary
// exporter of Assimp 5.2 writes files its own importer refuses), "collada"
// (.dae), "3ds", "3mf", "x3d", "x", "assbin"; "" for every other name.
std::string_view assimpExporterFor(std::string_view path);

// The extensions assimpExporterFor gives an exporter for, the common ones first.
std::vector<std::string> savedModelExtensions();

// The other files the exporter `exporter` writes beside `path` as it names
// them first: OBJ's material library (the name with .mtl for its extension)
// and glTF's buffer (.bin); none for the other formats.
std::vector<std::string> sideFileNames(std::string_view path, std::string_view exporter);

// The file beside `path` that a save to a format other than glTF writes the
// model's embedded image `index` to: STEM_textureN.EXT, EXT the image's
// format hint in lower case when it is 1 to 4 letters and digits, else "bin".
std::string embeddedImageName(std::string_view path, std::size_t index,
                              std::string_view formatHint);

// True when `name` is one of the other files the exporter `exporter` writes
// beside `path`: OBJ's material library (the path with .mtl for its
// extension) and glTF's buffer (.bin for the extension; when a mesh or a
// node already has the name STEM, glTF's exporter makes it unique as
// STEM_N.bin, STEM_buffer.bin or STEM_buffer_N.bin), and for every format
// but glTF and GLB the model's embedded images (embeddedImageName).
bool isSideFileOf(std::string_view path, std::string_view exporter, std::string_view name);

// The prompt-row message that refuses a save to `path` (a mesh format the
// save does not write): "Cannot save as .zae: use .glb, .obj, ..." with as
// many of `usable` (extensions without the dot) as fit.
std::string cannotSaveAsMessage(std::string_view path, std::span<const std::string> usable);

// How a file format stores names: `utf8` when as UTF-8 (glTF and GLB, which
// are JSON, the XML formats, FBX, and every format not named below), else as
// bytes in no stated encoding (OBJ and its MTL, PLY, STL, 3DS, X); `quoted`
// when its files put names between quotes that Assimp's exporter does not
// escape (COLLADA, 3MF, X3D, FBX, X: a quote there cuts a name short or
// breaks the file; JSON and the binary formats escape or count).
struct NameRules {
  bool utf8 = true;
  bool quoted = true;
};

// The rules of Assimp's exporter `exporter` ("obj", "glb2", ...).
NameRules nameRulesFor(std::string_view exporter);

// `name` as a save writes it (a material, mesh, node or texture name), so that
// no name can change the structure of the file: every control character (line
// breaks above all, tabs, NUL, DEL) becomes "_", and so do both quote
// characters in a `quoted` format. With `utf8` the result is valid UTF-8: a
// byte that starts no valid sequence is read as Latin-1 (the encoding of
// older files, "Terraind\xe6k") and converted, and the C1 controls and the
// line and paragraph separators become "_" too; without it every other byte
// is kept. The result is cut to at most `maxBytes` bytes, never inside a
// character.
std::string safeSceneName(std::string_view name, NameRules rules, std::size_t maxBytes);
