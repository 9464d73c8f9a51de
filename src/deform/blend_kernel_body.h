// The one body of the wide blend kernels, included by blend_sse2.cpp,
// blend_avx2.cpp, blend_avx512.cpp and (in the web build) blend_wasm_simd.cpp
// only. Each of those files is compiled for its own instruction set, and the
// preprocessor picks the register width here from that set. Everything is in
// an unnamed namespace, so each file gets its own copy and none of it is
// shared with code that runs everywhere.
#pragma once

#if defined(__wasm_simd128__)
#include <wasm_simd128.h>
#else
#include <immintrin.h>
#endif

#include <cstddef>
#include <cstdint>

#include "deform/blend_kernels.h"

namespace {

#if defined(__AVX512F__) && defined(__AVX512VL__)
constexpr int lanes = 8;
constexpr int groups = 8;  // groups of lanes blended side by side
using Doubles = __m512d;
inline Doubles splat(double v) { return _mm512_set1_pd(v); }
// Conversions through the zero-masking forms with every lane kept: GCC 12
// warns about the placeholder operand inside _mm512_cvtpd_ps and
// _mm512_cvtps_pd, and splits a vector conversion of eight floats in two.
inline Doubles widened(const float* p) { return _mm512_maskz_cvtps_pd(0xFF, _mm256_loadu_ps(p)); }
inline void storeNarrowed(Doubles v, float* p) {
  _mm256_storeu_ps(p, _mm512_maskz_cvtpd_ps(0xFF, v));
}
inline Doubles roundedByConversion(Doubles v) {
  return _mm512_maskz_cvtps_pd(0xFF, _mm512_maskz_cvtpd_ps(0xFF, v));
}
// a x b + c rounded once, where a x b is exact in double (two floats).
inline Doubles exactProductPlus(Doubles a, Doubles b, Doubles c) {
  return _mm512_fmadd_pd(a, b, c);
}
constexpr bool splitRounding = true;
// One bit a lane, set where the lane's mask is set.
template <class Mask>
inline unsigned laneBits(Mask m) {
  const __m512i words = __builtin_bit_cast(__m512i, m);
  return _mm512_test_epi64_mask(words, words);
}
#elif defined(__AVX2__) && defined(__FMA__)
constexpr int lanes = 4;
constexpr int groups = 8;
using Doubles = __m256d;
inline Doubles splat(double v) { return _mm256_set1_pd(v); }
inline Doubles widened(const float* p) { return _mm256_cvtps_pd(_mm_loadu_ps(p)); }
inline void storeNarrowed(Doubles v, float* p) { _mm_storeu_ps(p, _mm256_cvtpd_ps(v)); }
inline Doubles roundedByConversion(Doubles v) { return _mm256_cvtps_pd(_mm256_cvtpd_ps(v)); }
inline Doubles exactProductPlus(Doubles a, Doubles b, Doubles c) {
  return _mm256_fmadd_pd(a, b, c);
}
constexpr bool splitRounding = true;
template <class Mask>
inline unsigned laneBits(Mask m) {
  return static_cast<unsigned>(_mm256_movemask_pd(__builtin_bit_cast(__m256d, m)));
}
#elif defined(__SSE2__)
constexpr int lanes = 2;
constexpr int groups = 4;
using Doubles = __m128d;
inline Doubles splat(double v) { return _mm_set1_pd(v); }
inline Doubles widened(const float* p) {
  return _mm_cvtps_pd(_mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(p)));
}
inline void storeNarrowed(Doubles v, float* p) {
  _mm_storel_pi(reinterpret_cast<__m64*>(p), _mm_cvtpd_ps(v));
}
inline Doubles roundedByConversion(Doubles v) { return _mm_cvtps_pd(_mm_cvtpd_ps(v)); }
// Without FMA: the product is exact, so rounding it first changes nothing.
inline Doubles exactProductPlus(Doubles a, Doubles b, Doubles c) { return a * b + c; }
constexpr bool splitRounding = false;
template <class Mask>
inline unsigned laneBits(Mask m) {
  return static_cast<unsigned>(_mm_movemask_pd(__builtin_bit_cast(__m128d, m)));
}
#elif defined(__wasm_simd128__)
// WebAssembly's 128-bit SIMD: two doubles a register, as SSE2, and like it
// without a fused multiply-add (node x weight is exact, so a x b + c rounds
// once all the same). Unlike SSE2 it rounds by splitting where the
// certificate allows: Debian's Emscripten (LLVM 14) turns a conversion to
// float and back into scalar code, while splitting is three vector operations.
constexpr int lanes = 2;
constexpr int groups = 4;
typedef double Doubles __attribute__((vector_size(16)));
inline Doubles splat(double v) { return Doubles{v, v}; }
inline Doubles widened(const float* p) {
  return __builtin_bit_cast(Doubles, wasm_f64x2_promote_low_f32x4(wasm_v128_load64_zero(p)));
}
// The two floats of v, in the low half. LLVM 14 would turn the vector
// conversion into scalar ones when its result is stored or widened again; the
// empty statement hides the result from that folding, not from the order of
// operations (each lane is still rounded once, to nearest even).
inline v128_t narrowed(Doubles v) {
  v128_t n = wasm_f32x4_demote_f64x2_zero(__builtin_bit_cast(v128_t, v));
  __asm__("" : "+r"(n));
  return n;
}
inline void storeNarrowed(Doubles v, float* p) { wasm_v128_store64_lane(p, narrowed(v), 0); }
inline Doubles roundedByConversion(Doubles v) {
  return __builtin_bit_cast(Doubles, wasm_f64x2_promote_low_f32x4(narrowed(v)));
}
inline Doubles exactProductPlus(Doubles a, Doubles b, Doubles c) { return a * b + c; }
constexpr bool splitRounding = true;
template <class Mask>
inline unsigned laneBits(Mask m) {
  return wasm_i64x2_bitmask(__builtin_bit_cast(v128_t, m));
}
#else
#error "blend_kernel_body.h is for kernel files compiled with SSE2 or wider, or WebAssembly SIMD"
#endif

