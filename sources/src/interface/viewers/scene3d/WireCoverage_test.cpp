// The fragments a translucent wireframe or point cloud piles on a pixel, and
// the opacity that makes them together as opaque as the object's surface:
// against grids of squares whose edges and corners are counted by hand.

#include <gtest/gtest.h>

#include <vtkCellArray.h>
#include <vtkNew.h>
#include <vtkPoints.h>
#include <vtkSmartPointer.h>

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>
#include <ostream>
#include <string>

#include "interface/viewers/scene3d/WireCoverage.h"

namespace {

using scene3d::DrawnAs;

// n x n unit squares in the plane z = 0, each cut into two triangles along
// its diagonal: per square, edges of 1 + 1 + sqrt(2) twice and six corners.
vtkSmartPointer<vtkPolyData> grid(int n) {
  vtkNew<vtkPoints> points;
  for (int y = 0; y <= n; ++y)
    for (int x = 0; x <= n; ++x) points->InsertNextPoint(x, y, 0.0);
  vtkNew<vtkCellArray> triangles;
  const auto id = [n](int x, int y) { return static_cast<vtkIdType>(y * (n + 1) + x); };
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const vtkIdType lower[3] = {id(x, y), id(x + 1, y), id(x + 1, y + 1)};
      const vtkIdType upper[3] = {id(x, y), id(x + 1, y + 1), id(x, y + 1)};
      triangles->InsertNextCell(3, lower);
      triangles->InsertNextCell(3, upper);
    }
  auto data = vtkSmartPointer<vtkPolyData>::New();
  data->SetPoints(points);
  data->SetPolys(triangles);
  return data;
}

const glm::dvec2 kViewport(800.0, 600.0);

// Clip space in which one unit of the grid spans `pixels` pixels on screen
// along x and y, facing the camera.
glm::dmat4 squaresOf(double pixels) {
  const glm::dmat4 toOrigin = glm::translate(glm::dmat4(1.0), glm::dvec3(-1.0, -1.0, 0.0));
  return glm::scale(toOrigin, glm::dvec3(2.0 * pixels / kViewport.x, 2.0 * pixels / kViewport.y, 1.0));
}

const double kSquarePerimeter = 2.0 * (2.0 + std::sqrt(2.0));

struct Case {
  const char* name;
  int squares;  // along each side of the grid
  double squarePixels;
  DrawnAs drawnAs;
  double lineWidth;
  double pointSize;
  double fragments;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class FragmentsPerPixel : public ::testing::TestWithParam<Case> {};

TEST_P(FragmentsPerPixel, CountsTheEdgesOrCornersDrawnOverTheAreaCovered) {
  const Case& c = GetParam();
  EXPECT_NEAR(scene3d::fragmentsPerPixel(grid(c.squares), squaresOf(c.squarePixels), kViewport, c.drawnAs,
                                         c.lineWidth, c.pointSize),
              c.fragments, 1e-9 * c.fragments);
}

INSTANTIATE_TEST_SUITE_P(
    Grids, FragmentsPerPixel,
    ::testing::Values(
        Case{"EdgesOfAPixel", 10, 1.0, DrawnAs::Wireframe, 1.0, 2.0, kSquarePerimeter},
        Case{"WideLinesOfHalfAPixel", 10, 0.5, DrawnAs::Wireframe, 2.0, 2.0, kSquarePerimeter * 2.0 / 0.5},
        // 320 000 triangles: a sample of them, spread over the whole grid.
        Case{"SampledLargeMesh", 400, 0.25, DrawnAs::Wireframe, 1.0, 2.0, kSquarePerimeter / 0.25},
        Case{"EdgesFarApartAreOneLayer", 10, 20.0, DrawnAs::Wireframe, 1.0, 2.0, 1.0},
        Case{"CornersOfAPixel", 10, 1.0, DrawnAs::Points, 1.0, 2.0, 6.0 * 4.0},
        Case{"CornersFarApart", 10, 10.0, DrawnAs::Points, 1.0, 2.0, 1.0},
        Case{"SurfaceIsOneLayer", 10, 0.1, DrawnAs::Surface, 1.0, 2.0, 1.0}),
    [](const auto& info) { return std::string(info.param.name); });

// Nothing to measure: no pile-up is assumed.
TEST(FragmentsPerPixel, OneWithoutAnAreaOnScreen) {
  const vtkSmartPointer<vtkPolyData> squares = grid(10);
  // Seen edge-on: the grid's plane through the eye.
  glm::dmat4 edgeOn(0.0);
  edgeOn[0][0] = 0.01;
  edgeOn[3][3] = 1.0;
  EXPECT_EQ(scene3d::fragmentsPerPixel(squares, edgeOn, kViewport, DrawnAs::Wireframe, 1.0, 2.0), 1.0);
  // Behind the camera.
  glm::dmat4 behind = squaresOf(0.1);
  behind[3][3] = -1.0;
  EXPECT_EQ(scene3d::fragmentsPerPixel(squares, behind, kViewport, DrawnAs::Wireframe, 1.0, 2.0), 1.0);
  EXPECT_EQ(scene3d::fragmentsPerPixel(vtkNew<vtkPolyData>(), squaresOf(0.1), kViewport, DrawnAs::Points, 1.0, 2.0),
            1.0);
  EXPECT_EQ(scene3d::fragmentsPerPixel(nullptr, squaresOf(0.1), kViewport, DrawnAs::Wireframe, 1.0, 2.0), 1.0);
}

// k fragments blended one over the other let (1 - a')^k of the background through.
TEST(FragmentOpacity, TheFragmentsOverAPixelAreAsOpaqueAsTheObject) {
  for (const double opacity : {0.05, 0.4, 0.5, 0.9})
    for (const double fragments : {1.5, 2.0, 6.8, 100.0}) {
      const double each = scene3d::fragmentOpacity(opacity, fragments);
      EXPECT_LT(each, opacity);
      EXPECT_NEAR(1.0 - std::pow(1.0 - each, fragments), opacity, 1e-12) << opacity << " over " << fragments;
    }
  EXPECT_EQ(scene3d::fragmentOpacity(0.4, 1.0), 0.4) << "one layer as drawn";
  EXPECT_EQ(scene3d::fragmentOpacity(1.0, 50.0), 1.0) << "an opaque object stays opaque";
  EXPECT_EQ(scene3d::fragmentOpacity(0.0, 50.0), 0.0);
}

}  // namespace
