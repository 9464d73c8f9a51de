// The fixture that runs a deformation test on every kernel (DeformPath) this
// build and processor have, the others skipped, and the kernels' test names.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "deform/ffd.h"

// The bit-identity tests run on every kernel this build and processor have;
// the others are skipped.
class OnEachPath : public testing::TestWithParam<DeformPath> {
 protected:
  void SetUp() override {
    if (!deformPathAvailable(GetParam())) {
      GTEST_SKIP() << deformPathName(GetParam()) << " is not available here";
    }
  }
};

// The kernel's name without its punctuation ("AVX-512" gives "AVX512").
inline std::string pathName(const testing::TestParamInfo<DeformPath>& info) {
  std::string name;
  for (const char* c = deformPathName(info.param); *c != 0; ++c) {
    if (std::isalnum(static_cast<unsigned char>(*c)) != 0) name += *c;
  }
  return name;
}

inline constexpr DeformPath everyPath[] = {DeformPath::Portable, DeformPath::Sse2, DeformPath::Avx2,
                                           DeformPath::Avx512, DeformPath::WasmSimd};
