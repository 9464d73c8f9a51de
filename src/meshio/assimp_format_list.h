// The mesh formats of the Assimp library the build found, listed when the
// program is built (meshio/format_list/format_list_embed.cpp asks the
// library), so that the modeller knows which names are mesh files without
// linking Assimp: only its ffd-import and ffd-export children do.
#pragma once

#include <span>
#include <string_view>

// An exporter of Assimp: its id ("obj", "stlb", "glb2", ...) and the
// extension of the files it writes, in lower case without the dot.
struct AssimpExporterName {
  std::string_view id;
  std::string_view extension;
};

// The extensions Assimp's importers take, in lower case without the dot, in
// sorted order ("3ds", "blend", ..., "zgl"; some hold a dot: "mesh.xml").
std::span<const std::string_view> assimpReadExtensions();

// Assimp's exporters, in the library's order.
std::span<const AssimpExporterName> assimpExporters();