constexpr int blockSize = groups * lanes;
static_assert(blockSize <= 64, "one bit a lane of a block in 64 bits");

// Lane masks (all bits set or clear in each lane) and the raw bits of doubles.
using Masks = decltype(Doubles{} < Doubles{});
typedef std::uint64_t Words __attribute__((vector_size(sizeof(Doubles))));

// Rounding to float without conversion (Veltkamp splitting): for a double y
// whose nearest float is normal (or y = +0), with g = y (2^29 + 1) the sum
// g + (y - g) is y rounded to 24 significant bits, nearest with ties to even,
// which is the float nearest y. Three plain operations; with contraction into
// fused multiply-add (-ffp-contract=fast) every result would be wrong, which
// is why the build keeps contraction off. Used only under the certificate in
// blendGroups.
inline Doubles roundedBySplitting(Doubles y) {
  const Doubles g = y * splat(0x1p29 + 1.0);
  return g + (y - g);
}

template <bool split>
inline Doubles stored(Doubles v) {
  if constexpr (split) {
    return roundedBySplitting(v);
  } else {
    return roundedByConversion(v);
  }
}

// Lanes whose double `raw` lies within 64 units in the last place of a float
// rounding midpoint (its low 29 bits within 64 of 2^28), so that a value a
// few units away could round to the neighbouring float. Valid where floats
// are normal (raw 0 or >= 2^-126).
inline Masks nearFloatMidpoint(Doubles raw) {
  const Words dropped = __builtin_bit_cast(Words, raw) & 0x1FFFFFFFULL;
#if defined(__wasm_simd128__)
  // LLVM 14 makes 64-bit vector comparisons scalar code; the low 29 bits lie
  // in each lane's low 32-bit word, compared there and spread to the lane.
  const v128_t low = __builtin_bit_cast(v128_t, dropped);
  const v128_t near = wasm_v128_and(wasm_i32x4_ge(low, wasm_i32x4_splat(0x10000000 - 64)),
                                    wasm_i32x4_le(low, wasm_i32x4_splat(0x10000000 + 64)));
  return __builtin_bit_cast(Masks, wasm_i32x4_shuffle(near, near, 0, 0, 2, 2));
#else
  return __builtin_bit_cast(Masks, dropped - (0x10000000ULL - 64) < 129ULL);
#endif
}

