// Names and messages of the model-file commands: extensions of the last part
// of a path in lower case, names cut to the room for them, prompt-row
// messages cut to 60 characters, and names made safe for the files a save
// writes.
#include "meshio/model_names.h"

#include <gtest/gtest.h>

#include "support/test_names.h"

namespace {

TEST(FileExtension, LastPartAfterItsLastDotInLowerCase) {
  EXPECT_EQ(fileExtension("duck.FBX"), "fbx");
  EXPECT_EQ(fileExtension("models/car.body.Obj"), "obj");
  // The dot here belongs to the folder, so an extension is looked for only after the last slash.
  EXPECT_EQ(fileExtension("models.d/car"), "");
  EXPECT_EQ(fileExtension("plain"), "");
  EXPECT_EQ(fileExtension("trailing."), "");
  // A leading dot counts like any other, unlike in std::filesystem::path::extension(), which gives
  // nothing for ".hidden".
  EXPECT_EQ(fileExtension(".hidden"), "hidden");
  EXPECT_EQ(lastPathPart("a/b/wheel.dae"), "wheel.dae");
  EXPECT_EQ(lastPathPart("wheel.dae"), "wheel.dae");
  EXPECT_EQ(lastPathPart("folder/"), "");
  // The folder keeps its slash, so folderOf(p) followed by lastPathPart(p) gives p back, also for
  // "/wheel.dae" and for "folder/", whose last part is empty.
  EXPECT_EQ(folderOf("a/b/wheel.dae"), "a/b/");
  EXPECT_EQ(folderOf("/wheel.dae"), "/");
  EXPECT_EQ(folderOf("wheel.dae"), "");
  EXPECT_EQ(folderOf("folder/"), "folder/");
}

TEST(NameEnd, WholeWhenItFitsElseDotsAndTheEnd) {
  EXPECT_EQ(nameEnd("tri.raw", 17), "tri.raw");
  EXPECT_EQ(nameEnd("seventeen_chars.x", 17), "seventeen_chars.x");
  // The room of 17 includes the dots: 18 characters do not fit, so three dots and the last 14
  // characters remain. The end is kept because it holds the extension.
  EXPECT_EQ(nameEnd("eighteen_chars.xyz", 17), "...teen_chars.xyz");
  EXPECT_EQ(nameEnd("/usr/share/models/2CylinderEngine.glb", 17), "...nderEngine.glb");
  EXPECT_EQ(nameEnd("", 4), "");
}

TEST(ShownName, Utf8BecomesTheScreensLatin1GlyphsAndOtherBytesStay) {
  // The views take their length from the literal's terminator, so a case with a NUL inside would
  // be cut short there.
  struct Case {
    std::string_view name;
    std::string_view shown;
  };
  const Case cases[] = {
      {"plain.raw", "plain.raw"},
      {"na\xc3\xafve.raw", "na\xefve.raw"},  // U+00EF, one cell
      {"\xc2\xa0\xc3\xbf", "\xa0\xff"},      // the ends of Latin-1's upper half
      {"\xc2\x80.raw", "?.raw"},             // a C1 control: no glyph
      {"\xe2\x82\xac \xc3\x9f", "? \xdf"},   // the euro sign, then sharp s
      {"\xf0\x9f\x99\x82x", "?x"},           // four bytes, one cell
      {"na\xefve.raw", "na\xefve.raw"},      // a Latin-1 name stays
      {"\xc0\xaf\xe0\x80\xaf\xed\xa0\x80",
       "\xc0\xaf\xe0\x80\xaf\xed\xa0\x80"},      // overlong, surrogate
      {"cut\xc3", "cut\xc3"},                    // a sequence cut short
      {"\xf4\x90\x80\x80", "\xf4\x90\x80\x80"},  // beyond U+10FFFF
  };
  for (const Case& c : cases) EXPECT_EQ(shownName(c.name), c.shown) << c.name;
}

TEST(PromptRowMessage, ControlsBlankedEndTrimmedCutToTheRow) {
  // The inner line break becomes one space, while at the end the full stop goes together with the
  // "\r\n".
  EXPECT_EQ(promptRowMessage("Cannot read a.obj: Unexpected\nend.\r\n"),
            "Cannot read a.obj: Unexpected end");
  const std::string longText(100, 'x');
  // The start is kept and no dots mark the cut, unlike in nameEnd.
  EXPECT_EQ(promptRowMessage(longText), std::string(maxMessageLength, 'x'));
  EXPECT_EQ(maxMessageLength, 60U);  // left of column 61, which no redraw clears
  EXPECT_EQ(promptRowMessage(""), "");
}

// The first flag is utf8, the second quoted. Without utf8, bytes above 0x7f pass unchanged; with
// it, bytes that form no valid sequence are converted from Latin-1.
constexpr NameRules bytes{false, false};     // OBJ
constexpr NameRules utf8{true, false};       // glTF
constexpr NameRules quotedUtf8{true, true};  // COLLADA

struct SceneNameCase {
  const char* label;
  // A std::string rather than a const char*, so that the case with a NUL inside keeps its full
  // length of 3.
  std::string name;
  NameRules rules;
  // Counts the bytes of the result, not of the input: "ab\346" has 3 bytes, but \346 takes two in
  // UTF-8, so the whole would need 4 and the last character is dropped rather than split.
  std::size_t maxBytes;
  std::string safe;
};

// High bytes are written in octal because an octal escape ends after three digits, whereas a hex
// escape would swallow a following letter such as the b in "\205b". Each unwanted character
// becomes one underscore, so "\r\n" gives two. A malformed sequence is converted byte by byte: in
// \355\240\200 the first two bytes become two-byte characters, and \200, a C1 control in Latin-1,
// becomes an underscore.
const SceneNameCase sceneNameCases[] = {
    {"plain name kept", "stone wall #2", utf8, 1023, "stone wall #2"},
    {"line breaks and controls", "a\nmtllib x\r\nb\tc\x7f", bytes, 1023, "a_mtllib x__b_c_"},
    {"NUL inside", std::string("a\0b", 3), utf8, 1023, "a_b"},
    {"Latin-1 kept as bytes", "Terraind\346k", bytes, 1023, "Terraind\346k"},
    {"Latin-1 to UTF-8", "Terraind\346k", utf8, 1023, "Terraind\303\246k"},
    {"UTF-8 kept", "\303\246\342\202\254\360\237\231\202", utf8, 1023,
     "\303\246\342\202\254\360\237\231\202"},
    {"overlong form read as Latin-1", "\300\257", utf8, 1023, "\303\200\302\257"},
    {"surrogate read as Latin-1", "\355\240\200", utf8, 1023, "\303\255\302\240_"},
    {"cut sequence read as Latin-1", "x\342\202", utf8, 1023, "x\303\242_"},
    {"C1 controls and separators", "a\302\205b\342\200\250c\342\200\251d\205", utf8, 1023,
     "a_b_c_d_"},
    {"cut before a character that does not fit", "ab\346", utf8, 3, "ab"},
    {"cut in bytes", "abcdef", bytes, 4, "abcd"},
    {"quotes kept where escaped", "say \"hi\" 'x'", utf8, 1023, "say \"hi\" 'x'"},
    {"quotes replaced where names are quoted", "say \"hi\" 'x'", quotedUtf8, 1023, "say _hi_ _x_"},
};

class SafeSceneName : public testing::TestWithParam<SceneNameCase> {};

TEST_P(SafeSceneName, ChangesNothingButWhatCouldBreakTheFile) {
  const SceneNameCase& c = GetParam();
  EXPECT_EQ(safeSceneName(c.name, c.rules, c.maxBytes), c.safe);
}

INSTANTIATE_TEST_SUITE_P(Cases, SafeSceneName, testing::ValuesIn(sceneNameCases), LabelName());

TEST(NameRulesFor, EncodingAndQuotesOfEachFormat) {
  struct Expected {
    // An Assimp exporter id, not a file extension: "glb2" writes .glb and "stlb" writes binary
    // .stl.
    const char* exporter;
    bool utf8;
    bool quoted;
  };
  // The "x" row shows that the flags are independent: quotes are replaced there although names
  // stay plain bytes.
  for (const Expected e :
       {Expected{"obj", false, false}, Expected{"stlb", false, false},
        Expected{"plyb", false, false}, Expected{"3ds", false, false}, Expected{"x", false, true},
        Expected{"glb2", true, false}, Expected{"gltf2", true, false},
        Expected{"assbin", true, false}, Expected{"collada", true, true},
        Expected{"fbxa", true, true}, Expected{"3mf", true, true}, Expected{"x3d", true, true}}) {
    EXPECT_EQ(nameRulesFor(e.exporter).utf8, e.utf8) << e.exporter;
    EXPECT_EQ(nameRulesFor(e.exporter).quoted, e.quoted) << e.exporter;
  }
}

// Folder, stem and ending must all fit the target. For glTF the stem may be followed by "_buffer",
// by "_buffer_" and digits, or by "_" and digits; a shared prefix as in "outer.bin", or a suffix
// without digits or with a letter after them, is not enough.
TEST(IsSideFileOf, TheFilesEachFormatWritesBesideItsTarget) {
  const struct {
    const char* path;
    const char* exporter;
    const char* name;
    bool side;
  } cases[] = {
      {"out.obj", "obj", "out.mtl", true},
      {"dir.v2/out.obj", "obj", "dir.v2/out.mtl", true},
      {"out.obj", "obj", "out.bin", false},
      {"out.obj", "obj", "unrelated.txt", false},
      {"out.obj", "obj", "other/out.mtl", false},
      {"out.gltf", "gltf2", "out.bin", true},
      {"out.gltf", "gltf2", "out_buffer.bin", true},
      {"out.gltf", "gltf2", "out_buffer_12.bin", true},
      {"out.gltf", "gltf2", "out_0.bin", true},
      {"out.gltf", "gltf2", "out_buffer_.bin", false},
      {"out.gltf", "gltf2", "out_buffer_1x.bin", false},
      {"out.gltf", "gltf2", "out.mtl", false},
      {"out.gltf", "gltf2", "outer.bin", false},
      {"out.glb", "glb2", "out.bin", false},
      {"out.dae", "collada", "out.mtl", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(isSideFileOf(c.path, c.exporter, c.name), c.side) << c.path << " " << c.name;
  }
  // The list keeps the target's folder. For glTF it holds only the plain "out.bin", fewer names
  // than isSideFileOf accepts.
  EXPECT_EQ(sideFileNames("dir.v2/out.obj", "obj"), std::vector<std::string>{"dir.v2/out.mtl"});
  EXPECT_EQ(sideFileNames("out.gltf", "gltf2"), std::vector<std::string>{"out.bin"});
  // A GLB holds its buffer inside itself, so nothing is expected beside it.
  EXPECT_TRUE(sideFileNames("out.glb", "glb2").empty());
}

TEST(SecondsText, WholeSecondsOrTenths) {
  EXPECT_EQ(secondsText(std::chrono::milliseconds(30'000)), "30");
  EXPECT_EQ(secondsText(std::chrono::milliseconds(80'000)), "80");
  EXPECT_EQ(secondsText(std::chrono::milliseconds(1'500)), "1.5");
  EXPECT_EQ(secondsText(std::chrono::milliseconds(400)), "0.4");
  // The fraction is dropped here, while 1'500 ms and 400 ms keep their tenth; whole seconds get no
  // ".0".
  EXPECT_EQ(secondsText(std::chrono::milliseconds(12'345)), "12");
}

}  // namespace
