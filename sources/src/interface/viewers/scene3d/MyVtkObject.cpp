#include "interface/viewers/scene3d/MyVtkObject.h"

#include <vtkObjectFactory.h>
#include <vtkProperty.h>
#include <vtkRenderer.h>

#include "interface/viewers/scene3d/GlmToVtk.h"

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

void MyVtkObject::setPolyData(vtkPolyData* data, vtkRenderer* sceneRenderer) {
  polyData = data;
  buildActor(polyData, transform, mapper, actor);
  actor->GetProperty()->SetInterpolationToFlat();
  sceneRenderer->AddActor(actor);
  buildActor(polyData, transform, outlineMapper, outlineActor);
  outlineActor->GetProperty()->LightingOff();
}

void MyVtkObject::setColor(double r, double g, double b, double a) {
  color = {r, g, b, a};
  if (!actor) return;
  actor->GetProperty()->SetColor(r, g, b);
  actor->GetProperty()->SetOpacity(a);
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
  const bool shown = coarseShown;
  showCoarse(false);
  coarseData = data;
  coarseMapper = data ? mapperOf(data) : nullptr;
  coarseOutlineMapper = data ? mapperOf(data) : nullptr;
  showCoarse(shown);
}

void MyVtkObject::setBoxData(vtkPolyData* data) {
  const bool shown = coarseShown;
  showCoarse(false);
  boxMapper = data ? mapperOf(data) : nullptr;
  boxOutlineMapper = data ? mapperOf(data) : nullptr;
  showCoarse(shown);
}

// Each actor keeps its mappers: a swap builds nothing again.
void MyVtkObject::showCoarse(bool coarse) {
  coarseShown = coarse && hasStandIn();
  vtkPolyDataMapper* drawn = mapper;
  vtkPolyDataMapper* outline = outlineMapper;
  if (coarseShown) {
    drawn = coarseMapper ? coarseMapper : boxMapper;
    outline = coarseMapper ? coarseOutlineMapper : boxOutlineMapper;
  }
  if (actor) actor->SetMapper(drawn);
  if (outlineActor) outlineActor->SetMapper(outline);
}

vtkPolyData* MyVtkObject::drawnData() const {
  if (!actor || !actor->GetMapper()) return nullptr;
  return vtkPolyData::SafeDownCast(actor->GetMapper()->GetInput());
}