// bernstein3(t, 0..3) of each lane as doubles holding floats, formed as the
// portable basisValues forms them. Returns the lanes whose rounding is in
// doubt: a value near a float midpoint, or a parameter within 2^-40 of 0 or
// 1 (not equal), where basis values can fall below the normal floats; the
// caller takes those lanes from the portable code.
inline Masks basisValues(Doubles t, Doubles* out) {
  const Doubles x = splat(1.0) - t;
  const Doubles x2 = x * x;
  const Doubles t2 = t * t;
  const Doubles three = splat(3.0);
  const Doubles raw[4] = {x2 * x, x2 * t * three, t2 * x * three, t2 * t};
  Masks doubt = nearFloatMidpoint(raw[0]);
  for (int i = 0; i < 4; ++i) {
    out[i] = roundedByConversion(raw[i]);
    if (i > 0) doubt |= nearFloatMidpoint(raw[i]);
  }
  const Doubles zero = splat(0.0);
  const Doubles end = splat(0x1p-40);
  return doubt | ((t > zero) & (t < end)) | ((x > zero) & (x < end));
}

// The smallest non-zero of four basis values (all of them lie in 0..1): each
// 0 counts as 1, then a tree of minimums.
inline Doubles smallestNonZero(const Doubles* values) {
  const Doubles zero = splat(0.0);
  const Doubles one = splat(1.0);
  Doubles v[4];
  for (int i = 0; i < 4; ++i) v[i] = values[i] == zero ? one : values[i];
  const Doubles low = v[0] < v[1] ? v[0] : v[1];
  const Doubles high = v[2] < v[3] ? v[2] : v[3];
  return low < high ? low : high;
}

struct GroupBasis {
  Doubles a[4];  // of s
  Doubles b[4];  // of u
  Doubles c[4];  // of t
};

// The blend of `groups` groups of lanes side by side: each lane follows the
// reference order of operations exactly (w = a b c rounded to float, then
// each sum += node x w rounded to float), the groups only interleave
// independent chains. node x w is exact in double (two floats), so it is
// added in one fused step.
//
// With split = true every rounding is done by roundedBySplitting. The
// certificate that this gives the same floats as conversion:
// - Let un be the unit in the last place of the smallest non-zero node
//   coordinate; every node coordinate is a multiple of un (floats of larger
//   magnitude are multiples of their own, larger, power-of-two unit).
// - Let wmin be the smallest non-zero weight of the lane: it is the rounding
//   of the product P of its three smallest non-zero basis values (rounding is
//   monotone). If P >= 2^-126 every non-zero weight is a normal float, and
//   every weight is a multiple of uw = ulp(wmin) > wmin 2^-24.
// - So every term node x w is a multiple of M = un uw; by induction every
//   running sum, its double value and its rounding are multiples of M too
//   (a multiple of M below 2^24 M in magnitude is exact in float; larger ones
//   round to multiples of a coarser power of two). Non-zero values are thus
//   at least M in magnitude, and when M >= 2^-126 none is subnormal.
// - M >= 2^-126 holds when wmin >= 2^-102 / un; together with wmin >= 2^-126
//   that is the grid's splitWeightFloor, checked per lane on P as computed in
//   double (the same double as the lane's least weight before rounding).
// - With every node below 2^126 in magnitude and the weights summing to about
//   1, no value comes near the float limit (no overflow), and no value is -0
//   (weights are >= +0, sums start at +0), where splitting would give +0.
template <bool split>
void blendGroups(const BlendNodes& nodes, const GroupBasis* basis, Doubles (*q)[3]) {
  // First every weight of every group (independent of one another), then
  // the running sums, whose chains of dependent roundings are the long part:
  // all groups' chains side by side.
  Doubles w[groups][64];
  for (int g = 0; g < groups; ++g) {
    int n = 0;
    for (int i = 0; i < 4; ++i) {
      for (int j = 0; j < 4; ++j) {
        const Doubles ab = basis[g].a[i] * basis[g].b[j];
#pragma GCC unroll 4
        for (int k = 0; k < 4; ++k, ++n) w[g][n] = stored<split>(ab * basis[g].c[k]);
      }
    }
  }
  for (int g = 0; g < groups; ++g) q[g][0] = q[g][1] = q[g][2] = splat(0.0);
  for (int n = 0; n < 64; ++n) {
    const Doubles nx = splat(nodes.x[n]);
    const Doubles ny = splat(nodes.y[n]);
    const Doubles nz = splat(nodes.z[n]);
#pragma GCC unroll 8
    for (int g = 0; g < groups; ++g) {
      q[g][0] = stored<split>(exactProductPlus(nx, w[g][n], q[g][0]));
      q[g][1] = stored<split>(exactProductPlus(ny, w[g][n], q[g][1]));
      q[g][2] = stored<split>(exactProductPlus(nz, w[g][n], q[g][2]));
    }
  }
}

