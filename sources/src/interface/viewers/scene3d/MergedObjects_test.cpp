// The merged copy of many small objects: each part's polygons, its points
// posed by its matrix, its colour on every point of it.

#include "interface/viewers/scene3d/MergedObjects.h"

#include <gtest/gtest.h>

#include <vtkCellArray.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkUnsignedCharArray.h>

#include <glm/gtc/matrix_transform.hpp>

namespace {

// A triangle and a quad, three and four points of their own.
vtkSmartPointer<vtkPolyData> triangleAndQuad() {
  vtkNew<vtkPoints> points;
  const double corners[7][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
  for (const auto& p : corners) points->InsertNextPoint(p);
  vtkNew<vtkCellArray> polys;
  const vtkIdType triangle[] = {0, 1, 2};
  const vtkIdType quad[] = {3, 4, 5, 6};
  polys->InsertNextCell(3, triangle);
  polys->InsertNextCell(4, quad);
  auto data = vtkSmartPointer<vtkPolyData>::New();
  data->SetPoints(points);
  data->SetPolys(polys);
  return data;
}

TEST(MergedObjects, EachPartPosedAndColouredPointByPoint) {
  const auto shape = triangleAndQuad();
  const glm::mat4 moved = glm::translate(glm::mat4(1.0f), {10.0f, 0.0f, 0.0f});
  const glm::mat4 turned = glm::rotate(glm::mat4(1.0f), glm::radians(90.0f), {0.0f, 0.0f, 1.0f});
  const auto merged = scene3d::mergedPolyData(
      {{shape, moved, {1.0, 0.0, 0.0, 1.0}}, {shape, turned * glm::scale(glm::mat4(1.0f), glm::vec3(2.0f)), {0.0, 0.5, 1.0, 0.25}}});
  ASSERT_NE(merged, nullptr);
  ASSERT_EQ(merged->GetNumberOfPoints(), 14);
  ASSERT_EQ(merged->GetNumberOfPolys(), 4);
  const auto point = [&](vtkIdType i) {
    double p[3];
    merged->GetPoint(i, p);
    return glm::dvec3(p[0], p[1], p[2]);
  };
  EXPECT_NEAR(glm::distance(point(1), glm::dvec3(11, 0, 0)), 0.0, 1e-6) << "moved";
  EXPECT_NEAR(glm::distance(point(7 + 1), glm::dvec3(0, 2, 0)), 0.0, 1e-6) << "scaled, then turned";
  EXPECT_NEAR(glm::distance(point(7 + 5), glm::dvec3(-2, 2, 2)), 0.0, 1e-6);
  // The second part's cells name its own points.
  vtkNew<vtkIdList> cell;
  merged->GetPolys()->GetCellAtId(3, cell);
  ASSERT_EQ(cell->GetNumberOfIds(), 4);
  EXPECT_EQ(cell->GetId(0), 10);
  EXPECT_EQ(cell->GetId(3), 13);
  auto* colours = vtkUnsignedCharArray::SafeDownCast(merged->GetPointData()->GetScalars());
  ASSERT_NE(colours, nullptr);
  ASSERT_EQ(colours->GetNumberOfComponents(), 4);
  const unsigned char red[4] = {255, 0, 0, 255};
  const unsigned char blue[4] = {0, 128, 255, 64};
  for (vtkIdType i = 0; i < 14; ++i)
    for (int k = 0; k < 4; ++k) EXPECT_EQ(colours->GetTypedComponent(i, k), (i < 7 ? red : blue)[k]) << i << ", " << k;

  EXPECT_EQ(scene3d::mergedPolyData({}), nullptr);
}

// Only surfaces are merged: points and lines are drawn at sizes of their own.
TEST(MergedObjects, OnlySurfacesAreMerged) {
  const auto shape = triangleAndQuad();
  EXPECT_TRUE(scene3d::mergeable(shape));
  EXPECT_FALSE(scene3d::mergeable(nullptr));
  vtkNew<vtkCellArray> lines;
  const vtkIdType line[] = {0, 1};
  lines->InsertNextCell(2, line);
  shape->SetLines(lines);
  EXPECT_FALSE(scene3d::mergeable(shape));
}

}  // namespace
