// Names for the cases of parameterized test suites: a case's readable label
// becomes a test name that ctest lists the same on every run and `ctest -R`
// can select (letters and digits, words joined by underscores).
#pragma once

#include <cctype>
#include <string>
#include <string_view>

// "Ctrl-Z ends the text" -> "Ctrl_Z_ends_the_text". Every run of characters
// other than letters and digits becomes one underscore between the words.
inline std::string testName(std::string_view label) {
  std::string name;
  bool gap = false;
  for (const char c : label) {
    if (std::isalnum(static_cast<unsigned char>(c)) != 0) {
      if (gap && !name.empty()) name += '_';
      name += c;
      gap = false;
    } else {
      gap = true;
    }
  }
  return name;
}

// A name generator for INSTANTIATE_TEST_SUITE_P over cases whose `label` says what they are.
struct LabelName {
  template <class ParamInfo>
  std::string operator()(const ParamInfo& info) const {
    return testName(info.param.label);
  }
};