// The kernel: blocks of `groups` x `lanes` triples; a short last block is
// padded with parameters 0. A block rounds by splitting when the grid and
// every lane meet the certificate, by conversion otherwise; doubtful lanes
// are then blended again by the portable code.
void blendBatchWithKernel(const BlendNodes& nodes, const BlendBatch& batch) {
  for (std::size_t first = 0; first < batch.count; first += blockSize) {
    const std::size_t rest = batch.count - first;
    const int count = rest < blockSize ? static_cast<int>(rest) : blockSize;
    // A full block is read in place; a short last one through padded copies
    // (whole vectors are read either way).
    float padS[blockSize];
    float padT[blockSize];
    float padU[blockSize];
    const float* s = batch.s + first;
    const float* t = batch.t + first;
    const float* u = batch.u + first;
    if (count < blockSize) {
      for (int l = 0; l < blockSize; ++l) {
        padS[l] = l < count ? s[l] : 0.0F;
        padT[l] = l < count ? t[l] : 0.0F;
        padU[l] = l < count ? u[l] : 0.0F;
      }
      s = padS;
      t = padT;
      u = padU;
    }
    GroupBasis basis[groups];
    std::uint64_t doubt = 0;  // one bit a lane of the block
    unsigned below = 0;       // lanes under the certificate's floor
    for (int g = 0; g < groups; ++g) {
      const Masks groupDoubt = basisValues(widened(s + g * lanes), basis[g].a) |
                               basisValues(widened(u + g * lanes), basis[g].b) |
                               basisValues(widened(t + g * lanes), basis[g].c);
      doubt |= static_cast<std::uint64_t>(laneBits(groupDoubt)) << (g * lanes);
      const Doubles least =
          smallestNonZero(basis[g].a) * smallestNonZero(basis[g].b) * smallestNonZero(basis[g].c);
      below |= laneBits(least < splat(nodes.splitWeightFloor));
    }
    const bool split = splitRounding && nodes.splitRoundingAllowed && below == 0;
    Doubles q[groups][3];
    if (split) {
      blendGroups<splitRounding>(nodes, basis, q);
    } else {
      blendGroups<false>(nodes, basis, q);
    }
    float x[blockSize];
    float y[blockSize];
    float z[blockSize];
    for (int g = 0; g < groups; ++g) {
      storeNarrowed(q[g][0], x + g * lanes);
      storeNarrowed(q[g][1], y + g * lanes);
      storeNarrowed(q[g][2], z + g * lanes);
    }
    for (int l = 0; l < count; ++l) {
      batch.x[first + l] = x[l];
      batch.y[first + l] = y[l];
      batch.z[first + l] = z[l];
    }
    for (int l = 0; doubt != 0; ++l, doubt >>= 1) {
      if ((doubt & 1U) != 0 && l < count) blendOneTriple(nodes, batch, first + l);
    }
  }
}

// Vertices handed to the blend at once.
constexpr std::size_t pieceSize = 512;

