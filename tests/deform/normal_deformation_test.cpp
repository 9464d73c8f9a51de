// Normals under the deformation: a grid of evenly spaced nodes (whose blend
// is the identity) keeps every normal, a grid whose even nodes went through
// a linear map A turns each normal as A^-T does (the Bernstein blend
// reproduces A exactly, so J = A), the normal stays
// square to the deformed triangle it belonged to, a vertex outside the box
// keeps its normal, and the Jacobian agrees with the blend's own differences.
#include "deform/normal_deformation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "deform/ffd.h"
#include "reference/deformation_reference.h"

namespace {

ControlGrid unitGrid(Point3 centre, Point3 scale = {1.0F, 1.0F, 1.0F}) {
  ControlGrid grid;
  grid.gridScale = scale;
  grid.frozenGridScale = scale;
  buildGrid(grid, centre);
  return grid;
}

// The grid of the box of half-size `h` whose nodes are evenly spaced (at
// thirds): its blend is the identity, so its Jacobian is 1. (The grid the
// load command builds has its inner nodes at 0.3, not 1/3.)
ControlGrid evenGrid(Point3 h) {
  ControlGrid grid = unitGrid({0, 0, 0}, h);
  for (int i = 0; i <= 3; ++i) {
    for (int j = 0; j <= 3; ++j) {
      for (int k = 0; k <= 3; ++k) {
        node(grid, i, j, k) = {static_cast<float>(h.x * (-1.0 + 2.0 * i / 3.0)),
                               static_cast<float>(h.y * (-1.0 + 2.0 * k / 3.0)),
                               static_cast<float>(h.z * (-1.0 + 2.0 * j / 3.0))};
      }
    }
  }
  return grid;
}

struct Matrix3 {
  double m[3][3];
};

Point3 times(const Matrix3& a, const Point3& p) {
  return {static_cast<float>(a.m[0][0] * p.x + a.m[0][1] * p.y + a.m[0][2] * p.z),
          static_cast<float>(a.m[1][0] * p.x + a.m[1][1] * p.y + a.m[1][2] * p.z),
          static_cast<float>(a.m[2][0] * p.x + a.m[2][1] * p.y + a.m[2][2] * p.z)};
}

// Every live node through `a` (about the world origin).
void mapNodes(ControlGrid& grid, const Matrix3& a) {
  for (int i = 0; i <= 3; ++i) {
    for (int j = 0; j <= 3; ++j) {
      for (int k = 0; k <= 3; ++k) node(grid, i, j, k) = times(a, node(grid, i, j, k));
    }
  }
}

Point3 unit(double x, double y, double z) {
  const double length = std::sqrt(x * x + y * y + z * z);
  return {static_cast<float>(x / length), static_cast<float>(y / length),
          static_cast<float>(z / length)};
}

// A^-T n, normalised (through the cofactors, det A > 0 or < 0 alike).
Point3 inverseTransposeTimes(const Matrix3& a, const Point3& n) {
  const auto& m = a.m;
  double c[3][3];
  for (int r = 0; r < 3; ++r) {
    for (int k = 0; k < 3; ++k) {
      const int r1 = (r + 1) % 3;
      const int r2 = (r + 2) % 3;
      const int k1 = (k + 1) % 3;
      const int k2 = (k + 2) % 3;
      c[r][k] = m[r1][k1] * m[r2][k2] - m[r1][k2] * m[r2][k1];
    }
  }
  const double det = m[0][0] * c[0][0] + m[0][1] * c[0][1] + m[0][2] * c[0][2];
  const double s = det < 0 ? -1.0 : 1.0;
  return unit(s * (c[0][0] * n.x + c[0][1] * n.y + c[0][2] * n.z),
              s * (c[1][0] * n.x + c[1][1] * n.y + c[1][2] * n.z),
              s * (c[2][0] * n.x + c[2][1] * n.y + c[2][2] * n.z));
}

void expectNear(const Point3& a, const Point3& b, float bound, const char* what) {
  EXPECT_NEAR(a.x, b.x, bound) << what;
  EXPECT_NEAR(a.y, b.y, bound) << what;
  EXPECT_NEAR(a.z, b.z, bound) << what;
}

struct Sample {
  std::vector<Point3> positions;
  std::vector<Point3> normals;
};

// Seeded points inside the box of half-size `h` and random unit normals.
Sample sample(Point3 h, unsigned seed, std::size_t count = 200) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> part(-1.0F, 1.0F);
  Sample out;
  for (std::size_t k = 0; k < count; ++k) {
    out.positions.push_back({part(random) * h.x, part(random) * h.y, part(random) * h.z});
    out.normals.push_back(unit(part(random), part(random), part(random) + 0.01));
  }
  return out;
}

TEST(DeformNormals, EvenGridKeepsEveryNormal) {
  for (const Point3 scale : {Point3{1, 1, 1}, Point3{0.5F, 2.0F, 3.0F}}) {
    const ControlGrid grid = evenGrid(scale);
    Sample s = sample(scale, 7);
    const std::vector<Point3> before = s.normals;
    deformNormals(grid, s.positions, s.normals);
    for (std::size_t k = 0; k < before.size(); ++k) expectNear(s.normals[k], before[k], 3e-7F, "kept");
  }
}

