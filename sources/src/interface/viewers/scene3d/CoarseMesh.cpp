/*
 * Chooses and builds light substitutes for heavy meshes in two separate steps. A division count is
 * first picked for each mesh from the triangle counts of the whole scene, then a mesh is clustered
 * on a grid of that size. The clustering starts from array references taken out of the poly data
 * beforehand, so it needs no access to the poly data object itself. A plain box around the bounds
 * is available without any clustering.
 */
#include "interface/viewers/scene3d/CoarseMesh.h"

#include <vtkCellArray.h>
#include <vtkCubeSource.h>
#include <vtkMath.h>
#include <vtkIdTypeArray.h>
#include <vtkPoints.h>
#include <vtkQuadricClustering.h>

#include <algorithm>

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

// Offsets hold one entry more than there are cells: two triangles give 0, 3, 6.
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

namespace {

double keptOnGrid(int divisions) { return 7.0 * divisions * divisions; }

// The finest grid whose stand-in fits the share; 0 when it would not make the
// mesh much smaller.
int gridFor(double triangles, double share) {
  // Doubling the divisions quadruples the estimate: a share of 2000 admits 16 (1792 triangles) but
  // not 32 (7168). The coarsest grid is taken without a test, so a share below 28 still starts
  // from 2.
  int divisions = kCoarsestDivisions;
  while (divisions < kCoarseDivisions && keptOnGrid(2 * divisions) <= share) divisions *= 2;
  return keptOnGrid(divisions) <= 0.5 * triangles ? divisions : 0;
}

}  // namespace

std::vector<int> standInDivisions(const std::vector<vtkIdType>& triangles) {
  std::vector<int> grids(triangles.size(), 0);
  double shared = 0.0;
  for (vtkIdType t : triangles) shared += static_cast<double>(t);
  if (!(shared > static_cast<double>(kCoarseFromTriangles))) return grids;
  // Objects are settled once drawn as they are or on the finest grid: each
  // pass shares what the settled ones leave among the others.
  std::vector<bool> settled(triangles.size(), false);
  double budget = kCoarseSceneTriangles;
  for (bool settling = true; settling && shared > 0.0;) {
    settling = false;
    double used = 0.0, settledTriangles = 0.0;
    for (std::size_t i = 0; i < triangles.size(); ++i) {
      if (settled[i]) continue;
      const double t = static_cast<double>(triangles[i]);
      // For 320000 and 512 triangles, the first object settles on grid 32, while the second has a
      // share of about 319 and gets grid 4. The next pass offers it the remaining 192832; grid 32
      // would not halve it, so it ends at 0.
      grids[i] = gridFor(t, t * std::max(budget, 0.0) / shared);
      if (grids[i] != 0 && grids[i] != kCoarseDivisions) continue;
      settled[i] = settling = true;
      used += grids[i] != 0 ? keptOnGrid(grids[i]) : t;
      settledTriangles += t;
    }
    // Subtracted only after the pass, so that all objects in it are measured against the same
    // budget and total. Objects drawn as they are may use more than their shares and push the
    // budget below zero, hence the clamp above.
    budget -= used;
    shared -= settledTriangles;
  }
  return grids;
}

vtkSmartPointer<vtkPolyData> coarseMesh(const MeshArrays& arrays, int divisions) {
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
  clustering->SetNumberOfDivisions(divisions, divisions, divisions);
  clustering->Update();
  auto coarse = vtkSmartPointer<vtkPolyData>::New();
  coarse->ShallowCopy(clustering->GetOutput());
  return coarse;
}

vtkSmartPointer<vtkPolyData> boundingBoxMesh(vtkPolyData* data) {
  if (!data) return nullptr;
  double bounds[6];
  data->GetBounds(bounds);
  // Data without points reports inverted bounds, minimum above maximum.
  if (!vtkMath::AreBoundsInitialized(bounds)) return nullptr;
  vtkNew<vtkCubeSource> box;
  box->SetBounds(bounds);
  box->Update();
  auto mesh = vtkSmartPointer<vtkPolyData>::New();
  mesh->ShallowCopy(box->GetOutput());
  return mesh;
}

}  // namespace scene3d
