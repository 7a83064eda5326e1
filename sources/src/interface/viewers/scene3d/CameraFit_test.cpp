// The camera placement that frames a set of points, checked through the
// toolkit's own projection of a camera put there.

#include <gtest/gtest.h>

#include <vtkMatrix4x4.h>
#include <vtkNew.h>
#include <vtkCamera.h>

#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "interface/viewers/scene3d/CameraFit.h"

namespace {

using scene3d::CameraPlacement;
using scene3d::fitCamera;
using scene3d::ViewFrustum;

// The extent of the points in normalised device coordinates (-1 to 1 from
// edge to edge) as the toolkit projects them, and the least depth.
struct Drawn {
  double left = std::numeric_limits<double>::max();
  double right = -std::numeric_limits<double>::max();
  double bottom = std::numeric_limits<double>::max();
  double top = -std::numeric_limits<double>::max();
  double nearest = std::numeric_limits<double>::max();
};

Drawn drawn(const std::vector<glm::dvec3>& points, const CameraPlacement& placement, const glm::dvec3& up,
            const ViewFrustum& frustum) {
  vtkNew<vtkCamera> camera;
  camera->SetPosition(placement.position.x, placement.position.y, placement.position.z);
  camera->SetFocalPoint(placement.focalPoint.x, placement.focalPoint.y, placement.focalPoint.z);
  camera->SetViewUp(up.x, up.y, up.z);
  camera->SetViewAngle(frustum.viewAngle);
  camera->SetUseHorizontalViewAngle(frustum.horizontalViewAngle);
  vtkMatrix4x4* project = camera->GetCompositeProjectionTransformMatrix(frustum.aspect, -1.0, 1.0);
  vtkMatrix4x4* view = camera->GetViewTransformMatrix();
  Drawn d;
  for (const glm::dvec3& p : points) {
    double in[4] = {p.x, p.y, p.z, 1.0};
    double out[4];
    project->MultiplyPoint(in, out);
    d.left = std::min(d.left, out[0] / out[3]);
    d.right = std::max(d.right, out[0] / out[3]);
    d.bottom = std::min(d.bottom, out[1] / out[3]);
    d.top = std::max(d.top, out[1] / out[3]);
    double eye[4];
    view->MultiplyPoint(in, eye);
    d.nearest = std::min(d.nearest, -eye[2]);
  }
  return d;
}

// The bundled example in outline: source 0.1 m before the sample, a 38 mm
// screen 0.2 m behind it, a 10 mm sample.
std::vector<glm::dvec3> setUp() {
  std::vector<glm::dvec3> points{{0.0, 0.0, -0.1}};
  for (double x : {-0.0192, 0.0192})
    for (double y : {-0.0192, 0.0192}) points.emplace_back(x, y, 0.2);
  for (int corner = 0; corner < 8; ++corner)
    points.emplace_back(corner & 1 ? 0.005 : -0.005, corner & 2 ? 0.005 : -0.005, corner & 4 ? 0.005 : -0.005);
  return points;
}

// A unit cube far off the origin.
std::vector<glm::dvec3> offCube() {
  std::vector<glm::dvec3> points;
  for (int corner = 0; corner < 8; ++corner)
    points.emplace_back(corner & 1 ? 101.0 : 100.0, corner & 2 ? 6.0 : 5.0, corner & 4 ? -2.0 : -3.0);
  return points;
}

TEST(CameraFit, ThePointsFillTheViewButForTheMarginCentred) {
  // The isometric direction of the view, and the three side views.
  const glm::dvec3 isometric{-std::sin(glm::radians(120.0)) * std::cos(glm::radians(20.0)),
                             -std::sin(glm::radians(20.0)),
                             -std::cos(glm::radians(120.0)) * std::cos(glm::radians(20.0))};
  struct Case {
    std::string name;
    std::vector<glm::dvec3> points;
    glm::dvec3 direction;
    glm::dvec3 up;
    ViewFrustum frustum;
  };
  const ViewFrustum wide{30.0, false, 1.6, 0.9};
  const ViewFrustum tall{30.0, false, 0.5, 0.9};
  const ViewFrustum horizontal{40.0, true, 1.3, 0.8};
  const Case cases[] = {
      {"set-up, isometric, wide", setUp(), isometric, {0, 1, 0}, wide},
      {"set-up, isometric, tall", setUp(), isometric, {0, 1, 0}, tall},
      {"set-up, from the side", setUp(), {0, -1, 0}, {0, 0, 1}, wide},
      {"set-up, along the beam", setUp(), {0, 0, -1}, {0, 1, 0}, wide},
      {"set-up, horizontal angle", setUp(), {1, 0, 0}, {0, 0, 1}, horizontal},
      {"cube far off, isometric", offCube(), isometric, {0, 1, 0}, tall},
  };
  for (const Case& c : cases) {
    const auto placement = fitCamera(c.points, c.direction, c.up, c.frustum);
    ASSERT_TRUE(placement) << c.name;
    EXPECT_LT(glm::length(glm::cross(placement->focalPoint - placement->position, c.direction)),
              1e-9 * glm::length(placement->focalPoint - placement->position))
        << c.name << ": the camera looks the way it was given";
    const Drawn d = drawn(c.points, *placement, c.up, c.frustum);
    const double fill = c.frustum.fill;
    EXPECT_GT(d.nearest, 0.0) << c.name;
    EXPECT_GE(d.left, -fill - 1e-9) << c.name;
    EXPECT_LE(d.right, fill + 1e-9) << c.name;
    EXPECT_GE(d.bottom, -fill - 1e-9) << c.name;
    EXPECT_LE(d.top, fill + 1e-9) << c.name;
    // As close as may be: one extent spans the fill.
    EXPECT_NEAR(std::max(d.right - d.left, d.top - d.bottom), 2.0 * fill, 1e-6) << c.name;
    EXPECT_NEAR(d.left + d.right, 0.0, 1e-6) << c.name << ": centred across";
    EXPECT_NEAR(d.bottom + d.top, 0.0, 1e-6) << c.name << ": centred upwards";
  }
}

// As the toolkit's reset does, a lone point is framed as a ball of radius 0.5.
TEST(CameraFit, ALonePointIsFramedAsABallAboutIt) {
  const ViewFrustum frustum{30.0, false, 2.0, 0.9};
  const auto placement = fitCamera({{1.0, 2.0, 3.0}, {1.0, 2.0, 3.0}}, {0, 0, -1}, {0, 1, 0}, frustum);
  ASSERT_TRUE(placement);
  const Drawn d = drawn({{1.0, 2.0, 3.0}}, *placement, {0, 1, 0}, frustum);
  EXPECT_NEAR(d.left, 0.0, 1e-9);
  EXPECT_NEAR(d.top, 0.0, 1e-9);
  const Drawn ball = drawn({{1.0, 2.5, 3.0}, {1.0, 1.5, 3.0}}, *placement, {0, 1, 0}, frustum);
  EXPECT_LE(ball.top, 0.9 + 1e-9);
  EXPECT_GT(ball.top, 0.5);
}

TEST(CameraFit, NoPlacementWithoutAUsableFrame) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const ViewFrustum frustum;
  const std::vector<glm::dvec3> points = setUp();
  EXPECT_FALSE(fitCamera({}, {0, 0, -1}, {0, 1, 0}, frustum)) << "no points";
  EXPECT_FALSE(fitCamera({{0, 0, 0}, {nan, 0, 0}}, {0, 0, -1}, {0, 1, 0}, frustum)) << "a NaN point";
  EXPECT_FALSE(fitCamera(points, {0, 0, 0}, {0, 1, 0}, frustum)) << "no direction";
  EXPECT_FALSE(fitCamera(points, {0, 1, 0}, {0, 2, 0}, frustum)) << "up along the direction";
  EXPECT_FALSE(fitCamera(points, {0, 0, -1}, {0, 1, 0}, {180.0, false, 1.0, 0.9})) << "a flat angle";
  EXPECT_FALSE(fitCamera(points, {0, 0, -1}, {0, 1, 0}, {30.0, false, 0.0, 0.9})) << "no aspect";
  EXPECT_FALSE(fitCamera(points, {0, 0, -1}, {0, 1, 0}, {30.0, false, 1.0, 0.0})) << "no fill";
}

