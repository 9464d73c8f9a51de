#include "deform/ffd.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <type_traits>

#include "deform/blend_kernels.h"
#include "geometry/point_transforms.h"
#include "geometry/vertex_pieces.h"

namespace {

// The nodes in blend order and the grid's part of the rounding certificate
// (its argument is at blendGroups in blend_kernel_body.h).
BlendNodes blendNodes(const ControlGrid& grid) {
  BlendNodes out{};
  std::size_t n = 0;
  float smallest = std::numeric_limits<float>::infinity();  // least non-zero magnitude
  bool bounded = true;
  for (int i = 0; i <= 3; ++i) {
    for (int j = 0; j <= 3; ++j) {
      for (int k = 0; k <= 3; ++k, ++n) {
        const Point3& p = node(grid, i, j, k);
        out.x[n] = p.x;
        out.y[n] = p.y;
        out.z[n] = p.z;
        for (const float c : {p.x, p.y, p.z}) {
          bounded = bounded && std::fabs(c) < 0x1p126F;  // false for infinities and NaN
          if (c != 0.0F) smallest = std::min(smallest, std::fabs(c));
        }
      }
    }
  }
  out.splitRoundingAllowed = bounded;
  // ulp(smallest) = 2^(exponent - 23), 2^-149 for subnormals; the floor is
  // max(2^-126, 2^-102 / ulp(smallest)), or 2^-126 when every coordinate is 0.
  const int unitExponent = smallest == std::numeric_limits<float>::infinity()
                               ? 1000
                               : std::max(std::ilogb(smallest) - 23, -149);
  out.splitWeightFloor = std::ldexp(1.0, std::max(-126, -102 - unitExponent));
  return out;
}

// bernstein3(t, 0..3) into out[0..3]. The cubes and squares are formed by
// multiplication, which stays within a few units in the last place of the
// power operation (checked equal for every float t in 0..1 with this
// system's C library); as a guard for any library, a value is kept only when
// every double within 2^-47 relative of it rounds to the same float (so it is
// bernstein3's float), and is otherwise taken from bernstein3 itself.
inline void basisValues(float t, float* out) {
  const double td = t;
  const double x = 1.0 - td;
  const double x2 = x * x;
  const double t2 = td * td;
  const double raw[4] = {x2 * x, x2 * td * 3.0, t2 * x * 3.0, t2 * td};
  constexpr double margin = 0x1p-47;
  for (std::int16_t i = 0; i < 4; ++i) {
    const float low = static_cast<float>(raw[i] * (1.0 - margin));
    const float high = static_cast<float>(raw[i] * (1.0 + margin));
    out[i] = low == high ? low : bernstein3(t, i);
  }
}

// Blends `lanes` parameter triples at once, the portable code. Each lane
// follows the reference order of operations exactly; the lanes only
// interleave independent chains. Every rounded value is held in a float
// variable: GCC 12's vectorizer drops a double -> float -> double round trip
// on double variables.
template <int lanes>
void blendLanes(const BlendNodes& nodes, const float* s, const float* t, const float* u,
                Point3* out) {
  float a[4][lanes];
  float b[4][lanes];
  float c[4][lanes];
  for (int l = 0; l < lanes; ++l) {
    float values[4];
    basisValues(s[l], values);
    for (int i = 0; i < 4; ++i) a[i][l] = values[i];
    basisValues(u[l], values);
    for (int i = 0; i < 4; ++i) b[i][l] = values[i];
    basisValues(t[l], values);
    for (int i = 0; i < 4; ++i) c[i][l] = values[i];
  }
  float qx[lanes];
  float qy[lanes];
  float qz[lanes];
  for (int l = 0; l < lanes; ++l) {
    qx[l] = 0.0F;
    qy[l] = 0.0F;
    qz[l] = 0.0F;
  }
  std::size_t n = 0;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      double ab[lanes];
      for (int l = 0; l < lanes; ++l) ab[l] = static_cast<double>(a[i][l]) * b[j][l];
      for (int k = 0; k < 4; ++k, ++n) {
        const double nx = nodes.x[n];
        const double ny = nodes.y[n];
        const double nz = nodes.z[n];
        for (int l = 0; l < lanes; ++l) {
          const float w = static_cast<float>(ab[l] * c[k][l]);
          qx[l] = static_cast<float>(nx * w + qx[l]);
          qy[l] = static_cast<float>(qy[l] + ny * w);
          qz[l] = static_cast<float>(qz[l] + nz * w);
        }
      }
    }
  }
  for (int l = 0; l < lanes; ++l) out[l] = Point3{qx[l], qy[l], qz[l]};
}

