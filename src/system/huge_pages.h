// Asking the system to back a large list with huge pages, so that filling it
// takes a few hundred page faults instead of one for every 4 KB. Only a hint:
// the list's contents and addresses never change, and where the system has no
// such hint (the web build, other kernels) nothing happens.
#pragma once

#include <cstddef>

// The lists worth the advice: smaller ones are left alone.
inline constexpr std::size_t hugePageAdviceThreshold = std::size_t{4} << 20;  // bytes

// Advises huge pages for the whole 4 KB pages inside [data, data + bytes)
// when bytes is at least hugePageAdviceThreshold.
void adviseHugePages(void* data, std::size_t bytes);
