/*
 * Turns the compile-time switch FFD_HAVE_MESHOPTIMIZER into an answer for run time.
 */
#include "reference/build_features.h"

bool proxySimplifierAvailable() {
#ifdef FFD_HAVE_MESHOPTIMIZER
  return true;
#else
  return false;
#endif
}
