// Tests of the scene drawing, read back from the pixels of an in-memory
// screen: the lines and colours of each grid style, the node marker, the mesh
// edges, the axes (also with a negative Hmax), the order of the redraw, the
// negated z of the primitives and the mapping that applyView sets.
#include "view/scene_drawing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <set>
#include <vector>

#include "deform/control_grid.h"
#include "geometry/point_transforms.h"
#include "screen/memory_backend.h"
#include "screen/screen.h"
#include "support/point_checks.h"
#include "support/test_names.h"
#include "view/view.h"

namespace {

class DrawingTest : public testing::Test {
 protected:
  void SetUp() override {
    screen.setGraphicsMode();
    setWorldLimits(view, -1.0F, -1.0F, 1.0F, 1.0F);
    setViewAngles(view, 0.0F, 0.0F, 0.0F);  // H = x, V = y
    setViewport(view, 0, 0, 479, 479);
    applyView(view, screen);
  }

  // The records a redraw reads, as the fixture holds them.
  Scene scene() const { return Scene{view, mesh, corners, grid, selection}; }

  // The screen pixel of window point (h, v) of the view, for a viewport 0..479.
  int pixelColumn(double h) const {
    return static_cast<int>(std::lround((h - std::fmin(view.Hmin, view.Hmax)) * 479.0 /
                                        std::fabs(view.Hmax - view.Hmin)));
  }
  int pixelRow(double v) const {
    return static_cast<int>(std::lround((std::fmax(view.Vmin, view.Vmax) - v) * 479.0 /
                                        std::fabs(view.Vmax - view.Vmin)));
  }

  // The colours other than 0 within `reach` pixels of window point (h, v).
  std::set<int> coloursNear(double h, double v, int reach = 1) const {
    std::set<int> colours;
    const int cx = pixelColumn(h), cy = pixelRow(v);
    for (int y = cy - reach; y <= cy + reach; ++y) {
      for (int x = cx - reach; x <= cx + reach; ++x) {
        const int c = screen.pixel(x, y);
        if (c != 0) colours.insert(c);
      }
    }
    return colours;
  }
  std::set<int> coloursNear(Point3 worldInXView, int reach = 1) const {
    return coloursNear(worldInXView.x, worldInXView.y, reach);
  }

  int countPixels(int colour) const {
    int count = 0;
    for (std::uint8_t p : screen.frame().pixels) count += p == colour ? 1 : 0;
    return count;
  }

