#include "deform/ffd.h"

#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "geometry/point_transforms.h"

namespace {

// Node coordinates of the 64 live nodes in blend order (col i outer, row j,
// patch k inner), widened to double.
struct BlendNodes {
  std::array<double, 64> x;
  std::array<double, 64> y;
  std::array<double, 64> z;
};

BlendNodes blendNodes(const ControlGrid& grid) {
  BlendNodes out{};
  std::size_t n = 0;
  for (int i = 0; i <= 3; ++i) {
    for (int j = 0; j <= 3; ++j) {
      for (int k = 0; k <= 3; ++k, ++n) {
        const Point3& p = node(grid, i, j, k);
        out.x[n] = p.x;
        out.y[n] = p.y;
        out.z[n] = p.z;
      }
    }
  }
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

// Blends `lanes` parameter triples at once. Each lane follows the reference
// order of operations exactly; the lanes only interleave independent chains.
// Every rounded value is held in a float variable: GCC 12's vectorizer drops
// a double -> float -> double round trip on double variables.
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

#if defined(__SSE2__)
// The batch of the mesh deformation: two register pairs of two vertices.
constexpr int batchLanes = 4;

// Node coordinates in blend order, each held twice, once for either half of
// a register pair.
struct PairedNodes {
  __m128d x[64];
  __m128d y[64];
  __m128d z[64];
};

PairedNodes pairedNodes(const BlendNodes& nodes) {
  PairedNodes out;
  for (std::size_t n = 0; n < 64; ++n) {
    out.x[n] = _mm_set1_pd(nodes.x[n]);
    out.y[n] = _mm_set1_pd(nodes.y[n]);
    out.z[n] = _mm_set1_pd(nodes.z[n]);
  }
  return out;
}

// Rounds both doubles to float and widens them back: a float store and load.
inline __m128d asStoredPair(__m128d value) { return _mm_cvtps_pd(_mm_cvtpd_ps(value)); }

// The running sums of one register pair of vertices.
struct PairSums {
  __m128d x = _mm_setzero_pd();
  __m128d y = _mm_setzero_pd();
  __m128d z = _mm_setzero_pd();
};

// One step of the blend for a register pair: weight w = ab x c, then the
// three sums, in the order and with the roundings of blendLanes.
inline void blendStep(const PairedNodes& nodes, std::size_t n, __m128d ab, __m128d c, PairSums& q) {
  const __m128d w = asStoredPair(_mm_mul_pd(ab, c));
  q.x = asStoredPair(_mm_add_pd(_mm_mul_pd(nodes.x[n], w), q.x));
  q.y = asStoredPair(_mm_add_pd(q.y, _mm_mul_pd(nodes.y[n], w)));
  q.z = asStoredPair(_mm_add_pd(q.z, _mm_mul_pd(nodes.z[n], w)));
}

// Nonzero in the low 32 bits of a lane whose double `raw` lies within 64
// units in the last place of a float rounding midpoint (its low 29 bits
// within 64 of 2^28), so that a value a few units away could round to the
// neighbouring float. Valid where floats are normal (raw 0 or >= 2^-126).
inline __m128i nearFloatMidpoint(__m128d raw) {
  const __m128i dropped = _mm_and_si128(_mm_castpd_si128(raw), _mm_set1_epi64x(0x1FFFFFFF));
  // Low words: dropped - (2^28 - 64) below 129 as unsigned numbers; the high
  // words come out as 0, which compares as not below.
  const __m128i offset = _mm_sub_epi32(
      dropped, _mm_set1_epi64x(static_cast<long long>(0x8000000000000000ULL | (0x10000000 - 64))));
  const __m128i flipped = _mm_xor_si128(offset, _mm_set1_epi32(static_cast<int>(0x80000000U)));
  return _mm_cmplt_epi32(flipped, _mm_set1_epi32(static_cast<int>(0x80000000U + 129)));
}

// bernstein3(t, 0..3) of two lanes (t0 low, t1 high) as register pairs of
// doubles holding floats: basisValues on register pairs. A lane whose
// rounding is in doubt is taken from basisValues: a value near a float
// midpoint, or a parameter within 2^-40 of 0 or 1 (not equal), where basis
// values can fall below the normal floats.
inline void basisPair(float t0, float t1, __m128d* out) {
  const __m128d t = _mm_set_pd(t1, t0);
  const __m128d x = _mm_sub_pd(_mm_set1_pd(1.0), t);
  const __m128d x2 = _mm_mul_pd(x, x);
  const __m128d t2 = _mm_mul_pd(t, t);
  const __m128d three = _mm_set1_pd(3.0);
  const __m128d raw0 = _mm_mul_pd(x2, x);
  const __m128d raw1 = _mm_mul_pd(_mm_mul_pd(x2, t), three);
  const __m128d raw2 = _mm_mul_pd(_mm_mul_pd(t2, x), three);
  const __m128d raw3 = _mm_mul_pd(t2, t);
  out[0] = asStoredPair(raw0);
  out[1] = asStoredPair(raw1);
  out[2] = asStoredPair(raw2);
  out[3] = asStoredPair(raw3);
  const __m128i midpoint =
      _mm_or_si128(_mm_or_si128(nearFloatMidpoint(raw0), nearFloatMidpoint(raw1)),
                   _mm_or_si128(nearFloatMidpoint(raw2), nearFloatMidpoint(raw3)));
  const __m128d nearest = _mm_min_pd(t, x);
  const __m128d nearEnd = _mm_and_pd(_mm_cmplt_pd(nearest, _mm_set1_pd(0x1p-40)),
                                     _mm_cmpgt_pd(nearest, _mm_setzero_pd()));
  const int midpointBytes = _mm_movemask_epi8(midpoint);
  const int nearEndLanes = _mm_movemask_pd(nearEnd);
  const int lanes = ((midpointBytes & 0x000F) != 0 ? 1 : 0) |
                    ((midpointBytes & 0x0F00) != 0 ? 2 : 0) | nearEndLanes;
  if (lanes == 0) return;
  const float parameter[2] = {t0, t1};
  for (int h = 0; h < 2; ++h) {
    if ((lanes & (1 << h)) == 0) continue;
    float values[4];
    basisValues(parameter[h], values);
    for (int i = 0; i < 4; ++i) {
      double pair[2];
      _mm_storeu_pd(pair, out[i]);
      pair[h] = values[i];
      out[i] = _mm_loadu_pd(pair);
    }
  }
}

// blendLanes<4> with every double operation done on two register pairs
// (lanes 0, 1 and lanes 2, 3); each lane's operations and their order are
// exactly those of blendLanes. The two pairs are written out one beside the
// other so that their sums stay in registers.
void blendBatch(const PairedNodes& nodes, const float* s, const float* t, const float* u,
                Point3* out) {
  __m128d aLow[4], bLow[4], cLow[4], aHigh[4], bHigh[4], cHigh[4];
  basisPair(s[0], s[1], aLow);
  basisPair(u[0], u[1], bLow);
  basisPair(t[0], t[1], cLow);
  basisPair(s[2], s[3], aHigh);
  basisPair(u[2], u[3], bHigh);
  basisPair(t[2], t[3], cHigh);
  PairSums qLow;
  PairSums qHigh;
  std::size_t n = 0;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      const __m128d abLow = _mm_mul_pd(aLow[i], bLow[j]);
      const __m128d abHigh = _mm_mul_pd(aHigh[i], bHigh[j]);
      for (int k = 0; k < 4; ++k, ++n) {
        blendStep(nodes, n, abLow, cLow[k], qLow);
        blendStep(nodes, n, abHigh, cHigh[k], qHigh);
      }
    }
  }
  const PairSums* sums[2] = {&qLow, &qHigh};
  for (int p = 0; p < 2; ++p) {
    double x[2];
    double y[2];
    double z[2];
    _mm_storeu_pd(x, sums[p]->x);
    _mm_storeu_pd(y, sums[p]->y);
    _mm_storeu_pd(z, sums[p]->z);
    for (int h = 0; h < 2; ++h) {
      out[2 * p + h] =
          Point3{static_cast<float>(x[h]), static_cast<float>(y[h]), static_cast<float>(z[h])};
    }
  }
}

