/*
 * Converts a control grid, its two scales and its mesh centre to line-based text and back without
 * losing a bit. Saving runs from latticeOfGrid to latticeFileText, and loading from
 * readLatticeText to placeLattice, with a LatticeRecord carrying the values between the steps. The
 * writers lengthen a number's text until numberValue, the parser the reader also uses, gives back
 * the same bits. The reader stops at the first bad line and reports it in the result's failure
 * text, so a caller must look at that before placing the lattice.
 */
#include "deform/lattice_file.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "text/number_text.h"

namespace {

// Only the writer uses this constant. readLatticeText tests the three words one by one, so a new
// version number has to be changed in both places.
constexpr std::string_view versionLine = "FFD lattice 1";

// The number text of a finite `value` from `digits` significant digits (C
// rounding of the exact value), trailing zeros dropped, laid out as
// formatFloat lays out its 7: positional while the last digit's power of ten
// e and the digit count d keep |e| and e + d within max(7, digits), else
// d.dddE+xx.
std::string numberTextWithDigits(double value, int digits) {
  const bool negative = std::signbit(value);
  const double magnitude = std::fabs(value);
  // Zero leaves early, and the sign comes from signbit because -0.0 < 0 is false. A non-negative
  // number gets a blank where the minus would stand.
  if (magnitude == 0.0) return negative ? "-0" : " 0";
  char expansion[64];
  [[maybe_unused]] const int length =
      std::snprintf(expansion, sizeof expansion, "%.*e", digits - 1, magnitude);
  assert(length > 0 && static_cast<std::size_t>(length) < sizeof expansion &&
         "17 digits and an exponent fit the buffer");
  // expansion: "d.ddd...e[+-]xx"
  std::string d(1, expansion[0]);
  const char* exponentText = std::strchr(expansion, 'e');
  // Starts behind the leading digit and the decimal point. With digits = 1 there is no point and
  // 'e' is at index 1, so the start is already past exponentText and the loop adds nothing.
  for (const char* c = expansion + 2; c < exponentText; ++c) d += *c;
  const int leadExponent = std::atoi(exponentText + 1);
  while (d.size() > 1 && d.back() == '0') d.pop_back();
  const int count = static_cast<int>(d.size());
  // For 12.5 the digits are "125" and leadExponent is 1, so e = 1 - 2 = -1. The sum e + count = 2
  // is then the number of digits before the point.
  const int e = leadExponent - (count - 1);  // power of ten of the last digit
  // The limit grows with the digits tried, so that long fractions stay positional: 1/3 at 16
  // digits has e = -16 and is written .3333333333333333, where a fixed limit of 7 would force the
  // exponent form.
  const int limit = std::max(7, digits);

  std::string text(1, negative ? '-' : ' ');
  if (std::abs(e) <= limit && e + count <= limit) {
    // No digit stands before the point, and no 0 is written there: 0.05 has d = "5", e = -2 and e
    // + count = -1, which gives one zero and the text ".05".
    if (e + count <= 0) {
      text.append(".").append(static_cast<std::size_t>(-(e + count)), '0').append(d);
    } else if (e >= 0) {
      // The last digit stands at or left of the units, so zeros fill up to the point: 1200 has d =
      // "12" and e = 2, giving "1200".
      text.append(d).append(static_cast<std::size_t>(e), '0');
    } else {
      const auto whole = static_cast<std::size_t>(e + count);
      text.append(d, 0, whole).append(".").append(d, whole);
    }
    return text;
  }
  // Exponent form, with at least two exponent digits: 1.5e10 has d = "15" and e = 9, beyond the
  // limit of 7, and becomes "1.5E+10".
  text += d[0];
  if (count > 1) text.append(".").append(d, 1);
  const int exponent = leadExponent;
  text += exponent < 0 ? "E-" : "E+";
  if (std::abs(exponent) < 10) text += '0';
  text += std::to_string(std::abs(exponent));
  return text;
}

// The value of a whole item: the number must take the item to its end and
// hold a digit. A "-" item of value 0 is negative zero.
bool readNumber(std::string_view item, double& value) {
  if (item.find_first_of("0123456789") == std::string_view::npos) return false;
  const NumberRead read = numberValue(item);
  if (read.end != item.size()) return false;
  value = read.value;
  if (value == 0.0 && item.front() == '-') value = -0.0;
  return true;
}

// Compares bits because == would take -0 and 0 for the same number, and the sign of a zero must
// survive the round trip.
bool sameFloatBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool sameDoubleBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The line of `keyword`, its labels and its numbers, as a RAW line spaces
// them: each number's print form (its text and a blank) after one more blank.
void appendLine(std::string& text, std::string_view keyword, std::string_view labels,
                const std::vector<std::string>& numbers) {
  text += keyword;
  if (!labels.empty()) text.append(" ").append(labels);
  for (const std::string& number : numbers) text.append(" ").append(number).append(" ");
  text += "\r\n";
}

std::vector<std::string> pointTexts(const Point3& p) {
  return {exactFloatText(p.x), exactFloatText(p.y), exactFloatText(p.z)};
}

// Runs of blanks and tabs count as one separator, so the extra blanks written by appendLine do no
// harm. The items are views into the line and hold only as long as the text behind them.
std::vector<std::string_view> splitItems(std::string_view line) {
  std::vector<std::string_view> items;
  std::size_t position = 0;
  while (position < line.size()) {
    while (position < line.size() && (line[position] == ' ' || line[position] == '\t')) ++position;
    const std::size_t start = position;
    while (position < line.size() && line[position] != ' ' && line[position] != '\t') ++position;
    if (position > start) items.push_back(line.substr(start, position - start));
  }
  return items;
}

// Reading state: which lines have been seen.
struct Seen {
  bool frame = false;
  bool fit = false;
  bool centre = false;
  bool grid = false;
  bool box = false;
  std::array<bool, 64> nodes{};
};

std::string lineFailure(std::size_t line, std::string_view reason) {
  return "line " + std::to_string(line) + ": " + std::string(reason);
}

// Reads the floats items[first..first+2] into `point`; "" or the reason.
std::string readPoint(const std::vector<std::string_view>& items, std::size_t first,
                      Point3& point) {
  // The three values are gathered here first, so `point` keeps its old value when one of them
  // fails. The caller must already have checked that items reaches first + 2.
  float values[3] = {};
  for (std::size_t k = 0; k < 3; ++k) {
    double value = 0.0;
    if (!readNumber(items[first + k], value)) return "not a number";
    const FloatConversion converted = toFloat(value);
    // A valid number can still be too large for a float, such as 1E39, and gets its own reason
    // instead of becoming an infinity in the grid.
    if (converted.overflow) return "number beyond the float range";
    values[k] = converted.value;
  }
  point = {values[0], values[1], values[2]};
  return "";
}

// signbit also catches -0, which a test for < 0 would let through. A scale of plain 0 is accepted.
bool isNegativeScale(const Point3& scale) {
  return std::signbit(scale.x) || std::signbit(scale.y) || std::signbit(scale.z);
}

}  // namespace

