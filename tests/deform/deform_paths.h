// The fixture that runs a deformation test on every kernel (DeformPath) this
// build and processor have, the others skipped, and the kernels' test names.
#pragma once

#include <gtest/gtest.h>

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

inline std::string pathName(const testing::TestParamInfo<DeformPath>& info) {
  switch (info.param) {
    case DeformPath::Sse2:
      return "Sse2";
    case DeformPath::Avx2:
      return "Avx2";
    case DeformPath::Avx512:
      return "Avx512";
    default:
      return "Portable";
  }
}

inline constexpr DeformPath everyPath[] = {DeformPath::Portable, DeformPath::Sse2, DeformPath::Avx2,
                                           DeformPath::Avx512};
