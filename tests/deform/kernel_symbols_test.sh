#!/usr/bin/env bash
# Each kernel file's object defines one symbol that code outside it can reach,
# its entry function: every other function (the kernel body, and any inline
# function the compiler emitted for it) is internal, so no code compiled for a
# wide instruction set can be picked by the linker for code that runs on
# every processor.
#   kernel_symbols_test.sh OBJECT...   (the objects of ffd_deform; a CMake
#   list, separated by semicolons, is taken apart)
# Exit 0 passed, 1 failed.
set -uo pipefail
status=0
checked=0
objects=()
for argument in "$@"; do
  IFS=';' read -r -a parts <<< "$argument"
  objects+=("${parts[@]}")
done
for object in "${objects[@]}"; do
  case "$object" in
    *blend_sse2.cpp.o) entry=runKernelSse2 ;;
    *blend_avx2.cpp.o) entry=runKernelAvx2 ;;
    *blend_avx512.cpp.o) entry=runKernelAvx512 ;;
    *) continue ;;
  esac
  checked=$((checked + 1))
  # Defined symbols visible to the linker: global (T, D, B, R...) or weak (W, V, u).
  visible=$(nm --defined-only "$object" | awk '$2 ~ /^[A-Zuvw]$/ { print $3 }')
  if [ "$visible" != "$(nm --defined-only "$object" | awk -v e="$entry" '$3 ~ e { print $3 }')" ] ||
     [ "$(printf '%s\n' "$visible" | grep -c .)" -ne 1 ]; then
    echo "$object: expected only $entry, found:"
    printf '%s\n' "$visible" | c++filt
    status=1
  fi
done
if [ "$checked" -ne 3 ]; then
  echo "expected the three kernel objects, found $checked"
  status=1
fi
exit $status
