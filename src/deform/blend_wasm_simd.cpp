// The blend kernel of the web build, compiled for WebAssembly's 128-bit SIMD
// (the build gives this file alone -msimd128). A browser without SIMD refuses
// the whole module, not just this kernel: WebAssembly has no run-time feature
// test. Apart from the entry function everything here is internal.
#include "deform/blend_kernel_body.h"

void runKernelWasmSimd(const BlendNodes& nodes, const KernelJob& job) { runKernel(nodes, job); }
