#include "meshio/model_names.h"

#include <cassert>
#include <cctype>

std::string lastPathPart(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string fileExtension(std::string_view path) {
  const std::string last = lastPathPart(path);
  const std::size_t dot = last.rfind('.');
  if (dot == std::string::npos) return "";
  std::string extension = last.substr(dot + 1);
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension;
}

std::string nameEnd(std::string_view name, std::size_t width) {
  assert(width > 3 && "room for the dots and a character");
  if (name.size() <= width) return std::string(name);
  return std::string("...").append(name.substr(name.size() - (width - 3)));
}

std::string promptRowMessage(std::string text) {
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = ' ';
  }
  while (!text.empty() && (text.back() == ' ' || text.back() == '.')) text.pop_back();
  if (text.size() > maxMessageLength) text.resize(maxMessageLength);
  return text;
}

std::string_view assimpExporterFor(std::string_view path) {
  // Binary STL and PLY keep every float bit; OBJ writes nine significant
  // digits, which read back to the same float.
  const std::string extension = fileExtension(path);
  if (extension == "obj") return "obj";
  if (extension == "stl") return "stlb";
  if (extension == "ply") return "plyb";
  if (extension == "glb") return "glb2";
  if (extension == "gltf") return "gltf2";
  return "";
}
