// Names and messages of the model-file commands: the extension of a file
// name, the part of a path shown in messages, and messages cut to the prompt
// row.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The longest message for the prompt row, left of the menu panel (columns 1 to 61).
inline constexpr std::size_t maxMessageLength = 61;

// The extension of the last part of a path (after its last dot), in lower
// case; "" when that part has no dot.
std::string fileExtension(std::string_view path);

// The last part of a path (after its last slash).
std::string lastPathPart(std::string_view path);

// `text` for the prompt row: control characters made blanks, blanks and
// full stops at its end dropped, cut to maxMessageLength characters.
std::string promptRowMessage(std::string text);

// Assimp's exporter for a save name: "obj", "stlb" (binary STL), "plyb"
// (binary PLY), "glb2", "gltf2" for names ending in obj, stl, ply, glb, gltf
// (any case); "" for every other name (a RAW save).
std::string_view assimpExporterFor(std::string_view path);