// The portable kernel: blendLanes on four triples at a time.
void blendBatchPortable(const BlendNodes& nodes, const BlendBatch& batch) {
  constexpr std::size_t lanes = 4;
  for (std::size_t first = 0; first < batch.count; first += lanes) {
    const std::size_t count = std::min(lanes, batch.count - first);
    float s[lanes] = {};
    float t[lanes] = {};
    float u[lanes] = {};
    std::copy_n(batch.s + first, count, s);
    std::copy_n(batch.t + first, count, t);
    std::copy_n(batch.u + first, count, u);
    Point3 q[lanes];
    blendLanes<lanes>(nodes, s, t, u, q);
    for (std::size_t l = 0; l < count; ++l) {
      batch.x[first + l] = q[l].x;
      batch.y[first + l] = q[l].y;
      batch.z[first + l] = q[l].z;
    }
  }
}

// The deformation box test and the box parameters of vertex p.
struct BoxParameters {
  bool inside = false;
  bool formed = false;  // false when a parameter would be NaN (0 / 0 or inf / inf)
  float s = 0.0F;
  float t = 0.0F;
  float u = 0.0F;
};

BoxParameters boxParameters(Point3 halfSize, Point3 p) {
  BoxParameters out;
  out.inside = -halfSize.x <= p.x && p.x <= halfSize.x && -halfSize.y <= p.y && p.y <= halfSize.y &&
               -halfSize.z <= p.z && p.z <= halfSize.z;
  if (!out.inside) return out;
  out.s = inverseLerp(-halfSize.x, halfSize.x, p.x);
  out.t = inverseLerp(-halfSize.y, halfSize.y, p.y);
  out.u = inverseLerp(-halfSize.z, halfSize.z, p.z);
  out.formed = !std::isnan(out.s) && !std::isnan(out.t) && !std::isnan(out.u);
  return out;
}

// q - meshCentre, component by component.
Point3 lessCentre(Point3 q, Point3 meshCentre) {
  return Point3{static_cast<float>(static_cast<double>(q.x) - meshCentre.x),
                static_cast<float>(static_cast<double>(q.y) - meshCentre.y),
                static_cast<float>(static_cast<double>(q.z) - meshCentre.z)};
}

// The portable deformation of a batch of vertices: boxParameters, the blend
// of the formed ones in gathered batches, lessCentre.
void deformBatchPortable(const BlendNodes& nodes, const DeformBatch& batch) {
  constexpr std::size_t gatherSize = 256;
  const Point3 halfSize{batch.halfSize[0], batch.halfSize[1], batch.halfSize[2]};
  const Point3 meshCentre{batch.meshCentre[0], batch.meshCentre[1], batch.meshCentre[2]};
  std::size_t pending[gatherSize];
  float s[gatherSize];
  float t[gatherSize];
  float u[gatherSize];
  float x[gatherSize];
  float y[gatherSize];
  float z[gatherSize];
  std::size_t count = 0;
  const auto flush = [&]() {
    blendBatchPortable(nodes, BlendBatch{s, t, u, x, y, z, count});
    for (std::size_t l = 0; l < count; ++l) {
      batch.out[pending[l]] = lessCentre(Point3{x[l], y[l], z[l]}, meshCentre);
    }
    count = 0;
  };
  for (std::size_t n = 0; n < batch.count; ++n) {
    const BoxParameters box = boxParameters(halfSize, batch.in[n]);
    batch.state[n] = static_cast<unsigned char>(box.formed ? 2 : box.inside ? 1 : 0);
    if (!box.formed) continue;
    pending[count] = n;
    s[count] = box.s;
    t[count] = box.t;
    u[count] = box.u;
    if (++count == gatherSize) flush();
  }
  if (count > 0) flush();
}

void runKernelPortable(const BlendNodes& nodes, const KernelJob& job) {
  if (job.triples != nullptr) blendBatchPortable(nodes, *job.triples);
  if (job.vertices != nullptr) deformBatchPortable(nodes, *job.vertices);
}

using Kernel = void (*)(const BlendNodes&, const KernelJob&);

