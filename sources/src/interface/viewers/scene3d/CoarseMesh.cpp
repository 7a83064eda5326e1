#include "interface/viewers/scene3d/CoarseMesh.h"

#include <vtkCellArray.h>
#include <vtkCubeSource.h>
#include <vtkMath.h>
#include <vtkIdTypeArray.h>
#include <vtkPoints.h>
#include <vtkQuadricClustering.h>

namespace scene3d {

MeshArrays meshArrays(vtkPolyData* data) {
  MeshArrays arrays;
  if (!data || !data->GetPoints() || !data->GetPolys()) return arrays;
  arrays.points = data->GetPoints()->GetData();
  arrays.offsets = data->GetPolys()->GetOffsetsArray();
  arrays.connectivity = data->GetPolys()->GetConnectivityArray();
  return arrays;
}

namespace {

vtkIdType triangleCount(const MeshArrays& arrays) {
  return arrays.offsets && arrays.offsets->GetNumberOfTuples() > 0 ? arrays.offsets->GetNumberOfTuples() - 1 : 0;
}

// A copy of the values: GetTuple with a buffer of the caller's own is the
// reading that keeps no state in the array.
vtkSmartPointer<vtkIdTypeArray> idsOf(vtkDataArray& source) {
  auto ids = vtkSmartPointer<vtkIdTypeArray>::New();
  const vtkIdType count = source.GetNumberOfTuples();
  ids->SetNumberOfValues(count);
  double value = 0.0;
  for (vtkIdType i = 0; i < count; ++i) {
    source.GetTuple(i, &value);
    ids->SetValue(i, static_cast<vtkIdType>(value));
  }
  return ids;
}

}  // namespace

vtkSmartPointer<vtkPolyData> coarseMesh(const MeshArrays& arrays) {
  if (!arrays.points || triangleCount(arrays) == 0 || arrays.points->GetNumberOfComponents() != 3) return nullptr;
  vtkNew<vtkPoints> points;
  points->SetDataTypeToFloat();
  const vtkIdType pointCount = arrays.points->GetNumberOfTuples();
  points->SetNumberOfPoints(pointCount);
  double xyz[3];
  for (vtkIdType i = 0; i < pointCount; ++i) {
    arrays.points->GetTuple(i, xyz);
    points->SetPoint(i, xyz);
  }
  vtkNew<vtkCellArray> polys;
  polys->SetData(idsOf(*arrays.offsets), idsOf(*arrays.connectivity));
  vtkNew<vtkPolyData> copy;
  copy->SetPoints(points);
  copy->SetPolys(polys);

  vtkNew<vtkQuadricClustering> clustering;
  clustering->SetInputData(copy);
  clustering->AutoAdjustNumberOfDivisionsOn();
  clustering->SetNumberOfDivisions(kCoarseDivisions, kCoarseDivisions, kCoarseDivisions);
  clustering->Update();
  auto coarse = vtkSmartPointer<vtkPolyData>::New();
  coarse->ShallowCopy(clustering->GetOutput());
  return coarse;
}

vtkSmartPointer<vtkPolyData> boundingBoxMesh(vtkPolyData* data) {
  if (!data) return nullptr;
  double bounds[6];
  data->GetBounds(bounds);
  if (!vtkMath::AreBoundsInitialized(bounds)) return nullptr;
  vtkNew<vtkCubeSource> box;
  box->SetBounds(bounds);
  box->Update();
  auto mesh = vtkSmartPointer<vtkPolyData>::New();
  mesh->ShallowCopy(box->GetOutput());
  return mesh;
}

}  // namespace scene3d
