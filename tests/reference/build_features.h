// What the checks need to know of this build and nothing in the program asks:
// whether the proxy of a big mesh is simplified by meshoptimizer.
#pragma once

// True when the build simplifies a big mesh's proxy with meshoptimizer
// (false: every proxy is an even sample of the triangles).
bool proxySimplifierAvailable();
