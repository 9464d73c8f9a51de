/*
 * Decides from a file's name which mesh formats can be loaded or saved, names the files a save
 * puts beside the model, and shapes names and messages for the screen and for saved files.
 * Questions about formats go through the lower-case extension to two lists of what Assimp reads
 * and writes, with small tables here overriding the choice of exporter. The functions that build
 * side-file names and the one that recognises them share the same patterns, so they must change
 * together. UTF-8 is walked twice: once towards Latin-1 for the screen, once towards valid UTF-8
 * for a file. Nothing is remembered between calls.
 */
#include "meshio/model_names.h"

#include <algorithm>
#include <cassert>
#include <cctype>

#include "meshio/assimp_format_list.h"

namespace {

// Where Assimp has several exporters for one extension, the one the save
// uses: binary STL and PLY keep every float bit (OBJ writes nine significant
// digits, which read back to the same float); glTF 2 rather than glTF 1;
// ASCII FBX, since Assimp 5.2's binary FBX does not load back.
constexpr std::pair<std::string_view, std::string_view> chosenExporters[] = {
    {"obj", "obj"},  {"stl", "stlb"},   {"ply", "plyb"},
    {"glb", "glb2"}, {"gltf", "gltf2"}, {"fbx", "fbxa"},
};

// Formats Assimp writes under an extension it reads, whose files it does
// not read back: its STEP exporter writes a schema its IFC importer refuses.
constexpr std::string_view notReadBack[] = {"stp"};

// The order the refusal lists the saved formats in; any others follow.
constexpr std::string_view commonFirst[] = {"glb", "obj",  "fbx", "dae", "stl",
                                            "ply", "gltf", "3mf", "x3d", "3ds"};

// The extension must come in lower case and without its dot, since it is compared exactly. "raw"
// is turned away before the list is searched, so it stays the modeller's own format whatever the
// list holds.
bool reads(std::string_view extension) {
  if (extension.empty() || extension == "raw") return false;
  const auto list = assimpReadExtensions();
  return std::find(list.begin(), list.end(), extension) != list.end();
}

bool hasExporter(std::string_view id) {
  const auto list = assimpExporters();
  return std::any_of(list.begin(), list.end(),
                     [&](const AssimpExporterName& e) { return e.id == id; });
}

// An extension that cannot be read back gets no exporter, even when Assimp writes it.
std::string_view exporterForExtension(std::string_view extension) {
  if (!reads(extension)) return "";
  if (std::find(std::begin(notReadBack), std::end(notReadBack), extension) !=
      std::end(notReadBack)) {
    return "";
  }
  for (const auto& [chosenExtension, id] : chosenExporters) {
    // A chosen exporter that is absent ends the search: without "fbxa", ".fbx" is not saved at
    // all, even if the list has another exporter for that extension.
    if (chosenExtension == extension) return hasExporter(id) ? id : "";
  }
  for (const AssimpExporterName& exporter : assimpExporters()) {
    if (exporter.extension == extension) return exporter.id;
  }
  return "";
}

// `path` without the extension of its last part.
std::string_view withoutExtension(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t dot = path.rfind('.');
  // A dot before the last slash belongs to a folder, so "v1.2/model" comes back whole while
  // "v1.2/model.obj" gives "v1.2/model".
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) {
    return path;
  }
  return path.substr(0, dot);
}

}  // namespace

std::string lastPathPart(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// The slash stays with the folder, so folderOf(path) + lastPathPart(path) is the path again.
std::string folderOf(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return "";
  return std::string(path.substr(0, slash + 1));
}

std::string fileExtension(std::string_view path) {
  const std::string last = lastPathPart(path);
  const std::size_t dot = last.rfind('.');
  if (dot == std::string::npos) return "";
  std::string extension = last.substr(dot + 1);
  // The cast matters: std::tolower is undefined for a negative char, which a byte above 0x7F can
  // be.
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension;
}

std::string nameEnd(std::string_view name, std::size_t width) {
  // At width 3 no character of the name would be left, and below that width - 3 would wrap round.
  // With width 10, "longname.obj" becomes "...ame.obj".
  assert(width > 3 && "room for the dots and a character");
  if (name.size() <= width) return std::string(name);
  return std::string("...").append(name.substr(name.size() - (width - 3)));
}

std::string shownName(std::string_view name) {
  std::string shown;
  shown.reserve(name.size());
  const auto byte = [&name](std::size_t i) { return static_cast<unsigned char>(name[i]); };
  for (std::size_t i = 0; i < name.size();) {
    const unsigned char lead = byte(i);
    // The length of a sequence led by `lead` and the least and greatest
    // second byte (which rule out overlong forms, surrogates and values
    // beyond U+10FFFF).
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    }
    // The length is tested before the second byte is read, so a sequence cut off by the end of the
    // name is invalid and nothing past the end is touched.
    bool valid =
        length > 0 && i + length <= name.size() && byte(i + 1) >= low && byte(i + 1) <= high;
    for (std::size_t k = 2; valid && k < length; ++k) valid = (byte(i + k) & 0xC0) == 0x80;
    if (!valid) {
      // Only this one byte is passed over; the next is tried as a start of its own, so a valid
      // character after a stray byte is still recognised.
      shown.push_back(name[i]);
      ++i;
      continue;
    }
    // Only two-byte forms reach U+00A0 to U+00FF, so longer ones get 0x100, which shows as "?".
    // For the bytes C3 AF, (0x03 << 6) | 0x2F = 0xEF, the Latin-1 byte of "ï".
    const unsigned codePoint = length == 2 ? ((lead & 0x1FU) << 6) | (byte(i + 1) & 0x3FU) : 0x100U;
    shown.push_back(codePoint >= 0xA0 && codePoint <= 0xFF ? static_cast<char>(codePoint) : '?');
    i += length;
  }
  return shown;
}

