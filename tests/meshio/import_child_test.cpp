// The children's command line: what the parent builds reads back as the same
// options, for an import and an export; malformed command lines are refused.
#include "meshio/import_child.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Turns a list of arguments into the argc and argv a program's main would get and hands them to
// the parser, so both tests below go through the real entry point. "child" fills argv[0], the
// program name.
std::optional<ImportChildOptions> parsed(const std::vector<std::string>& arguments) {
  std::vector<const char*> argv = {"child"};
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  return parseImportChildArguments(static_cast<int>(argv.size()), argv.data());
}

TEST(ImportChildArguments, ReadBackAsBuilt) {
  for (const bool write : {false, true}) {
    // 12 << 30 is 3 x 2^32, so a memory bound cut to 32 bits would read back as 0. The path begins
    // with a dash and holds a space: it must come back whole, not as an option.
    const ImportChildOptions options{write, 20'000'000, 40'000'000, std::uint64_t{12} << 30,
                                     "-odd name.obj"};
    const auto back = parsed(importChildArguments(options));
    // Stops here on a refusal, since the lines below dereference the optional.
    ASSERT_TRUE(back.has_value()) << "write " << write;
    EXPECT_EQ(back->write, write);
    EXPECT_EQ(back->maxVertices, 20'000'000U);
    EXPECT_EQ(back->maxTriangles, 40'000'000U);
    EXPECT_EQ(back->memoryBytes, std::uint64_t{12} << 30);
    EXPECT_EQ(back->path, "-odd name.obj");
  }
}

TEST(ImportChildArguments, MalformedCommandLinesAreRefused) {
  // Among the rows: no path, no "--" before it, two paths, a number with a trailing letter, an
  // option left without its number, and "--write" after another option.
  const std::vector<std::vector<std::string>> refused = {
      {},
      {"model.obj"},
      {"--", "a.obj", "b.obj"},
      {"--max-vertices", "12x", "--", "a.obj"},
      {"--max-vertices", "-1", "--", "a.obj"},
      {"--colour", "1", "--", "a.obj"},
      {"--max-vertices", "--", "a.obj"},
      {"--max-vertices", "5", "a.obj"},
      {"--max-vertices", "5", "--write", "--", "a.obj"},
  };
  for (const auto& arguments : refused) {
    std::string line;
    for (const std::string& argument : arguments) line += argument + " ";
    EXPECT_FALSE(parsed(arguments).has_value()) << line;
  }
}

}  // namespace