// Folds only the letters A to Z, so the result does not depend on the locale. The bare name
// ".ffdl" passes too.
bool isLatticeFileName(std::string_view name) {
  constexpr std::string_view extension = ".ffdl";
  if (name.size() < extension.size()) return false;
  const std::string_view tail = name.substr(name.size() - extension.size());
  return std::equal(tail.begin(), tail.end(), extension.begin(), [](char a, char b) {
    return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
  });
}

// Leaves frame and fit at the record's defaults, so a caller that wants the model frame sets both
// afterwards. The per-patch transform triples are not carried.
LatticeRecord latticeOfGrid(const ControlGrid& grid, Point3 meshCentre) {
  LatticeRecord lattice;
  lattice.centre = meshCentre;
  lattice.gridScale = grid.gridScale;
  lattice.boxScale = grid.frozenGridScale;
  lattice.nodes = grid.nodes;  // the same order: col fastest, then row, then patch
  return lattice;
}

// Copies the nodes directly and does not call buildGrid, which would rebuild them from gridScale
// and lose the edits. The patch transforms in `grid` keep their values, and the record's frame and
// fit are not applied here.
void placeLattice(const LatticeRecord& lattice, ControlGrid& grid, Point3& meshCentre) {
  meshCentre = lattice.centre;
  grid.gridScale = lattice.gridScale;
  grid.frozenGridScale = lattice.boxScale;
  grid.nodes = lattice.nodes;
}