  MemoryBackend backend{{}};
  Screen screen{backend};
  View view{};
  std::vector<Point3> mesh = std::vector<Point3>(10);  // positions, world coordinates
  std::vector<std::uint32_t> corners;                  // the drawn triangles' corners
  ControlGrid grid{};
  GridSelection selection{};
};

Point3 mid(Point3 a, Point3 b) {
  return Point3{(a.x + b.x) / 2.0F, (a.y + b.y) / 2.0F, (a.z + b.z) / 2.0F};
}

// A lattice whose 144 lines, seen along z, each have a midpoint at least 9
// pixels from every other line and 18 pixels from every node, and whose nodes
// lie at least 12 pixels apart. z differs per patch but is not seen.
void fillLattice(ControlGrid& grid) {
  for (int p = 0; p <= 3; ++p) {
    for (int r = 0; r <= 3; ++r) {
      for (int c = 0; c <= 3; ++c) {
        node(grid, c, r, p) = Point3{-0.67F + 0.12F * c + 0.01F * r + 0.41F * p,
                                     -0.64F - 0.09F * c + 0.42F * r + 0.12F * p, 0.3F * p - 0.5F};
      }
    }
  }
}

struct GridCase {
  const char* label;
  std::int16_t style;
  Highlight highlight;
  std::int16_t patch, col, row;
};

void PrintTo(const GridCase& c, std::ostream* out) { *out << c.label; }

class GridStyleTest : public DrawingTest, public testing::WithParamInterface<GridCase> {};

TEST_P(GridStyleTest, LinesCirclesAndColours) {
  const GridCase& c = GetParam();
  fillLattice(grid);
  selection = GridSelection{c.highlight, c.patch, c.col, c.row};
  screen.setColour(3);
  drawControlGrid(screen, view, grid, selection, c.style);
  // Every style that draws leaves colour 15; style 0 and unknown styles set none.
  const bool drawsSomething = (c.style >= 1 && c.style <= 3) || c.highlight == Highlight::Node;
  EXPECT_EQ(screen.colour(), drawsSomething ? 15 : 3);

  const bool sheets = c.style == 2 || c.style == 3;
  const auto sheetColour = [&](int p) {
    if (!sheets) return 0;
    return c.highlight == Highlight::Patch && p == c.patch ? 14 : 15;
  };
  const auto expectOnly = [](const std::set<int>& found, int colour) {
    if (colour == 0) {
      EXPECT_TRUE(found.empty());
    } else {
      EXPECT_EQ(found, std::set<int>{colour});
    }
  };
  const ControlGrid& g = grid;
  // The 24 lines inside each patch: rows and columns.
  for (int p = 0; p <= 3; ++p) {
    for (int b = 0; b <= 3; ++b) {
      for (int a = 0; a <= 2; ++a) {
        SCOPED_TRACE(testing::Message() << "patch " << p << " b " << b << " a " << a);
        expectOnly(coloursNear(mid(node(g, a, b, p), node(g, a + 1, b, p))), sheetColour(p));
        expectOnly(coloursNear(mid(node(g, b, a, p), node(g, b, a + 1, p))), sheetColour(p));
      }
    }
  }
  // The 48 lines joining neighbouring patches, white in style 3 only.
  for (int b = 0; b <= 3; ++b) {
    for (int p = 0; p <= 2; ++p) {
      for (int a = 0; a <= 3; ++a) {
        SCOPED_TRACE(testing::Message() << "join b " << b << " p " << p << " a " << a);
        expectOnly(coloursNear(mid(node(g, a, b, p), node(g, a, b, p + 1))), c.style == 3 ? 15 : 0);
      }
    }
  }
  // Node circles: every node in style 1; the selected node in yellow in Node mode.
  for (int p = 0; p <= 3; ++p) {
    for (int r = 0; r <= 3; ++r) {
      for (int col = 0; col <= 3; ++col) {
        SCOPED_TRACE(testing::Message() << "node " << col << " " << r << " " << p);
        const bool marked =
            c.highlight == Highlight::Node && col == c.col && r == c.row && p == c.patch;
        const std::set<int> found = coloursNear(node(g, col, r, p), 3);
        if (marked) {
          if (sheets) {
            EXPECT_TRUE(found.count(14));
          } else {
            EXPECT_EQ(found, std::set<int>{14});  // drawn last, over the white one
          }
        } else if (!sheets) {
          expectOnly(found, c.style == 1 ? 15 : 0);
        }
      }
    }
  }
  const bool yellowSheet = sheets && c.highlight == Highlight::Patch;
  if (!yellowSheet && c.highlight != Highlight::Node) {
    EXPECT_EQ(countPixels(14), 0);
  }
  if (c.highlight == Highlight::Node && !sheets && c.style != 1) {
    // Only the marker: a small circle of radius |Hmax| / 100, 2.4 pixels.
    EXPECT_GT(countPixels(14), 0);
    EXPECT_LE(countPixels(14), 30);
    EXPECT_EQ(countPixels(15), 0);
  }
  if (c.highlight != Highlight::Node && c.style != 1 && !sheets) {
    EXPECT_EQ(countPixels(0), Frame::width * Frame::height);
  }
}

INSTANTIATE_TEST_SUITE_P(Styles, GridStyleTest,
                         testing::Values(GridCase{"sheetsPatch1", 2, Highlight::Patch, 1, 0, 0},
                                         GridCase{"latticePatch2", 3, Highlight::Patch, 2, 0, 0},
                                         GridCase{"latticeNoMode", 3, Highlight::None, 2, 0, 0},
                                         GridCase{"sheetsNode", 2, Highlight::Node, 0, 3, 2},
                                         GridCase{"latticeObject", 3, Highlight::None, 1, 0, 0},
                                         GridCase{"circlesPatch", 1, Highlight::Patch, 1, 0, 0},
                                         GridCase{"circlesNode", 1, Highlight::Node, 3, 2, 1},
                                         GridCase{"noneNode", 0, Highlight::Node, 1, 0, 3},
                                         GridCase{"nonePatch", 0, Highlight::Patch, 1, 0, 0},
                                         GridCase{"otherStyleNode", 7, Highlight::Node, 2, 1, 1}),
                         LabelName{});

TEST_F(DrawingTest, RedrawClearsThenDrawsAxesMeshAndGridInOrder) {
  // Something inside the drawing area and something outside it (the panel side).
  screen.setScreenViewport(0, 0, 639, 479);
  screen.setScreenWindow(0.0F, 0.0F, 639.0F, 479.0F);
  screen.setColour(4);
  screen.drawLine(500, 379, 600, 379);  // pixel row 100
  applyView(view, screen);
  screen.drawLine(-0.9, 0.8, 0.9, 0.8);
  screen.setColour(15);

  // Every node at Q except node (1, 0, 0) at R: the sheets draw the segment Q-R only.
  const Point3 q{-0.8F, 0.5F, 0.0F}, r{-0.4F, 0.5F, 0.0F};
  grid.nodes.fill(q);
  node(grid, 1, 0, 0) = r;
  mesh[0] = Point3{0.9F, 0.9F, 0.0F};  // a position no corner names
  // Triangle 1: one edge on the positive x axis; triangle 2: one edge on the grid line Q-R.
  mesh[1] = Point3{0.1F, 0.0F, 0.0F};
  mesh[2] = Point3{0.3F, 0.0F, 0.0F};
  mesh[3] = Point3{0.2F, -0.3F, 0.4F};
  mesh[4] = q;
  mesh[5] = r;
  mesh[6] = Point3{-0.9F, -0.95F, 0.0F};
  mesh[7] = Point3{-0.2F, 0.6F, 0.0F};  // named by no corner either: never drawn
  corners = {1, 2, 3, 4, 5, 6};
  redrawScene(screen, scene(), 2);

  EXPECT_EQ(screen.pixel(550, 100), 4);
  EXPECT_TRUE(coloursNear(-0.5, 0.8).empty());
  EXPECT_EQ(screen.colour(), 15);
  // Axes in white, half the window long: x to (0.5, 0), y to (0, 0.5).
  EXPECT_EQ(coloursNear(0.4, 0.0), std::set<int>{15});
  EXPECT_EQ(coloursNear(0.0, 0.4), std::set<int>{15});
  EXPECT_TRUE(coloursNear(0.6, 0.0).empty());
  EXPECT_TRUE(coloursNear(-0.2, 0.0).empty());
  // The mesh in grey, drawn over the axis and under the grid.
  EXPECT_EQ(coloursNear(0.2, 0.0), std::set<int>{7});
  EXPECT_EQ(coloursNear(mid(mesh[2], mesh[3])), std::set<int>{7});
  EXPECT_EQ(coloursNear(mid(mesh[3], mesh[1])), std::set<int>{7});
  EXPECT_EQ(coloursNear(mid(mesh[5], mesh[6])), std::set<int>{7});
  EXPECT_EQ(coloursNear(mid(mesh[6], mesh[4])), std::set<int>{7});
  EXPECT_EQ(coloursNear(mid(mesh[4], mesh[5])), std::set<int>{15});
  EXPECT_TRUE(coloursNear(mid(mesh[0], mesh[1])).empty());
  EXPECT_TRUE(coloursNear(mid(mesh[7], mesh[8])).empty());
}

TEST_F(DrawingTest, NoTrianglesDrawNoMeshEdge) {
  mesh[1] = Point3{-0.5F, -0.5F, 0.0F};
  mesh[2] = Point3{0.5F, -0.5F, 0.0F};
  mesh[3] = Point3{0.0F, -0.8F, 0.0F};
  corners.clear();
  redrawScene(screen, scene(), 0);
  EXPECT_EQ(countPixels(7), 0);
  EXPECT_EQ(coloursNear(0.4, 0.0), std::set<int>{15});  // the axes still
  EXPECT_EQ(screen.colour(), 15);                       // also when the grid style sets no colour
}

// A negative Hmax turns all three axes toward the negative ends; the marker radius stays positive.
TEST_F(DrawingTest, NegativeHmaxDrawsAxesTowardNegativeEnds) {
  ASSERT_EQ(setWorldLimits(view, 1.0F, 1.0F, -1.0F, -1.0F), 1.0F);
  applyView(view, screen);
  setViewAngles(view, 0.4F, 0.4F, 0.0F);
  selection.highlight = Highlight::Node;
  node(grid, 0, 0, 0) = Point3{-0.6F, -0.6F, 0.0F};
  redrawScene(screen, scene(), 0);

  // World +x, +y, +z are drawn toward (0.921, -0.152), (0, 0.921), (0.389, 0.359).
  const double dirs[3][2] = {{0.921, -0.152}, {0.0, 0.921}, {0.389, 0.359}};
  for (const auto& d : dirs) {
    SCOPED_TRACE(testing::Message() << d[0] << " " << d[1]);
    EXPECT_EQ(coloursNear(-0.3 * d[0], -0.3 * d[1]), std::set<int>{15});
    EXPECT_TRUE(coloursNear(0.3 * d[0], 0.3 * d[1]).empty());
  }
  const Point3 marker = projectPoint(view, node(grid, 0, 0, 0));
  EXPECT_GT(countPixels(14), 0);
  EXPECT_TRUE(coloursNear(marker.x, marker.y, 3).count(14));
}

// The primitives draw (x, y, -z): in the view along Y, world +z lies to the right.
TEST_F(DrawingTest, PrimitivesNegateZ) {
  setViewAngles(view, 0.0F, degreesToRadians(90.0F), 0.0F);
  drawLine3D(screen, view, Point3{0.0F, 0.0F, 0.2F}, Point3{0.0F, 0.0F, 0.6F});
  EXPECT_EQ(coloursNear(0.4, 0.0), std::set<int>{15});
  EXPECT_TRUE(coloursNear(-0.4, 0.0).empty());
  EXPECT_TRUE(coloursNear(-0.1, 0.0).empty());
  EXPECT_TRUE(coloursNear(0.1, 0.0).empty());

  screen.setColour(14);
  drawMarker(screen, view, 0.05F, Point3{0.0F, 0.5F, 0.5F});
  // Radius 0.05 world units: 12 pixels around (0.5, 0.5).
  EXPECT_EQ(coloursNear(0.55, 0.5), std::set<int>{14});
  EXPECT_EQ(coloursNear(0.5, 0.45), std::set<int>{14});
  EXPECT_TRUE(coloursNear(0.5, 0.5, 3).empty());
  EXPECT_TRUE(coloursNear(-0.55, 0.5, 3).empty());
}

TEST_F(DrawingTest, ApplyViewMapsTheWindowOntoTheViewport) {
  View other;
  ASSERT_EQ(setWorldLimits(other, 0.0F, 0.0F, 10.0F, 5.0F), 1.0F);
  ASSERT_EQ(setViewport(other, 100, 50, 299, 249), 1.0F);
  ASSERT_EQ(setWorldLimits(other, 3.0F, 3.0F, 3.0F, 8.0F), 0.0F);  // refused: the old window stays
  applyView(other, screen);
  screen.setColour(12);
  screen.drawLine(-5.0, 2.5, 15.0, 2.5);  // clipped at the viewport edges
  screen.drawLine(0.0, 0.0, 0.0, 0.0);    // bottom left corner
  screen.drawLine(10.0, 5.0, 10.0, 5.0);  // top right corner
  EXPECT_EQ(screen.pixel(100, 249), 12);
  EXPECT_EQ(screen.pixel(299, 50), 12);
  EXPECT_EQ(screen.pixel(100, 150) + screen.pixel(100, 149), 12);
  EXPECT_EQ(screen.pixel(299, 150) + screen.pixel(299, 149), 12);
  EXPECT_EQ(screen.pixel(99, 150) + screen.pixel(99, 149), 0);
  EXPECT_EQ(screen.pixel(300, 150) + screen.pixel(300, 149), 0);
}

}  // namespace