Kernel kernelOf(DeformPath path) {
  assert(deformPathAvailable(path) && "the deformation path is available here");
  switch (path) {
#if defined(FFD_X86_KERNELS)
    case DeformPath::Sse2:
      return runKernelSse2;
    case DeformPath::Avx2:
      return runKernelAvx2;
    case DeformPath::Avx512:
      return runKernelAvx512;
#endif
#if defined(FFD_WASM_SIMD)
    case DeformPath::WasmSimd:
      return runKernelWasmSimd;
#endif
    default:
      return runKernelPortable;
  }
}

// Vertices a kernel call deforms, and triples a kernel call blends.
constexpr std::size_t batchSize = 512;

// What deformSpan does with the deformed vertices: Commit writes them (in
// place from the kernel when there is no progress), Check only counts those
// that are not finite and writes nothing.
enum class SpanUse { Commit, Check };

struct SpanOutcome {
  std::size_t inside = 0;     // vertices inside the box
  std::size_t nonFinite = 0;  // deformed vertices with an infinity or NaN (Check only)
};

// No progress callback: the kernel may write in place.
constexpr struct NoProgress {
} noProgress;

// What every piece of one deformation shares: the kernel, the nodes in
// blend order, the box's half-size and the mesh centre (world coordinates).
struct DeformSetup {
  Kernel kernel;
  BlendNodes nodes;
  Point3 halfSize;
  Point3 meshCentre;
};

DeformSetup deformSetup(const ControlGrid& grid, Point3 meshCentre, DeformPath path) {
  return {kernelOf(path), blendNodes(grid), grid.frozenGridScale, meshCentre};
}

// Deforms `vertices` as deformVertices does, calling progress(i) for each
// element i inside the box in increasing order, before that element is moved.
template <SpanUse use, class Progress>
SpanOutcome deformSpan(const DeformSetup& setup, std::span<Point3> vertices,
                       const Progress& progress) {
  SpanOutcome outcome;
  if (vertices.empty()) return outcome;
  constexpr bool inPlace = use == SpanUse::Commit && std::is_same_v<Progress, NoProgress>;
  const Kernel kernel = setup.kernel;
  const BlendNodes& nodes = setup.nodes;
  const Point3 h = setup.halfSize;
  const Point3 meshCentre = setup.meshCentre;
  Point3 deformed[inPlace ? 1 : batchSize];
  unsigned char state[batchSize];
  for (std::size_t first = 0; first < vertices.size(); first += batchSize) {
    const std::size_t count = std::min(batchSize, vertices.size() - first);
    const DeformBatch batch{
        vertices.data() + first, inPlace ? vertices.data() + first : deformed, state, count,
        {h.x, h.y, h.z},         {meshCentre.x, meshCentre.y, meshCentre.z}};
    kernel(nodes, KernelJob{nullptr, &batch});
    for (std::size_t l = 0; l < count; ++l) {
      if (state[l] == 0) continue;
      ++outcome.inside;
      if constexpr (!inPlace) {
        if constexpr (!std::is_same_v<Progress, NoProgress>) progress(first + l);
        if (state[l] != 2) continue;
        if constexpr (use == SpanUse::Commit) {
          vertices[first + l] = deformed[l];
        } else {
          outcome.nonFinite += isFinitePoint(deformed[l]) ? 0 : 1;
        }
      }
    }
  }
  return outcome;
}

// True when no deformed vertex can be an infinity or a NaN: every node
// coordinate and every meshCentre component is finite and below 2^126 in
// magnitude. The blend weights are at most 1 and sum to 1 within a few units
// in the last place, so a blend stays below 2^127 and less the centre below
// 1.5 x 2^127, short of the float limit.
bool deformationStaysFinite(const ControlGrid& grid, Point3 meshCentre) {
  const auto small = [](float c) { return std::fabs(c) < 0x1p126F; };
  return blendNodes(grid).splitRoundingAllowed && small(meshCentre.x) && small(meshCentre.y) &&
         small(meshCentre.z);
}

}  // namespace

float bernstein3(float t, std::int16_t i) {
  const double td = t;
  switch (i) {
    case 0:
      return static_cast<float>(std::pow(1.0 - td, 3.0));
    case 1:
      return static_cast<float>(std::pow(1.0 - td, 2.0) * td * 3.0);
    case 2:
      return static_cast<float>(std::pow(td, 2.0) * (1.0 - td) * 3.0);
    default:
      return static_cast<float>(std::pow(td, 3.0));
  }
}

Point3 deformPoint(const ControlGrid& grid, float s, float t, float u) {
  Point3 q;
  blendLanes<1>(blendNodes(grid), &s, &t, &u, &q);
  return q;
}

