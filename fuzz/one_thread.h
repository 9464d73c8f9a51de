// Keeps a fuzz target's code on the fuzzer's own thread. With FFD_PARALLEL the
// RAW reader and the deformation hand their work to oneTBB's workers, which
// then spin on every core between the inputs (most of a run's CPU time, taken
// from the targets running beside it), and a finding would depend on the
// scheduling. The pieces are still cut and read as on many cores.
#pragma once

#if defined(FFD_PARALLEL)
#include <oneapi/tbb/global_control.h>
#endif

inline void keepToOneThread() {
#if defined(FFD_PARALLEL)
  static const tbb::global_control one(tbb::global_control::max_allowed_parallelism, 1);
#endif
}