// Controls become blanks before the end is trimmed, so a final line break goes too: "Bad file."
// followed by a newline gives "Bad file".
std::string oneLineMessage(std::string text) {
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = ' ';
  }
  while (!text.empty() && (text.back() == ' ' || text.back() == '.')) text.pop_back();
  return text;
}

std::string promptRowMessage(std::string text) {
  text = oneLineMessage(std::move(text));
  // The length test is needed because resize would pad a shorter text with NULs. The cut comes
  // after the trimming, so a cut message can end in a blank.
  if (text.size() > maxMessageLength) text.resize(maxMessageLength);
  return text;
}

bool assimpReadsName(std::string_view path) { return reads(fileExtension(path)); }

// This is wider than assimpExporterFor: an extension that is only read, or only written, counts
// here too, and a save to it must then be refused.
bool isMeshFormatName(std::string_view path) {
  const std::string extension = fileExtension(path);
  if (reads(extension)) return true;
  if (extension.empty() || extension == "raw") return false;
  const auto list = assimpExporters();
  return std::any_of(list.begin(), list.end(),
                     [&](const AssimpExporterName& e) { return e.extension == extension; });
}

std::string_view assimpExporterFor(std::string_view path) {
  return exporterForExtension(fileExtension(path));
}

std::vector<std::string> savedModelExtensions() {
  std::vector<std::string> saved;
  for (const std::string_view extension : commonFirst) {
    if (!exporterForExtension(extension).empty()) saved.emplace_back(extension);
  }
  for (const AssimpExporterName& exporter : assimpExporters()) {
    const std::string extension(exporter.extension);
    // The search of the list so far keeps an extension from appearing twice, whether it came from
    // the common ones or has several exporters.
    if (!exporterForExtension(extension).empty() &&
        std::find(saved.begin(), saved.end(), extension) == saved.end()) {
      saved.push_back(extension);
    }
  }
  return saved;
}

std::vector<std::string> sideFileNames(std::string_view path, std::string_view exporter) {
  const std::string stem(withoutExtension(path));
  if (exporter == "obj") return {stem + ".mtl"};
  if (exporter == "gltf2") return {stem + ".bin"};
  return {};
}

