// The blend kernel compiled with AVX-512 F and VL (-mavx512f -mavx512vl); the build gives this
// file alone its target flags, and ffd.cpp calls it only where the processor
// has them. Apart from the entry function everything here is internal.
#include "deform/blend_kernel_body.h"

void runKernelAvx512(const BlendNodes& nodes, const KernelJob& job) { runKernel(nodes, job); }