using BatchNodes = PairedNodes;
BatchNodes batchNodes(const ControlGrid& grid) { return pairedNodes(blendNodes(grid)); }
#else
constexpr int batchLanes = 4;
using BatchNodes = BlendNodes;
BatchNodes batchNodes(const ControlGrid& grid) { return blendNodes(grid); }
void blendBatch(const BlendNodes& nodes, const float* s, const float* t, const float* u,
                Point3* out) {
  blendLanes<batchLanes>(nodes, s, t, u, out);
}
#endif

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

int lastLiveIndex(std::int16_t triangleCount) {
  const int last = 3 * static_cast<int>(triangleCount);
  assert(last >= 0 && last <= meshLastIndex && "the live vertices fit the mesh array");
  return last;
}

// Deforms `vertices` in place as deformMesh deforms the live vertices, with
// progress(i) for each element i inside the box, in increasing order, before
// that element is moved. Returns how many were inside.
template <class Progress>
std::size_t deformSpan(const ControlGrid& grid, Point3 meshCentre, std::span<Point3> vertices,
                       const Progress& progress) {
  if (vertices.empty()) return 0;
  const BatchNodes nodes = batchNodes(grid);
  std::size_t pending[batchLanes];
  float s[batchLanes];
  float t[batchLanes];
  float u[batchLanes];
  Point3 q[batchLanes];
  int count = 0;
  std::size_t inside = 0;
  const auto flush = [&]() {
    for (int l = count; l < batchLanes; ++l) {  // unused lanes of a last, short batch
      s[l] = 0.0F;
      t[l] = 0.0F;
      u[l] = 0.0F;
    }
    blendBatch(nodes, s, t, u, q);
    for (int l = 0; l < count; ++l) vertices[pending[l]] = lessCentre(q[l], meshCentre);
    count = 0;
  };
  for (std::size_t n = 0; n < vertices.size(); ++n) {
    const BoxParameters box = boxParameters(grid.frozenGridScale, vertices[n]);
    if (!box.inside) continue;
    ++inside;
    progress(n);
    if (!box.formed) continue;
    pending[count] = n;
    s[count] = box.s;
    t[count] = box.t;
    u[count] = box.u;
    if (++count == batchLanes) flush();
  }
  if (count > 0) flush();
  return inside;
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

Point3 deformPointStraightforward(const ControlGrid& grid, float s, float t, float u) {
  Point3 q{0.0F, 0.0F, 0.0F};
  for (std::int16_t i = 0; i <= 3; ++i) {
    for (std::int16_t j = 0; j <= 3; ++j) {
      for (std::int16_t k = 0; k <= 3; ++k) {
        const float a = bernstein3(s, i);
        const float b = bernstein3(u, j);
        const float c = bernstein3(t, k);
        const float w = static_cast<float>(static_cast<double>(a) * b * c);
        const Point3& n = node(grid, i, j, k);
        q.x = static_cast<float>(static_cast<double>(n.x) * w + q.x);
        q.y = static_cast<float>(static_cast<double>(q.y) + static_cast<double>(n.y) * w);
        q.z = static_cast<float>(static_cast<double>(q.z) + static_cast<double>(n.z) * w);
      }
    }
  }
  return q;
}

void deformMesh(const ControlGrid& grid, Point3 meshCentre, Mesh& mesh, std::int16_t triangleCount,
                const std::function<void(std::int16_t)>& progress) {
  const auto live =
      std::span<Point3>(mesh).subspan(1, static_cast<std::size_t>(lastLiveIndex(triangleCount)));
  deformSpan(grid, meshCentre, live,
             [&progress](std::size_t n) { progress(static_cast<std::int16_t>(n + 1)); });
}

std::size_t deformVertices(const ControlGrid& grid, Point3 meshCentre, std::span<Point3> vertices) {
  return deformSpan(grid, meshCentre, vertices, [](std::size_t) {});
}

void deformMeshStraightforward(const ControlGrid& grid, Point3 meshCentre, Mesh& mesh,
                               std::int16_t triangleCount,
                               const std::function<void(std::int16_t)>& progress) {
  const int last = lastLiveIndex(triangleCount);
  for (int n = 1; n <= last; ++n) {
    Point3& vertex = mesh[static_cast<std::size_t>(n)];
    const BoxParameters box = boxParameters(grid.frozenGridScale, vertex);
    if (!box.inside) continue;
    progress(static_cast<std::int16_t>(n));
    if (!box.formed) continue;
    vertex = lessCentre(deformPointStraightforward(grid, box.s, box.t, box.u), meshCentre);
  }
}