std::string exactFloatText(float value) {
  assert(std::isfinite(value) && "a lattice holds finite numbers");
  if (value == 0.0F) return std::signbit(value) ? "-0" : " 0";
  auto readsBack = [value](const std::string& text) {
    const NumberRead read = numberValue(text);
    return read.end == text.size() && sameFloatBits(toFloat(read.value).value, value);
  };
  // The 7-digit text is tried first and is enough for many values. 16777216 needs more: 7 digits
  // give 16777220, a different float, while 8 digits give it exactly.
  std::string text = formatFloat(value);
  if (readsBack(text)) return text;
  // Nine significant digits always name one float; read through a double they
  // still lie far from the halfway points between floats.
  for (int digits = 8; digits <= 9; ++digits) {
    text = numberTextWithDigits(value, digits);
    if (readsBack(text)) break;
  }
  assert(readsBack(text) && "nine significant digits read back to the same float");
  return text;
}

std::string exactDoubleText(double value) {
  assert(std::isfinite(value) && "a lattice holds finite numbers");
  std::string text;
  // Counting up from one digit finds the shortest text that reads back: 0.5 stops at the first try
  // with " .5".
  for (int digits = 1; digits <= 17; ++digits) {
    text = numberTextWithDigits(value, digits);
    double back = 0.0;
    // The blank in front of a non-negative number is cut off because readLatticeText splits at
    // blanks and never hands one to readNumber.
    if (readNumber(std::string_view(text).substr(text.front() == ' ' ? 1 : 0), back) &&
        sameDoubleBits(back, value)) {
      return text;
    }
  }
  assert(false && "seventeen significant digits read back to the same double");
  return text;
}

// All numbers must be finite, as the exact text functions assert. The fit line is written for the
// model frame only, since readLatticeText refuses one in the fitted frame.
std::string latticeFileText(const LatticeRecord& lattice) {
  std::string text;
  text.append(versionLine).append("\r\n");
  text.append(lattice.frame == LatticeFrame::Model ? "frame model\r\n" : "frame fitted\r\n");
  if (lattice.frame == LatticeFrame::Model) {
    appendLine(text, "fit", "",
               {exactDoubleText(lattice.fit.centreX), exactDoubleText(lattice.fit.centreY),
                exactDoubleText(lattice.fit.centreZ), exactDoubleText(lattice.fit.scale)});
  }
  appendLine(text, "centre", "", pointTexts(lattice.centre));
  appendLine(text, "grid", "", pointTexts(lattice.gridScale));
  appendLine(text, "box", "", pointTexts(lattice.boxScale));
  for (int patch = 0; patch < 4; ++patch) {
    for (int row = 0; row < 4; ++row) {
      for (int col = 0; col < 4; ++col) {
        const std::string labels =
            std::to_string(col) + " " + std::to_string(row) + " " + std::to_string(patch);
        appendLine(text, "node", labels,
                   pointTexts(lattice.nodes[static_cast<std::size_t>(col + 4 * row + 16 * patch)]));
      }
    }
  }
  return text;
}

