/*
 * Joins several polygon meshes into one that can be drawn as a single object. Each part's points
 * are moved by its matrix and its colour is written to each of them, because the joined mesh has
 * no matrix or colour per part. Point ids are renumbered to follow the points of the parts before.
 */
#include "interface/viewers/scene3d/MergedObjects.h"

#include <vtkCellArray.h>
#include <vtkCellArrayIterator.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkUnsignedCharArray.h>

#include <glm/vec4.hpp>

#include <algorithm>
#include <cmath>

namespace scene3d {

namespace {

// Clamped before the cast, which would wrap values outside 0 to 255; 0.5 gives 127.5, rounded to
// 128.
unsigned char channel(double value) {
  return static_cast<unsigned char>(std::lround(std::clamp(value, 0.0, 1.0) * 255.0));
}

}  // namespace

// The merge copies polygons alone, so a mesh with vertices, lines or strips would lose them.
bool mergeable(vtkPolyData* data) {
  return data && data->GetNumberOfVerts() == 0 && data->GetNumberOfLines() == 0 && data->GetNumberOfStrips() == 0;
}

vtkSmartPointer<vtkPolyData> mergedPolyData(const std::vector<MergedPart>& parts) {
  if (parts.empty()) return nullptr;
  vtkIdType points = 0;
  for (const MergedPart& part : parts) points += part.data->GetNumberOfPoints();
  vtkNew<vtkPoints> merged;
  merged->SetDataTypeToFloat();
  merged->SetNumberOfPoints(points);
  vtkNew<vtkUnsignedCharArray> colours;
  colours->SetName("Colors");
  colours->SetNumberOfComponents(4);
  colours->SetNumberOfTuples(points);
  vtkNew<vtkCellArray> polygons;
  vtkIdType first = 0;
  std::vector<vtkIdType> ids;
  for (const MergedPart& part : parts) {
    const vtkIdType count = part.data->GetNumberOfPoints();
    const unsigned char rgba[4] = {channel(part.colour[0]), channel(part.colour[1]), channel(part.colour[2]),
                                   channel(part.colour[3])};
    for (vtkIdType i = 0; i < count; ++i) {
      double p[3];
      part.data->GetPoint(i, p);
      // The resulting w is dropped, so the matrix must be affine.
      const glm::vec4 posed = part.matrix * glm::vec4(float(p[0]), float(p[1]), float(p[2]), 1.0f);
      merged->SetPoint(first + i, posed.x, posed.y, posed.z);
      colours->SetTypedTuple(first + i, rgba);
    }
    auto cells = vtk::TakeSmartPointer(part.data->GetPolys()->NewIterator());
    for (cells->GoToFirstCell(); !cells->IsDoneWithTraversal(); cells->GoToNextCell()) {
      vtkIdType size = 0;
      const vtkIdType* cell = nullptr;
      cells->GetCurrentCell(size, cell);
      ids.assign(cell, cell + size);
      // Ids count from zero within a part: after a part of 8 points, id 0 becomes 8. The shift is
      // made on a copy, which leaves the part's own cells as they were.
      for (vtkIdType& id : ids) id += first;
      polygons->InsertNextCell(size, ids.data());
    }
    first += count;
  }
  auto data = vtkSmartPointer<vtkPolyData>::New();
  data->SetPoints(merged);
  data->SetPolys(polygons);
  data->GetPointData()->SetScalars(colours);
  return data;
}

}  // namespace scene3d
