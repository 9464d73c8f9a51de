// Fuzz target: the number text and the line prompt's answer rules.
// 1. numberValue on the bytes as a text: the same as numberValueStraightforward
//    bit for bit, the end lies inside the text, the value is no NaN, the text
//    cut at the end reads the same, and a number written plainly (no blanks,
//    E for the exponent) reads exactly as strtod reads it, correctly rounded.
// 2. formatFloat of the first four bytes as a float: the same text as
//    formatFloatStraightforward, a print form that reads back to a float
//    within 7 significant digits.
// 3. The bytes as keys typed at promptLine (the first byte picks the answer
//    kind; keys after the 16th line are dropped): a model of the line editing
//    and the re-ask rules says which line is taken and what it gives; the
//    prompt must agree and keep the screen inside its bounds.
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "reference/number_text_reference.h"
#include "screen/key_codes.h"
#include "screen/memory_backend.h"
#include "screen/screen.h"
#include "text/number_text.h"

namespace {

void fail(const char* what, std::string_view text) {
  std::fprintf(stderr, "number text: %s (text '%.*s')\n", what, static_cast<int>(text.size()),
               text.data());
  std::abort();
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The text of the number as strtod would take it: skipped characters
// removed, D as E; empty when it is not a plain decimal number.
std::string plainForm(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
    out += (c == 'd' || c == 'D') ? 'e' : c;
  }
  std::size_t i = 0;
  if (i < out.size() && (out[i] == '+' || out[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < out.size() && isDigit(out[i])) ++i, ++digits;
  if (i < out.size() && out[i] == '.') ++i;
  while (i < out.size() && isDigit(out[i])) ++i, ++digits;
  if (digits == 0) return "";
  if (i < out.size() && (out[i] == 'e' || out[i] == 'E')) {
    ++i;
    if (i < out.size() && (out[i] == '+' || out[i] == '-')) ++i;
    std::size_t exponentDigits = 0;
    while (i < out.size() && isDigit(out[i])) ++i, ++exponentDigits;
    if (exponentDigits == 0 || exponentDigits > 9) return "";
  }
  if (i != out.size()) return "";
  return out;
}

void checkNumberValue(std::string_view text) {
  const NumberRead read = numberValue(text);
  const NumberRead straightforward = numberValueStraightforward(text);
  if (read.end != straightforward.end ||
      std::memcmp(&read.value, &straightforward.value, sizeof read.value) != 0) {
    fail("the quick reading differs from the straightforward one", text);
  }
  if (read.end > text.size()) fail("the end lies past the text", text);
  if (std::isnan(read.value)) fail("a NaN was read", text);
  const NumberRead cut = numberValue(text.substr(0, read.end));
  if (cut.end != read.end || !(cut.value == read.value)) fail("the cut text reads otherwise", text);

  const std::string plain = plainForm(text.substr(0, read.end));
  if (plain.empty()) return;
  errno = 0;
  char* end = nullptr;
  const double expected = std::strtod(plain.c_str(), &end);
  if (end != plain.c_str() + plain.size()) return;
  if (!(expected == read.value)) fail("the value is not the nearest double", text);
}

void checkFormatFloat(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return;
  float value = 0.0F;
  std::memcpy(&value, data, sizeof value);
  if (!std::isfinite(value)) return;
  const std::string text = formatFloat(value);
  if (text != formatFloatStraightforward(value)) {
    fail("the fast float text differs from the straightforward one", text);
  }
  if (text.size() < 2 || text.size() > 14) fail("a float text has a strange length", text);
  if (text[0] != ' ' && text[0] != '-') fail("a float text has no sign character", text);
  const NumberRead read = numberValue(text);
  if (read.end != text.size()) fail("a float text does not read whole", text);
  const FloatConversion back = toFloat(read.value);
  if (back.overflow) fail("a float text reads back beyond the float range", text);
  const double error = std::fabs(static_cast<double>(back.value) - value);
  if (error > 6e-7 * std::fabs(static_cast<double>(value)) + 1.5e-45) {
    fail("a float text reads back too far off", text);
  }
}

// The line editing of the prompt: printable characters (at most 255) are
// typed, Backspace takes the last one back, Enter ends the line, every other
// key is ignored. The lines in order; an unfinished last line is dropped.
std::vector<std::string> typedLines(const std::vector<std::string>& keys) {
  std::vector<std::string> lines;
  std::string line;
  for (const std::string& key : keys) {
    if (key.size() != 1) continue;
    const char c = key[0];
    if (c == keyEnter) {
      lines.push_back(line);
      line.clear();
    } else if (c == keyBackspace) {
      if (!line.empty()) line.pop_back();
    } else if (c >= 32 && c <= 126 && line.size() < 255) {
      line += c;
    }
  }
  return lines;
}

// The answer a line gives, or false when the prompt asks again.
bool acceptedAnswer(const std::string& line, AnswerKind kind, PromptAnswer& answer) {
  bool quoted = false;
  for (char c : line) {
    if (c == '"') quoted = !quoted;
    if (c == ',' && !quoted) return false;
  }
  if (kind == AnswerKind::Text) {
    const std::size_t first = line.find_first_not_of(' ');
    std::string text = first == std::string::npos ? "" : line.substr(first);
    text.erase(text.find_last_not_of(' ') + 1);
    if (!text.empty() && text[0] == '"') text = text.substr(1, text.find('"', 1) - 1);
    answer.text = text;
    return true;
  }
  const NumberRead read = numberValue(line);
  if (line.find_first_not_of(' ', read.end) != std::string::npos) return false;
  if (kind == AnswerKind::Integer) {
    const IntegerConversion converted = toInteger(read.value);
    answer.integer = converted.value;
    return !converted.overflow;
  }
  const FloatConversion converted = toFloat(read.value);
  answer.number = converted.value;
  return !converted.overflow;
}

constexpr int maxLines = 16;

void checkPrompt(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return;
  const AnswerKind kind = data[0] % 3 == 0   ? AnswerKind::Text
                          : data[0] % 3 == 1 ? AnswerKind::Integer
                                             : AnswerKind::Float;
  // The keys, to the end of the 16th line: each later line would only scroll
  // the screen once more, which takes most of a run and shows nothing new.
  std::vector<std::string> keys;
  int enters = 0;
  for (std::size_t i = 1; i < size && enters < maxLines; ++i) {
    if (data[i] == 0 && i + 1 < size) {
      keys.push_back(std::string(1, '\0') + static_cast<char>(data[i + 1]));
      ++i;
    } else {
      keys.emplace_back(1, static_cast<char>(data[i]));
      if (data[i] == static_cast<std::uint8_t>(keyEnter)) ++enters;
    }
  }
  // Which line the rules take, and the keys left after its Enter.
  const std::vector<std::string> lines = typedLines(keys);
  PromptAnswer expected;
  std::size_t takenLine = lines.size();
  for (std::size_t n = 0; n < lines.size(); ++n) {
    if (acceptedAnswer(lines[n], kind, expected)) {
      takenLine = n;
      break;
    }
  }
  std::size_t keysLeft = 0;
  if (takenLine < lines.size()) {
    std::size_t enters = 0;
    for (std::size_t k = 0; k < keys.size(); ++k) {
      if (keys[k].size() == 1 && keys[k][0] == keyEnter && enters++ == takenLine) {
        keysLeft = keys.size() - k - 1;
        break;
      }
    }
  }

  MemoryBackend backend(keys);
  Screen screen(backend);
  screen.setGraphicsMode();
  screen.moveCursor(28, 1);
  const std::string_view where(reinterpret_cast<const char*>(data), size);
  try {
    const PromptAnswer answer = screen.promptLine("Answer", kind);
    if (takenLine == lines.size()) fail("the prompt took a line the rules refuse", where);
    if (backend.remainingKeys() != keysLeft) fail("the prompt took another line", where);
    if (answer.text != expected.text || answer.integer != expected.integer ||
        std::memcmp(&answer.number, &expected.number, sizeof(float)) != 0) {
      fail("the prompt gave another answer", where);
    }
  } catch (const InputEnded&) {
    if (takenLine != lines.size()) fail("the prompt refused a line the rules take", where);
  }
  if (screen.cursorRow() < 1 || screen.cursorRow() > 30 || screen.cursorColumn() < 1 ||
      screen.cursorColumn() > 81) {
    fail("the cursor left the text grid", where);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  checkNumberValue(std::string_view(reinterpret_cast<const char*>(data), size));
  checkFormatFloat(data, size);
  checkPrompt(data, size);
  return 0;
}