// The deformation of vertices: the box test and box parameters as
// boxParameters and inverseLerp form them (the same double operations, lane
// by lane), the blend of the vertices inside whose parameters are formed,
// and the result less the mesh centre as lessCentre forms it.
void deformBatchWithKernel(const BlendNodes& nodes, const DeformBatch& batch) {
  const Doubles hx = splat(batch.halfSize[0]);
  const Doubles hy = splat(batch.halfSize[1]);
  const Doubles hz = splat(batch.halfSize[2]);
  // inverseLerp(-h, h, v) = (v - (-h)) / (h - (-h)), each in double.
  const Doubles spanX = hx - (-hx);
  const Doubles spanY = hy - (-hy);
  const Doubles spanZ = hz - (-hz);
  const double cx = batch.meshCentre[0];
  const double cy = batch.meshCentre[1];
  const double cz = batch.meshCentre[2];
  float s[pieceSize];
  float t[pieceSize];
  float u[pieceSize];
  float x[pieceSize];
  float y[pieceSize];
  float z[pieceSize];
  std::size_t index[pieceSize];
  for (std::size_t first = 0; first < batch.count; first += pieceSize) {
    const std::size_t rest = batch.count - first;
    const std::size_t count = rest < pieceSize ? rest : pieceSize;
    // Each pass over the piece stores arrays that the next one reads as
    // whole vectors long after (a vector read right after narrow stores to
    // the same place would wait for them).
    const std::size_t padded = (count + lanes - 1) / lanes * lanes;
    for (std::size_t l = 0; l < padded; ++l) {
      const bool real = l < count;
      x[l] = real ? batch.in[first + l].x : 0.0F;
      y[l] = real ? batch.in[first + l].y : 0.0F;
      z[l] = real ? batch.in[first + l].z : 0.0F;
    }
    unsigned char laneState[pieceSize];
    for (std::size_t l0 = 0; l0 < padded; l0 += lanes) {
      const Doubles vx = widened(x + l0);
      const Doubles vy = widened(y + l0);
      const Doubles vz = widened(z + l0);
      const Masks inside =
          (-hx <= vx) & (vx <= hx) & (-hy <= vy) & (vy <= hy) & (-hz <= vz) & (vz <= hz);
      const Doubles ps = roundedByConversion((vx - (-hx)) / spanX);
      const Doubles pt = roundedByConversion((vy - (-hy)) / spanY);
      const Doubles pu = roundedByConversion((vz - (-hz)) / spanZ);
      const Masks formed = inside & (ps == ps) & (pt == pt) & (pu == pu);
      const unsigned insideBits = laneBits(inside);
      const unsigned formedBits = laneBits(formed);
      storeNarrowed(ps, s + l0);
      storeNarrowed(pt, t + l0);
      storeNarrowed(pu, u + l0);
      for (int l = 0; l < lanes; ++l) {
        laneState[l0 + l] = static_cast<unsigned char>((formedBits >> l & 1U) != 0   ? 2
                                                       : (insideBits >> l & 1U) != 0 ? 1
                                                                                     : 0);
      }
    }
    // The formed triples, gathered to the front in order (all of them, the
    // common case, are there already).
    std::size_t formedCount = 0;
    for (std::size_t l = 0; l < count; ++l) {
      batch.state[first + l] = laneState[l];
      formedCount += laneState[l] == 2 ? 1 : 0;
    }
    const bool gathered = formedCount == count;
    if (!gathered) {
      formedCount = 0;
      for (std::size_t l = 0; l < count; ++l) {
        s[formedCount] = s[l];
        t[formedCount] = t[l];
        u[formedCount] = u[l];
        index[formedCount] = first + l;
        formedCount += laneState[l] == 2 ? 1 : 0;
      }
    }
    blendBatchWithKernel(nodes, BlendBatch{s, t, u, x, y, z, formedCount});
    for (std::size_t m = 0; m < formedCount; ++m) {
      Point3& out = batch.out[gathered ? first + m : index[m]];
      out.x = static_cast<float>(static_cast<double>(x[m]) - cx);
      out.y = static_cast<float>(static_cast<double>(y[m]) - cy);
      out.z = static_cast<float>(static_cast<double>(z[m]) - cz);
    }
  }
}

void runKernel(const BlendNodes& nodes, const KernelJob& job) {
  if (job.triples != nullptr) blendBatchWithKernel(nodes, *job.triples);
  if (job.vertices != nullptr) deformBatchWithKernel(nodes, *job.vertices);
}

}  // namespace
