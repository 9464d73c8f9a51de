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

NameEncoding nameEncodingFor(std::string_view exporter) {
  static constexpr std::string_view byteFormats[] = {"obj", "objnomtl", "stl", "stlb",
                                                     "ply", "plyb",     "3ds", "x"};
  for (const std::string_view format : byteFormats) {
    if (exporter == format) return NameEncoding::Bytes;
  }
  return NameEncoding::Utf8;
}

namespace {

// The length of the valid UTF-8 sequence at the start of `text` and its code
// point, or 0 when the first byte starts none (a stray continuation byte, an
// overlong form, a surrogate, a code point beyond U+10FFFF, a cut sequence).
std::size_t utf8Sequence(std::string_view text, char32_t& codePoint) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  char32_t least = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    codePoint = lead & 0x1FU;
    least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    codePoint = lead & 0x0FU;
    least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    codePoint = lead & 0x07U;
    least = 0x10000;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(k) & 0xC0U) != 0x80U) return 0;
    codePoint = (codePoint << 6) | (byte(k) & 0x3FU);
  }
  if (codePoint < least || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
    return 0;
  }
  return length;
}

// Writes the UTF-8 form of `codePoint` (at most U+10FFFF) into `out`; its length.
std::size_t utf8Form(char32_t codePoint, char (&out)[4]) {
  if (codePoint < 0x80) {
    out[0] = static_cast<char>(codePoint);
    return 1;
  }
  if (codePoint < 0x800) {
    out[0] = static_cast<char>(0xC0U | (codePoint >> 6));
    out[1] = static_cast<char>(0x80U | (codePoint & 0x3FU));
    return 2;
  }
  if (codePoint < 0x10000) {
    out[0] = static_cast<char>(0xE0U | (codePoint >> 12));
    out[1] = static_cast<char>(0x80U | ((codePoint >> 6) & 0x3FU));
    out[2] = static_cast<char>(0x80U | (codePoint & 0x3FU));
    return 3;
  }
  out[0] = static_cast<char>(0xF0U | (codePoint >> 18));
  out[1] = static_cast<char>(0x80U | ((codePoint >> 12) & 0x3FU));
  out[2] = static_cast<char>(0x80U | ((codePoint >> 6) & 0x3FU));
  out[3] = static_cast<char>(0x80U | (codePoint & 0x3FU));
  return 4;
}

}  // namespace

std::string safeSceneName(std::string_view name, NameEncoding encoding, std::size_t maxBytes) {
  std::string safe;
  for (std::size_t at = 0; at < name.size();) {
    char32_t codePoint = static_cast<unsigned char>(name[at]);
    std::size_t length = 1;
    char form[4] = {name[at]};
    std::size_t formLength = 1;
    if (encoding == NameEncoding::Utf8 && codePoint >= 0x80) {
      length = utf8Sequence(name.substr(at), codePoint);
      if (length == 0) {
        length = 1;
        codePoint = static_cast<unsigned char>(name[at]);  // Latin-1
      }
      formLength = utf8Form(codePoint, form);
    }
    // Controls, and in UTF-8 the C1 controls and the line and paragraph separators.
    const bool unsafe =
        codePoint < 0x20 || codePoint == 0x7F ||
        (encoding == NameEncoding::Utf8 &&
         ((codePoint >= 0x80 && codePoint < 0xA0) || codePoint == 0x2028 || codePoint == 0x2029));
    if (unsafe) {
      form[0] = '_';
      formLength = 1;
    }
    if (safe.size() + formLength > maxBytes) break;
    safe.append(form, formLength);
    at += length;
  }
  return safe;
}
