// The blend kernel compiled with AVX2 and FMA (-mavx2 -mfma); the build gives this
// file alone its target flags, and ffd.cpp calls it only where the processor
// has them. Apart from the entry function everything here is internal.
#include "deform/blend_kernel_body.h"

void runKernelAvx2(const BlendNodes& nodes, const KernelJob& job) { runKernel(nodes, job); }
