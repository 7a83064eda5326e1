#include "interface/viewers/scene3d/MyVtkObject.h"

#include <vtkObjectFactory.h>
#include <vtkProperty.h>
#include <vtkRenderer.h>

#include "interface/viewers/scene3d/GlmToVtk.h"
#include "interface/viewers/scene3d/PropList.h"

vtkStandardNewMacro(MyVtkObject);

MyVtkObject::MyVtkObject() : transform(vtkSmartPointer<vtkTransform>::New()) {}

namespace {

vtkSmartPointer<vtkPolyDataMapper> mapperOf(vtkPolyData* data) {
  auto mapper = vtkSmartPointer<vtkPolyDataMapper>::New();
  mapper->SetInputData(data);
  return mapper;
}

// A new mapper on the poly data and a new actor drawing it, posed by the transform.
void buildActor(vtkPolyData* data, vtkTransform* transform, vtkSmartPointer<vtkPolyDataMapper>& mapper,
                vtkSmartPointer<vtkActor>& actor) {
  mapper = mapperOf(data);
  actor = vtkSmartPointer<vtkActor>::New();
  actor->SetMapper(mapper);
  actor->SetUserTransform(transform);
}

}  // namespace

void MyVtkObject::setPolyData(vtkPolyData* data, vtkRenderer* sceneRenderer, bool shown) {
  keepPolyData(data);
  build(sceneRenderer, shown);
}

void MyVtkObject::keepPolyData(vtkPolyData* data) { polyData = data; }

void MyVtkObject::build(vtkRenderer* sceneRenderer, bool shown) {
  buildActor(polyData, transform, mapper, actor);
  actor->GetProperty()->SetInterpolationToFlat();
  if (shown) scene3d::addNewProp(*sceneRenderer, *actor);
  buildActor(polyData, transform, outlineMapper, outlineActor);
  outlineActor->GetProperty()->LightingOff();
  outlineActor->GetProperty()->SetColor(outlineColor.data());
  updateStandIn();
}

// The actor is said opaque or translucent by its colour: the renderer asks
// each actor at every pass of every frame, and its own answer looks at the
// mapper's input each time (a scene of thousands of objects spends a good
// part of its frames there otherwise).
void MyVtkObject::setColor(double r, double g, double b, double a) {
  color = {r, g, b, a};
  if (!actor) return;
  actor->GetProperty()->SetColor(r, g, b);
  actor->GetProperty()->SetOpacity(a);
  actor->SetForceOpaque(a >= 1.0);
  actor->SetForceTranslucent(a < 1.0);
}

void MyVtkObject::setDisplayMode(int mode) {
  displayMode = mode;
  if (!actor) return;
  vtkProperty* property = actor->GetProperty();
  switch (mode) {
    case 0: property->SetRepresentationToSurface(); break;
    case 1: property->SetRepresentationToWireframe(); break;
    case 2:
      property->SetRepresentationToPoints();
      property->RenderPointsAsSpheresOff();
      break;
    default: break;
  }
}

void MyVtkObject::setTransformation(const glm::mat4& m) {
  transform->Identity();
  transform->Concatenate(toVtkMatrix(m));
  if (actor) actor->SetUserTransform(transform);
  if (outlineActor) outlineActor->SetUserTransform(transform);
}

void MyVtkObject::setCoarseData(vtkPolyData* data) {
  coarseData = data;
  updateStandIn();
}

void MyVtkObject::setBoxData(vtkPolyData* data) {
  boxData = data;
  updateStandIn();
}

void MyVtkObject::updateStandIn() {
  vtkPolyData* standIn = coarseData ? coarseData.GetPointer() : boxData.GetPointer();
  if (actor && standIn) {
    if (!standInMapper) {
      standInMapper = mapperOf(standIn);
      standInOutlineMapper = mapperOf(standIn);
    } else if (standInMapper->GetInput() != standIn) {
      standInMapper->SetInputData(standIn);
      standInOutlineMapper->SetInputData(standIn);
    }
  }
  showCoarse(coarseWanted_);
}

// Each actor keeps its mappers: a swap builds nothing again.
void MyVtkObject::showCoarse(bool coarse) {
  coarseWanted_ = coarse;
  coarseShown = coarse && hasStandIn();
  if (!actor) return;
  actor->SetMapper(coarseShown ? standInMapper : mapper);
  outlineActor->SetMapper(coarseShown ? standInOutlineMapper : outlineMapper);
}

// What the actor's mapper reads, known without asking the mapper's pipeline
// (every frame asks it of every object).
vtkPolyData* MyVtkObject::drawnData() const {
  if (!actor) return nullptr;
  if (!coarseShown) return polyData;
  return coarseData ? coarseData.GetPointer() : boxData.GetPointer();
}
