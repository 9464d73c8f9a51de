// The blend kernel compiled for every x86-64 processor (SSE2 is part of the base set); the build
// gives this file alone its target flags, and ffd.cpp calls it only where the processor has them.
// Apart from the entry function everything here is internal.
#include "deform/blend_kernel_body.h"

void runKernelSse2(const BlendNodes& nodes, const KernelJob& job) { runKernel(nodes, job); }
