// Key codes shared by every backend: the character codes of Enter, Esc, Tab,
// Backspace, Ctrl+Z and Ctrl+Y, and the PC scan codes of the extended keys,
// which pollKey delivers as a zero byte followed by the scan code. Key
// scripts name them as {Name}.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

inline constexpr char keyEnter = 13;
inline constexpr char keyEsc = 27;
inline constexpr char keyTab = 9;
inline constexpr char keyBackspace = 8;

struct NamedKey {
  std::string_view name;  // as written between braces in a key script
  std::string_view code;  // the text pollKey returns for it
};

inline constexpr std::array<NamedKey, 26> namedKeys = {{
    {"Enter", "\r"},         {"Esc", "\x1b"},          {"Tab", "\t"},
    {"Backspace", "\b"},     {"Up", {"\0\x48", 2}},    {"Down", {"\0\x50", 2}},
    {"Left", {"\0\x4b", 2}}, {"Right", {"\0\x4d", 2}}, {"Home", {"\0\x47", 2}},
    {"End", {"\0\x4f", 2}},  {"PgUp", {"\0\x49", 2}},  {"PgDn", {"\0\x51", 2}},
    {"Ins", {"\0\x52", 2}},  {"Del", {"\0\x53", 2}},   {"F1", {"\0\x3b", 2}},
    {"F2", {"\0\x3c", 2}},   {"F3", {"\0\x3d", 2}},    {"F4", {"\0\x3e", 2}},
    {"F5", {"\0\x3f", 2}},   {"F6", {"\0\x40", 2}},    {"F7", {"\0\x41", 2}},
    {"F8", {"\0\x42", 2}},   {"F9", {"\0\x43", 2}},    {"F10", {"\0\x44", 2}},
    {"F11", {"\0\x85", 2}},  {"F12", {"\0\x86", 2}},
}};

// Undo and redo: the control characters of Ctrl+Z and Ctrl+Y, and for
// Ctrl+Shift+Z, which has no character of its own, the Z key's scan code.
inline constexpr std::array<NamedKey, 3> undoKeys = {{
    {"Ctrl+Z", "\x1a"},
    {"Ctrl+Y", "\x19"},
    {"Ctrl+Shift+Z", {"\0\x2c", 2}},
}};

// The code of a named key, or empty when the name is unknown.
inline std::string namedKeyCode(std::string_view name) {
  for (const auto& table :
       {std::span<const NamedKey>(namedKeys), std::span<const NamedKey>(undoKeys)}) {
    for (const NamedKey& k : table) {
      if (k.name == name) return std::string(k.code);
    }
  }
  return {};
}