std::string embeddedImageName(std::string_view path, std::size_t index,
                              std::string_view formatHint) {
  std::string extension;
  for (const char c : formatHint) {
    extension += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  // The hint becomes part of a file name, so one that is long or holds a slash or other sign is
  // replaced. For "m.obj", index 2 and "PNG" give "m_texture2.png", while index 0 and "rgba8888"
  // give "m_texture0.bin".
  const bool plain = !extension.empty() && extension.size() <= 4 &&
                     extension.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789") ==
                         std::string::npos;
  return std::string(withoutExtension(path)) + "_texture" + std::to_string(index) + "." +
         (plain ? extension : "bin");
}

namespace {

// True when `rest` (what follows the stem) is "_textureN.EXT" as
// embeddedImageName makes it.
bool isEmbeddedImageRest(std::string_view rest) {
  constexpr std::string_view prefix = "_texture";
  if (!rest.starts_with(prefix)) return false;
  rest.remove_prefix(prefix.size());
  const std::size_t dot = rest.find('.');
  // There must be one to nine characters before the first dot, checked below to be digits. In
  // "_texture12.png" the dot is at 2 once the prefix is gone.
  if (dot == 0 || dot == std::string_view::npos || dot > 9) return false;
  const std::string_view digits = rest.substr(0, dot);
  const std::string_view extension = rest.substr(dot + 1);
  return digits.find_first_not_of("0123456789") == std::string_view::npos && !extension.empty() &&
         extension.size() <= 4 &&
         extension.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789") ==
             std::string_view::npos;
}

}  // namespace

// Both names must spell the folder alike, as they are compared as text. Sharing the stem is not
// enough: beside "model.obj", "model2.mtl" leaves "2.mtl" and is refused.
bool isSideFileOf(std::string_view path, std::string_view exporter, std::string_view name) {
  const std::string_view stem = withoutExtension(path);
  if (!name.starts_with(stem)) return false;
  std::string_view rest = name.substr(stem.size());
  if (exporter != "gltf2" && exporter != "glb2" && isEmbeddedImageRest(rest)) return true;
  if (exporter == "obj") return rest == ".mtl";
  if (exporter != "gltf2" || !rest.ends_with(".bin")) return false;
  // What is left between stem and ".bin" may be nothing, "_buffer", "_N" or both in that order.
  // "m_buffer_3.bin" goes from "_buffer_3" to "_3" and is accepted; "m_.bin" leaves a lone "_" and
  // is not.
  rest.remove_suffix(4);
  if (rest.starts_with("_buffer")) rest.remove_prefix(7);
  if (rest.empty()) return true;
  return rest.size() > 1 && rest.front() == '_' &&
         rest.substr(1).find_first_not_of("0123456789") == std::string_view::npos;
}

std::string cannotSaveAsMessage(std::string_view path, std::span<const std::string> usable) {
  std::string message = "Cannot save as ." + fileExtension(path) + ": use ";
  const std::string more = "...";
  for (std::size_t k = 0; k < usable.size(); ++k) {
    const std::string item = "." + usable[k] + (k + 1 < usable.size() ? ", " : "");
    // Room is kept for "..." unless this is the last item.
    const std::size_t room = k + 1 < usable.size() ? more.size() : 0;
    // For ".zae" the opening takes 25 characters and five items such as ".glb, " bring it to 55. A
    // sixth with more to follow would need 55 + 6 + 3 = 64, over 60, so "..." ends the message at
    // 58.
    if (message.size() + item.size() + room > maxMessageLength) {
      message += more;
      break;
    }
    message += item;
  }
  // Only a name of a mesh format is refused, but its extension may be long.
  if (message.size() > maxMessageLength) message.resize(maxMessageLength);
  return message;
}

std::string secondsText(std::chrono::milliseconds time) {
  const long long ms = time.count();
  // From 10 s on, times are rounded to the nearest second, halves upwards: 12500 ms gives "13".
  if (ms % 1000 == 0 || ms >= 10'000) return std::to_string((ms + 500) / 1000);
  // Rounded to the nearest tenth, so 450 ms gives "0.5" and 9960 ms gives "10.0".
  const long long tenths = (ms + 50) / 100;
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

NameRules nameRulesFor(std::string_view exporter) {
  static constexpr std::string_view byteFormats[] = {"obj", "objnomtl", "stl", "stlb",
                                                     "ply", "plyb",     "3ds", "x"};
  static constexpr std::string_view unquotedFormats[] = {"obj",  "objnomtl", "stl", "stlb",
                                                         "ply",  "plyb",     "3ds", "gltf2",
                                                         "glb2", "gltf",     "glb", "assbin"};
  const auto named = [&](std::span<const std::string_view> formats) {
    return std::find(formats.begin(), formats.end(), exporter) != formats.end();
  };
  // The tables hold the exceptions, so an exporter in neither gets both rules, the strictest
  // treatment. "x" is only in the first: its names are bytes, and quotes are still replaced.
  return {!named(byteFormats), !named(unquotedFormats)};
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
  // The least value for the length rules out overlong forms: E0 80 AF would decode to U+002F,
  // below 0x800.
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

// Different names can come out equal, since replaced characters all become "_" and long names are
// cut.
std::string safeSceneName(std::string_view name, NameRules rules, std::size_t maxBytes) {
  std::string safe;
  for (std::size_t at = 0; at < name.size();) {
    char32_t codePoint = static_cast<unsigned char>(name[at]);
    // Bytes read and bytes written are counted apart because they can differ: a Latin-1 byte in a
    // UTF-8 format is one read and two written.
    std::size_t length = 1;
    char form[4] = {name[at]};
    std::size_t formLength = 1;
    if (rules.utf8 && codePoint >= 0x80) {
      length = utf8Sequence(name.substr(at), codePoint);
      if (length == 0) {
        length = 1;
        codePoint = static_cast<unsigned char>(name[at]);  // Latin-1
      }
      formLength = utf8Form(codePoint, form);
    }
    // Controls, quotes where names are quoted, and in UTF-8 the C1 controls
    // and the line and paragraph separators.
    const bool unsafe = codePoint < 0x20 || codePoint == 0x7F ||
                        (rules.quoted && (codePoint == '"' || codePoint == '\'')) ||
                        (rules.utf8 && ((codePoint >= 0x80 && codePoint < 0xA0) ||
                                        codePoint == 0x2028 || codePoint == 0x2029));
    if (unsafe) {
      // The whole character gives way to a single "_", so the three bytes of U+2028 shrink to one,
      // while the loop still steps over all three.
      form[0] = '_';
      formLength = 1;
    }
    // The loop stops at the first character that does not fit instead of trying shorter ones after
    // it. With 3 bytes allowed, "abæ" in UTF-8 gives "ab", since 2 + 2 is over 3.
    if (safe.size() + formLength > maxBytes) break;
    safe.append(form, formLength);
    at += length;
  }
  return safe;
}