void blendOneTriple(const BlendNodes& nodes, const BlendBatch& batch, std::size_t n) {
  Point3 q;
  blendLanes<1>(nodes, batch.s + n, batch.t + n, batch.u + n, &q);
  batch.x[n] = q.x;
  batch.y[n] = q.y;
  batch.z[n] = q.z;
}

bool deformPathAvailable(DeformPath path) {
#if defined(FFD_WASM_SIMD)
  if (path == DeformPath::WasmSimd) return true;  // the module would not have loaded otherwise
#endif
#if defined(FFD_X86_KERNELS)
  switch (path) {
    case DeformPath::Sse2:
      return true;
    case DeformPath::Avx2:
      return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    case DeformPath::Avx512:
      return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl");
    default:
      break;
  }
#endif
  return path == DeformPath::Portable;
}

DeformPath fastestDeformPath() {
  for (const DeformPath path :
       {DeformPath::Avx512, DeformPath::Avx2, DeformPath::Sse2, DeformPath::WasmSimd}) {
    if (deformPathAvailable(path)) return path;
  }
  return DeformPath::Portable;
}

const char* deformPathName(DeformPath path) {
  switch (path) {
    case DeformPath::Sse2:
      return "SSE2";
    case DeformPath::Avx2:
      return "AVX2";
    case DeformPath::Avx512:
      return "AVX-512";
    case DeformPath::WasmSimd:
      return "WebAssembly SIMD";
    default:
      return "portable";
  }
}

void deformPoints(const ControlGrid& grid, std::span<const float> s, std::span<const float> t,
                  std::span<const float> u, std::span<Point3> out, DeformPath path) {
  assert(t.size() == s.size() && u.size() == s.size() && out.size() == s.size() &&
         "one output point for each parameter triple");
  const Kernel kernel = kernelOf(path);
  const BlendNodes nodes = blendNodes(grid);
  float x[batchSize];
  float y[batchSize];
  float z[batchSize];
  for (std::size_t first = 0; first < s.size(); first += batchSize) {
    const std::size_t count = std::min(batchSize, s.size() - first);
    const BlendBatch batch{s.data() + first, t.data() + first, u.data() + first, x, y, z, count};
    kernel(nodes, KernelJob{&batch, nullptr});
    for (std::size_t l = 0; l < count; ++l) out[first + l] = Point3{x[l], y[l], z[l]};
  }
}

std::size_t deformVertices(const ControlGrid& grid, Point3 meshCentre, std::span<Point3> vertices,
                           DeformPath path) {
  // The nodes are put in blend order once, not once a piece.
  const DeformSetup setup = deformSetup(grid, meshCentre, path);
  return forEachVertexPiece(vertices.size(), [&](std::size_t first, std::size_t count) {
    return deformSpan<SpanUse::Commit>(setup, vertices.subspan(first, count), noProgress).inside;
  });
}

DeformOutcome deformVerticesWithinRange(const ControlGrid& grid, Point3 meshCentre,
                                        std::span<Point3> vertices,
                                        const std::function<void(std::size_t)>& progress,
                                        DeformPath path) {
  DeformOutcome outcome;
  const bool certain = deformationStaysFinite(grid, meshCentre);
  const DeformSetup setup = deformSetup(grid, meshCentre, path);
  if (progress) {
    // Counted element by element: one thread, in order.
    if (certain) {
      outcome.inside = deformSpan<SpanUse::Commit>(setup, vertices, progress).inside;
      return outcome;
    }
    const SpanOutcome checked = deformSpan<SpanUse::Check>(setup, vertices, progress);
    outcome.inside = checked.inside;
    outcome.finite = checked.nonFinite == 0;
    if (outcome.finite) {
      deformSpan<SpanUse::Commit>(setup, vertices, noProgress);
    }
    return outcome;
  }
  if (!certain) {
    // A first pass writes nothing and finds whether any result overflows.
    std::atomic<std::size_t> nonFinite{0};
    outcome.inside = forEachVertexPiece(vertices.size(), [&](std::size_t first, std::size_t count) {
      const SpanOutcome piece =
          deformSpan<SpanUse::Check>(setup, vertices.subspan(first, count), noProgress);
      if (piece.nonFinite != 0) nonFinite += piece.nonFinite;
      return piece.inside;
    });
    outcome.finite = nonFinite == 0;
    if (!outcome.finite) return outcome;
  }
  outcome.inside = deformVertices(grid, meshCentre, vertices, path);
  return outcome;
}