// After the version line the lines may come in any order, each kind once and each node once. On
// failure the returned lattice may be partly filled with the lines read so far.
LatticeRead readLatticeText(std::string_view text) {
  LatticeRead result;
  LatticeRecord& lattice = result.lattice;
  if (text.size() > maxLatticeFileBytes) {
    result.failure = "longer than a lattice file";
    return result;
  }
  Seen seen;
  std::size_t lineNumber = 0;
  bool versionSeen = false;
  std::size_t position = 0;
  while (position < text.size()) {
    std::size_t end = text.find('\n', position);
    // A last line without a newline ends at the end of the text. Position then becomes size + 1,
    // which ends the loop.
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(position, end - position);
    position = end + 1;
    ++lineNumber;
    // Takes off one carriage return, so both CRLF and LF line ends are read. One left anywhere
    // else in the line is refused below.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.find('\0') != std::string_view::npos || line.find('\r') != std::string_view::npos) {
      result.failure = lineFailure(lineNumber, "not text");
      return result;
    }
    const std::vector<std::string_view> items = splitItems(line);
    if (!versionSeen) {
      // The first line is the version line, nothing before it.
      if (items.size() != 3 || items[0] != "FFD" || items[1] != "lattice") {
        result.failure = "not a lattice file";
        return result;
      }
      if (items[2] != "1") {
        result.failure = "lattice file version " + std::string(items[2]) + " is unknown";
        return result;
      }
      versionSeen = true;
      continue;
    }
    // Blank lines are skipped after the version line but still counted, so the line numbers in
    // failures match the text.
    if (items.empty()) continue;
    const std::string_view keyword = items[0];
    auto fail = [&](std::string_view reason) {
      result.failure = lineFailure(lineNumber, reason);
      return result;
    };
    // Sets the flag before the line's contents are checked, which is harmless because a bad line
    // ends the whole read.
    auto once = [&](bool& flag) {
      if (flag) return false;
      flag = true;
      return true;
    };
    if (keyword == "frame") {
      if (!once(seen.frame)) return fail("a second frame line");
      if (items.size() != 2) return fail("frame takes one word");
      if (items[1] == "fitted") {
        lattice.frame = LatticeFrame::Fitted;
      } else if (items[1] == "model") {
        lattice.frame = LatticeFrame::Model;
      } else {
        return fail("unknown frame " + std::string(items[1]));
      }
    } else if (keyword == "fit") {
      if (!once(seen.fit)) return fail("a second fit line");
      if (items.size() != 5) return fail("fit takes four numbers");
      double values[4] = {};
      for (std::size_t k = 0; k < 4; ++k) {
        if (!readNumber(items[k + 1], values[k])) return fail("not a number");
        // The fit stays in double and does not pass through toFloat, so an overflow has to be
        // caught here.
        if (!std::isfinite(values[k])) return fail("number beyond the double range");
      }
      if (!(values[3] > 0.0)) return fail("the fit's scale is not positive");
      lattice.fit = {values[0], values[1], values[2], values[3]};
    } else if (keyword == "centre" || keyword == "grid" || keyword == "box") {
      bool& flag = keyword == "centre" ? seen.centre : keyword == "grid" ? seen.grid : seen.box;
      Point3& point = keyword == "centre" ? lattice.centre
                      : keyword == "grid" ? lattice.gridScale
                                          : lattice.boxScale;
      if (!once(flag)) return fail("a second " + std::string(keyword) + " line");
      if (items.size() != 4) return fail(std::string(keyword) + " takes three numbers");
      if (const std::string problem = readPoint(items, 1, point); !problem.empty()) {
        return fail(problem);
      }
      if (keyword != "centre" && isNegativeScale(point)) return fail("a negative scale");
    } else if (keyword == "node") {
      if (items.size() != 7) return fail("node takes three indices and three numbers");
      int index[3] = {};
      for (std::size_t k = 0; k < 3; ++k) {
        const std::string_view label = items[k + 1];
        // This test also keeps the subscript computed below within 0..63.
        if (label.size() != 1 || label[0] < '0' || label[0] > '3') {
          return fail("a node index outside 0 to 3");
        }
        index[k] = label[0] - '0';
      }
      // Same order as ControlGrid's nodes: "node 1 2 3" goes to 1 + 8 + 48 = 57.
      const auto at = static_cast<std::size_t>(index[0] + 4 * index[1] + 16 * index[2]);
      if (!once(seen.nodes[at])) return fail("a node given twice");
      if (const std::string problem = readPoint(items, 4, lattice.nodes[at]); !problem.empty()) {
        return fail(problem);
      }
    } else {
      // Only the first 16 characters are quoted, so a long run of foreign text cannot swell the
      // message.
      return fail("unknown line " + std::string(keyword.substr(0, 16)));
    }
  }
  // Reached without a version line only when the text is empty, since any first line either passes
  // or returns above.
  if (!versionSeen) {
    result.failure = "not a lattice file";
    return result;
  }
  auto missing = [&](std::string_view what) {
    result.failure = "no " + std::string(what) + " line";
    return result;
  };
  if (!seen.frame) return missing("frame");
  // Frame and fit are compared only after the last line, because either may come first.
  if (lattice.frame == LatticeFrame::Model && !seen.fit) return missing("fit");
  if (lattice.frame == LatticeFrame::Fitted && seen.fit) {
    result.failure = "a fit line in the fitted frame";
    return result;
  }
  if (!seen.centre) return missing("centre");
  if (!seen.grid) return missing("grid");
  if (!seen.box) return missing("box");
  for (std::size_t at = 0; at < 64; ++at) {
    if (!seen.nodes[at]) {
      // Undoes the subscript formula: 57 gives col 57 % 4 = 1, row 14 % 4 = 2 and patch 57 / 16 =
      // 3.
      result.failure = "no node " + std::to_string(at % 4) + " " + std::to_string(at / 4 % 4) +
                       " " + std::to_string(at / 16);
      return result;
    }
  }
  return result;
}
