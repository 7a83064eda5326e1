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

  // Keeps the poly data and builds both actors on it (build).
  void setPolyData(vtkPolyData* data, vtkRenderer* sceneRenderer, bool shown = true);
  // Keeps the poly data alone: the actors come with build(). The setters
  // below keep what they are given meanwhile; the actors take the pose and
  // the stand-in at once, the colour and display mode from whoever builds.
  void keepPolyData(vtkPolyData* data);
  // Builds both actors on the kept poly data: the actor (flat interpolation)
  // goes into the scene renderer when shown; the outline actor (no lighting,
  // the outline colour) goes nowhere until the object is selected. Once per
  // object: the actors are new.
  void build(vtkRenderer* sceneRenderer, bool shown);
  bool built() const { return actor != nullptr; }
  // Colour r, g, b and opacity a of the actor.
  void setColor(double r, double g, double b, double a);
  // 0 surface, 1 wireframe, 2 points (drawn as points, not spheres); any other
  // value is stored and changes nothing else.
  void setDisplayMode(int mode);
  // The full pose of both actors (stage x object pose), as a user transform.
  void setTransformation(const glm::mat4& m);
  // A coarse stand-in of the poly data, drawn in its place between
  // showCoarse(true) and showCoarse(false). Until there is one, the box given
  // to setBoxData stands in (if any). Both actors draw the stand-in by a
  // mapper of their own, made once: a new stand-in only changes what it reads.
  void setCoarseData(vtkPolyData* data);
  void setBoxData(vtkPolyData* data);
  void showCoarse(bool coarse);
  // Whether something stands in for the poly data: it is one of the meshes
  // of a large scene, whose level of detail the view chooses.
  bool hasStandIn() const { return coarseData || boxData; }
  // The poly data that the actor draws now; null before build().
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
  vtkSmartPointer<vtkPolyData> boxData;
  vtkSmartPointer<vtkPolyDataMapper> standInMapper;
  vtkSmartPointer<vtkPolyDataMapper> standInOutlineMapper;
  bool coarseShown = false;
  // The clustering grid of the stand-in given or on its way (0: none).
  int standInDivisions = 0;
  // The sample object's identifier, shared by all of its meshes.
  uint64_t uuid = 0;
  // Only visible objects can be picked.
  bool visible = true;
  // Drawn within the view's merged copy of small objects: the actor is out of
  // the scene renderer meanwhile, and still the one a click picks.
  bool merged = false;
  int displayMode = 0;

  MyVtkObject(const MyVtkObject&) = delete;
  MyVtkObject& operator=(const MyVtkObject&) = delete;

protected:
  MyVtkObject();
  ~MyVtkObject() override = default;

private:
  // The stand-in mappers read the stand-in (made when there is one to read).
  void updateStandIn();
  bool coarseWanted_ = false;
};
