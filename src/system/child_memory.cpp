/*
 * Sizes a child's memory bound from the machine's memory, unless the caller chose one: 16 GiB
 * gives 8 GiB.
 */
#include <algorithm>

#include "system/child_process.h"

std::uint64_t childMemoryBound(std::uint64_t machineBytes) {
  constexpr std::uint64_t gibibyte = std::uint64_t{1} << 30;
  if (machineBytes == 0) return 4 * gibibyte;
  return std::max(machineBytes / 2, gibibyte);
}

std::uint64_t childMemoryBytes(std::uint64_t chosen) {
  return chosen != 0 ? chosen : childMemoryBound(machineMemoryBytes());
}