// The planes hold the set-up's ball about the focal point; tracks beyond it
// widen them only as far as the set-up's near plane allows.
TEST(DepthRange, TheSetUpIsAlwaysBetweenThePlanes) {
  const double ratio = 1e-5;
  struct Row {
    const char* name;
    double distance, reach, widerReach;
    double nearPlane, farPlane;
  };
  const Row rows[] = {
      {"outside the set-up", 2.0, 0.5, 0.0, 0.99 * 1.5, 1.01 * 2.5},
      {"inside the set-up", 0.0003, 0.5, 0.0, ratio * 1.01 * 0.5003, 1.01 * 0.5003},
      {"tracks a kilometre away", 2.0, 0.5, 1000.0, ratio * 1.01 * 1002.0, 1.01 * 1002.0},
      // The set-up's near plane over the ratio: the tracks stop there.
      {"tracks beyond what the depth buffer spans", 2.0, 0.5, 1e6, 0.99 * 1.5, 0.99 * 1.5 / ratio},
      {"tracks inside the set-up", 2.0, 0.5, 0.2, 0.99 * 1.5, 1.01 * 2.5},
  };
  for (const Row& row : rows) {
    const scene3d::DepthRange range = scene3d::depthRangeAround(row.distance, row.reach, row.widerReach, ratio);
    EXPECT_NEAR(range.nearPlane, row.nearPlane, 1e-9 * row.farPlane) << row.name;
    EXPECT_NEAR(range.farPlane, row.farPlane, 1e-9 * row.farPlane) << row.name;
  }
}

}  // namespace
