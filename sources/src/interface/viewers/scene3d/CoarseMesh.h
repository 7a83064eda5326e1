#pragma once
// The coarse stand-in of a large mesh that the 3-D view draws while the user
// turns, moves or zooms it: software rendering draws a mesh of a million
// triangles in about a second, far too slow to follow the mouse.

#include <vtkDataArray.h>
#include <vtkPolyData.h>
#include <vtkSmartPointer.h>

namespace scene3d {

// Meshes with more triangles than this get a coarse stand-in.
constexpr vtkIdType kCoarseFromTriangles = 200000;
// Cells of the clustering grid along the mesh's longest side.
constexpr int kCoarseDivisions = 32;

// The arrays of a mesh's points and triangles, shared with the drawn mesh:
// they are only read, so the coarse copy can be made on another thread while
// the view draws the mesh.
struct MeshArrays {
  vtkSmartPointer<vtkDataArray> points;
  vtkSmartPointer<vtkDataArray> offsets;
  vtkSmartPointer<vtkDataArray> connectivity;
};
// The arrays of the poly data's points and polygons; null arrays when it has none.
MeshArrays meshArrays(vtkPolyData* data);

// The mesh clustered on a grid of about kCoarseDivisions cells along its
// longest side (quadric clustering, which needs no shared vertices: every
// triangle of a read mesh has points of its own). Made from copies of the
// arrays: any thread; null for a mesh without triangles.
vtkSmartPointer<vtkPolyData> coarseMesh(const MeshArrays& arrays);

// The box of the poly data's bounds, six faces: what stands in for a
// large mesh until its coarse stand-in is made. Null for empty data.
vtkSmartPointer<vtkPolyData> boundingBoxMesh(vtkPolyData* data);

}  // namespace scene3d
