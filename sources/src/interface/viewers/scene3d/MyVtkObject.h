#pragma once
// One drawn mesh of a sample object in the 3-D view: an actor in the scene
// renderer and an outline actor that the interaction style puts into the
// overlay renderer (drawn there as a glow) while the object is selected. Both
// actors draw the Mesh's own poly data, never a copy, and share one transform.

#include <vtkActor.h>
#include <vtkObject.h>
#include <vtkPolyData.h>
#include <vtkPolyDataMapper.h>
#include <vtkSmartPointer.h>
#include <vtkTransform.h>

#include <glm/mat4x4.hpp>

#include <array>
#include <cstdint>

class vtkRenderer;

class MyVtkObject : public vtkObject {
public:
  static MyVtkObject* New();
  vtkTypeMacro(MyVtkObject, vtkObject)

  // Keeps the poly data and builds both actors on it: the actor (flat
  // interpolation) goes into the scene renderer; the outline actor (no
  // lighting) goes nowhere until the object is selected.
  void setPolyData(vtkPolyData* data, vtkRenderer* sceneRenderer);
  // Colour r, g, b and opacity a of the actor.
  void setColor(double r, double g, double b, double a);
  // 0 surface, 1 wireframe, 2 points (drawn as points, not spheres); any other
  // value is stored and changes nothing else.
  void setDisplayMode(int mode);
  // The full pose of both actors (stage x object pose), as a user transform.
  void setTransformation(const glm::mat4& m);
  // A coarse stand-in of the poly data, with mappers of its own for both
  // actors; drawn in its place between showCoarse(true) and showCoarse(false).
  // Until there is one, the box given to setBoxData stands in (if any).
  void setCoarseData(vtkPolyData* data);
  void setBoxData(vtkPolyData* data);
  void showCoarse(bool coarse);
  // Whether something stands in for the poly data: it is one of the large
  // meshes whose level of detail the view chooses.
  bool hasStandIn() const { return coarseMapper || boxMapper; }
  // The poly data that the actor draws now.
  vtkPolyData* drawnData() const;

  vtkSmartPointer<vtkPolyData> polyData;
  vtkSmartPointer<vtkPolyDataMapper> mapper;
  vtkSmartPointer<vtkActor> actor;
  vtkSmartPointer<vtkPolyDataMapper> outlineMapper;
  vtkSmartPointer<vtkActor> outlineActor;
  std::array<double, 4> color{0.0, 0.0, 0.0, 0.0};
  std::array<double, 4> outlineColor{1.0, 0.5, 0.0, 1.0};
  vtkSmartPointer<vtkTransform> transform;
  vtkSmartPointer<vtkPolyData> coarseData;
  vtkSmartPointer<vtkPolyDataMapper> coarseMapper;
  vtkSmartPointer<vtkPolyDataMapper> coarseOutlineMapper;
  vtkSmartPointer<vtkPolyDataMapper> boxMapper;
  vtkSmartPointer<vtkPolyDataMapper> boxOutlineMapper;
  bool coarseShown = false;
  // The sample object's identifier, shared by all of its meshes.
  uint64_t uuid = 0;
  // Only visible objects can be picked.
  bool visible = true;
  int displayMode = 0;

  MyVtkObject(const MyVtkObject&) = delete;
  MyVtkObject& operator=(const MyVtkObject&) = delete;

protected:
  MyVtkObject();
  ~MyVtkObject() override = default;
};