struct LinearCase {
  const char* label;
  Matrix3 a;
};

const LinearCase linearCases[] = {
    {"stretch", {{{2, 0, 0}, {0, 1, 0}, {0, 0, 0.5}}}},
    {"shear", {{{1, 0.75, 0}, {0, 1, 0}, {0.25, 0, 1}}}},
    {"turn and stretch", {{{0, -1.5, 0}, {1, 0, 0}, {0, 0, 1.25}}}},
    {"mirror", {{{-1, 0, 0}, {0, 1, 0.5}, {0, 0, 1}}}},
};

class LinearGrid : public testing::TestWithParam<LinearCase> {};

// The blend of nodes moved by A is A itself, so J = A everywhere; the new
// normal is A^-T n, and it stays square to the edges of the triangles it
// belonged to.
TEST_P(LinearGrid, TurnsNormalsAsTheInverseTranspose) {
  const Matrix3& a = GetParam().a;
  ControlGrid grid = evenGrid({1, 1, 1});
  mapNodes(grid, a);
  Sample s = sample({1, 1, 1}, 11);
  const std::vector<Point3> before = s.normals;
  deformNormals(grid, s.positions, s.normals);
  for (std::size_t k = 0; k < before.size(); ++k) {
    expectNear(s.normals[k], inverseTransposeTimes(a, before[k]), 2e-6F, GetParam().label);
    // An edge square to the old normal stays square to the new one.
    const Point3& n = before[k];
    const Point3 edge = std::fabs(n.x) < 0.9F ? unit(0, n.z, -n.y) : unit(n.y, -n.x, 0);
    const Point3 moved = times(a, edge);
    const Point3& m = s.normals[k];
    EXPECT_NEAR(moved.x * m.x + moved.y * m.y + moved.z * m.z, 0.0, 1e-5) << GetParam().label;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, LinearGrid, testing::ValuesIn(linearCases),
                         [](const auto& info) {
                           std::string name = info.param.label;
                           for (char& c : name) c = c == ' ' ? '_' : c;
                           return name;
                         });

TEST(DeformNormals, VertexOutsideTheBoxKeepsItsNormal) {
  ControlGrid grid = evenGrid({1, 1, 1});
  mapNodes(grid, linearCases[1].a);
  std::vector<Point3> positions = {{1.5F, 0, 0}, {0, 0, -1.0001F}, {1, 1, 1}};
  std::vector<Point3> normals = {unit(1, 1, 0), unit(0, 1, 1), unit(1, 0, 0)};
  const std::vector<Point3> before = normals;
  deformNormals(grid, positions, normals);
  EXPECT_EQ(normals[0], before[0]);
  EXPECT_EQ(normals[1], before[1]);
  EXPECT_NE(normals[2], before[2]);  // on the box's corner: inside
}

// On a bent grid the Jacobian is the limit of the blend's differences.
TEST(DeformJacobian, AgreesWithTheBlendsDifferences) {
  ControlGrid grid = unitGrid({0, 0, 0}, {1.0F, 2.0F, 0.5F});
  std::mt19937 random(5);
  std::uniform_real_distribution<float> wobble(-0.3F, 0.3F);
  for (Point3& n : grid.nodes) n = {n.x + wobble(random), n.y + wobble(random), n.z + wobble(random)};
  const Point3 h = grid.frozenGridScale;
  for (const Point3 p : {Point3{0.1F, 0.2F, -0.3F}, Point3{-0.7F, 1.5F, 0.25F}}) {
    const double s = (p.x + h.x) / (2.0 * h.x);
    const double t = (p.y + h.y) / (2.0 * h.y);
    const double u = (p.z + h.z) / (2.0 * h.z);
    const DeformJacobian j = deformJacobian(grid, h, s, t, u);
    const double step = 1e-3;
    const double params[3] = {s, t, u};
    for (int axis = 0; axis < 3; ++axis) {
      double up[3] = {s, t, u};
      double down[3] = {s, t, u};
      up[axis] = params[axis] + step;
      down[axis] = params[axis] - step;
      const Point3 a = deformPointStraightforward(grid, static_cast<float>(up[0]),
                                                  static_cast<float>(up[1]), static_cast<float>(up[2]));
      const Point3 b = deformPointStraightforward(grid, static_cast<float>(down[0]),
                                                  static_cast<float>(down[1]),
                                                  static_cast<float>(down[2]));
      const double width = 2.0 * step * 2.0 * (axis == 0 ? h.x : axis == 1 ? h.y : h.z);
      EXPECT_NEAR(j.entries[0 * 3 + axis], (a.x - b.x) / width, 2e-3) << axis;
      EXPECT_NEAR(j.entries[1 * 3 + axis], (a.y - b.y) / width, 2e-3) << axis;
      EXPECT_NEAR(j.entries[2 * 3 + axis], (a.z - b.z) / width, 2e-3) << axis;
    }
  }
}

}  // namespace
