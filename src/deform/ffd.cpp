// Free-form deformation: each vertex inside the deformation box (centred on the
// world origin, half-size frozenGridScale) is replaced by the Bernstein blend of
// the 64 live grid nodes, less the mesh centre. The fast path forms 12 basis
// values a vertex instead of 192 and blends four vertices side by side, with
// exactly the same float roundings as the reference evaluation.
#include "deform/ffd.h"

#include <cmath>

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

// The four values bernstein3(t, 0..3). The cubes and squares are formed by
// multiplication, which stays within a few units in the last place of the
// power operation; a value is kept only when every double within 2^-47
// relative of it rounds to the same float (so it is bernstein3's float), and
// is otherwise taken from bernstein3 itself.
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
  constexpr int lanes = 4;
  const int last = lastLiveIndex(triangleCount);
  if (last == 0) return;
  const BlendNodes nodes = blendNodes(grid);
  int pending[lanes];
  float s[lanes];
  float t[lanes];
  float u[lanes];
  Point3 q[lanes];
  int count = 0;
  const auto flush = [&](int used) {
    blendLanes<lanes>(nodes, s, t, u, q);
    for (int l = 0; l < used; ++l) {
      mesh[static_cast<std::size_t>(pending[l])] = lessCentre(q[l], meshCentre);
    }
  };
  for (int n = 1; n <= last; ++n) {
    const BoxParameters box =
        boxParameters(grid.frozenGridScale, mesh[static_cast<std::size_t>(n)]);
    if (!box.inside) continue;
    progress(static_cast<std::int16_t>(n));
    if (!box.formed) continue;
    pending[count] = n;
    s[count] = box.s;
    t[count] = box.t;
    u[count] = box.u;
    if (++count == lanes) {
      flush(lanes);
      count = 0;
    }
  }
  if (count > 0) {
    for (int l = count; l < lanes; ++l) {
      s[l] = 0.0F;
      t[l] = 0.0F;
      u[l] = 0.0F;
    }
    flush(count);
  }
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
