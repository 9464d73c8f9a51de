// std::bit_cast for the web build's tests: Debian's Emscripten (3.1.6) ships a
// C++ library that lacks it. Forced into the tests compiled to WebAssembly
// only (tests/CMakeLists.txt); elsewhere the library's own is used.
#pragma once

#include <bit>

#if !defined(__cpp_lib_bit_cast)
namespace std {
template <class To, class From>
constexpr To bit_cast(const From& from) noexcept {
  return __builtin_bit_cast(To, from);
}
}  // namespace std
#endif
