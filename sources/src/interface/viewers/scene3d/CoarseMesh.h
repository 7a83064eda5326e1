#pragma once
// The coarse stand-in of a large mesh that the 3-D view draws while the user
// turns, moves or zooms it: software rendering draws a mesh of a million
// triangles in about a second, far too slow to follow the mouse.

#include <vtkDataArray.h>
#include <vtkPolyData.h>
#include <vtkSmartPointer.h>

#include <vector>

namespace scene3d {

// A scene of more triangles than this draws its meshes by coarse stand-ins
// (a mesh of so many alone, or a thousand small ones).
constexpr vtkIdType kCoarseFromTriangles = 200000;
// About the triangles the stand-ins of a scene hold together: each mesh has
// its share, by its own triangles.
constexpr double kCoarseSceneTriangles = 200000.0;
// The finest clustering grid, in cells along the mesh's longest side, and the
// coarsest.
constexpr int kCoarseDivisions = 32;
constexpr int kCoarsestDivisions = 2;

// The clustering grid of each object's stand-in in a scene of objects of
// these triangles: 0 where the object is drawn as it is (all of a small
// scene; a mesh that no grid would make much smaller). A closed surface
// clustered on a grid of d cells keeps about 7 d^2 triangles. Each object
// has its share of kCoarseSceneTriangles by its own triangles, and the grid
// is the finest whose stand-in fits the share, a power of two, so that the
// stand-ins of a growing scene are made again only when it has grown
// fourfold. What objects drawn as they are or on the finest grid leave of
// their shares goes to the others: a large mesh does not make the small
// parts beside it coarse.
std::vector<int> standInDivisions(const std::vector<vtkIdType>& triangles);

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

// The mesh clustered on a grid of about `divisions` cells along its longest
// side (quadric clustering, which needs no shared vertices: every triangle of
// a read mesh has points of its own). Made from copies of the arrays: any
// thread; null for a mesh without triangles.
vtkSmartPointer<vtkPolyData> coarseMesh(const MeshArrays& arrays, int divisions = kCoarseDivisions);

// The box of the poly data's bounds, six faces: what stands in for a
// large mesh until its coarse stand-in is made. Null for empty data.
vtkSmartPointer<vtkPolyData> boundingBoxMesh(vtkPolyData* data);

}  // namespace scene3d
