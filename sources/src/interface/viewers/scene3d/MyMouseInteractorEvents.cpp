// The mouse handlers of the 3-D view's interaction style: clicks pick and
// select sample objects, Shift-drags and Shift-wheel notches transform the
// selection, everything else is the trackball camera.

#include <vtkCamera.h>
#include <vtkCellPicker.h>
#include <vtkCommand.h>
#include <vtkPropAssembly.h>
#include <vtkPropCollection.h>
#include <vtkRenderWindowInteractor.h>
#include <vtkRenderer.h>

#include <glm/geometric.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "interface/viewers/scene3d/MyMouseInteractor.h"
#include "interface/viewers/scene3d/SelectionTransforms.h"

using Trackball = vtkInteractorStyleTrackballCamera;

namespace {

// A press and release closer than this (|dx| + |dy|, pixels) are a click.
constexpr int kClickTravel = 3;
constexpr double kWheelShrink = 0.98;
constexpr double kWheelGrow = 1.02;

glm::dvec3 toGlm(const double v[3]) { return {v[0], v[1], v[2]}; }

}  // namespace

void MyMouseInteractor::OnLeftButtonDown() {
  const int* position = Interactor->GetEventPosition();
  pressPosition_[0] = position[0];
  pressPosition_[1] = position[1];
  leftButtonDown_ = true;
  emit buttonPressed();
  Trackball::OnLeftButtonDown();
}

void MyMouseInteractor::OnLeftButtonUp() {
  leftButtonDown_ = false;
  emit buttonReleased();
  const int* position = Interactor->GetEventPosition();
  if (std::abs(pressPosition_[0] - position[0]) + std::abs(pressPosition_[1] - position[1]) < kClickTravel)
    click(position[0], position[1]);
  Trackball::OnLeftButtonUp();
}

void MyMouseInteractor::OnMiddleButtonDown() {
  middleButtonDown_ = true;
  emit buttonPressed();
  Trackball::OnMiddleButtonDown();
}

void MyMouseInteractor::OnMiddleButtonUp() {
  middleButtonDown_ = false;
  emit buttonReleased();
  Trackball::OnMiddleButtonUp();
}

void MyMouseInteractor::OnRightButtonDown() {
  rightButtonDown_ = true;
  emit buttonPressed();
  Trackball::OnRightButtonDown();
}

void MyMouseInteractor::OnRightButtonUp() {
  rightButtonDown_ = false;
  emit buttonReleased();
  Trackball::OnRightButtonUp();
}

void MyMouseInteractor::endDrag() {
  leftButtonDown_ = middleButtonDown_ = rightButtonDown_ = false;
  if (State != VTKIS_NONE) StopState();
  if (Interactor) ReleaseFocus();
  emit buttonReleased();
}

// The ray under the pointer meets the objects' triangles as drawn (the
// stand-ins while the view is simplified), nearest first: a pick that draws
// the scene to find the object under the pointer takes as long as a frame
// of it, twice over for a double-click, on a scene of thousands of objects.
void MyMouseInteractor::click(int x, int y) {
  // Hidden objects are left out even where their actor is still drawn.
  vtkNew<vtkCellPicker> picker;
  picker->PickFromListOn();
  for (const auto& object : objects_)
    if (object->visible && object->built()) picker->AddPickList(object->actor);
  vtkProp* picked = nullptr;
  if (sceneRenderer_ && picker->GetPickList()->GetNumberOfItems() > 0 && picker->Pick(x, y, 0.0, sceneRenderer_))
    picked = picker->GetViewProp();
  if (picked && !objectOf(picked)) picked = nullptr;

  // A plain click replaces the selection by what it picks, nothing when it
  // falls on empty space; with Control, empty space changes nothing.
  // A part is selected whole: every mesh of its sample object with the one picked.
  const std::vector<vtkProp*> part = picked ? actorsOfObject(objectOf(picked)->uuid) : std::vector<vtkProp*>{};
  if (Interactor->GetControlKey() == 0) {
    clearSelection();
    for (vtkProp* actor : part) select(actor);
  } else if (picked) {
    const bool selected = isSelected(picked);
    for (vtkProp* actor : part) {
      if (selected)
        deselect(actor);
      else if (!isSelected(actor))
        select(actor);
    }
  }
  emit objectSelectionChanged(selectedUuids());
}

std::vector<vtkProp*> MyMouseInteractor::actorsOfObject(uint64_t uuid) const {
  std::vector<vtkProp*> actors;
  for (const auto& object : objects_)
    if (object->uuid == uuid && object->built()) actors.push_back(object->actor);
  return actors;
}

void MyMouseInteractor::deselect(vtkProp* actor) {
  selection_.erase(std::remove(selection_.begin(), selection_.end(), actor), selection_.end());
  if (MyVtkObject* object = objectOf(actor); object && overlayRenderer_)
    overlayRenderer_->RemoveActor(object->outlineActor);
}

std::vector<uint64_t> MyMouseInteractor::selectedUuids() const {
  std::vector<uint64_t> uuids;
  for (vtkProp* actor : selection_)
    for (const auto& object : objects_)
      if (object->actor.GetPointer() == actor) uuids.push_back(object->uuid);
  return uuids;
}

void MyMouseInteractor::OnMouseMove() {
  const int* position = Interactor->GetEventPosition();
  if (position[0] == lastPosition_[0] && position[1] == lastPosition_[1]) {
    Trackball::OnMouseMove();
    return;
  }
  const double dx = lastPosition_[0] - position[0];
  const double dy = lastPosition_[1] - position[1];
  if (Interactor->GetShiftKey() && !selection_.empty()) {
    if (!transformSelection(dx, dy)) Trackball::OnMouseMove();
  } else {
    // The trackball dollies with the right button: the view rescales its triad.
    if (rightButtonDown_) emit zoomChanged();
    Trackball::OnMouseMove();
  }
  lastPosition_[0] = position[0];
  lastPosition_[1] = position[1];
}

// The left button turns, the middle one moves, the right one scales, in that
// order of precedence.
bool MyMouseInteractor::transformSelection(double dx, double dy) {
  if (leftButtonDown_ || middleButtonDown_) {
    if (!sceneRenderer_) return true;
    vtkCamera* camera = sceneRenderer_->GetActiveCamera();
    camera->ComputeViewPlaneNormal();
    const glm::dvec3 up = toGlm(camera->GetViewUp());
    const glm::dvec3 normal = toGlm(camera->GetViewPlaneNormal());
    const glm::dvec3 centre = selectionCentre();
    if (leftButtonDown_) {
      emitTransformation(selection3d::dragRotation({dx, dy}, up, normal, centre));
    } else {
      const double distance = glm::length(centre - toGlm(camera->GetPosition()));
      emitTransformation(selection3d::dragTranslation({dx, dy}, up, normal, distance, camera->GetViewAngle(),
                                                      Interactor->GetSize()[1]));
    }
    return true;
  }
  if (rightButtonDown_) {
    emitTransformation(selection3d::scalingAbout(selectionCentre(), selection3d::dragScaleFactor(dy)));
    return true;
  }
  return false;
}

void MyMouseInteractor::OnMouseWheelForward() { wheel(true); }

void MyMouseInteractor::OnMouseWheelBackward() { wheel(false); }

void MyMouseInteractor::wheel(bool forward) {
  if (Interactor->GetShiftKey() && !selection_.empty()) {
    emitTransformation(selection3d::scalingAbout(selectionCentre(), forward ? kWheelShrink : kWheelGrow));
    return;
  }
  dolly(forward);
  emit zoomChanged();
}

// The trackball's notch, but for its frames: it draws one as the notch moves
// the camera and one as the notch ends. A quick turn of the wheel over a
// large scene would queue two frames a notch; the view draws one frame for
// all the notches that wait together (zoomChanged).
void MyMouseInteractor::dolly(bool forward) {
  const int* position = Interactor->GetEventPosition();
  FindPokedRenderer(position[0], position[1]);
  if (!CurrentRenderer) return;
  InvokeEvent(vtkCommand::StartInteractionEvent, nullptr);
  const double notch = MotionFactor * 0.2 * MouseWheelMotionFactor;
  const double factor = std::pow(1.1, forward ? notch : -notch);
  vtkCamera* camera = CurrentRenderer->GetActiveCamera();
  if (camera->GetParallelProjection())
    camera->SetParallelScale(camera->GetParallelScale() / factor);
  else
    camera->Dolly(factor);
  if (Interactor->GetLightFollowCamera()) CurrentRenderer->UpdateLightsGeometryToFollowCamera();
  InvokeEvent(vtkCommand::EndInteractionEvent, nullptr);
}

glm::dvec3 MyMouseInteractor::selectionCentre() const {
  vtkNew<vtkPropAssembly> assembly;
  for (vtkProp* actor : selection_) assembly->AddPart(actor);
  const double* b = assembly->GetBounds();
  return {(b[0] + b[1]) / 2.0, (b[2] + b[3]) / 2.0, (b[4] + b[5]) / 2.0};
}

// An increment with a NaN or an infinity (a camera whose view-up runs along
// its view direction, a view without height) would wreck every selected
// object's pose for good: it is dropped.
void MyMouseInteractor::emitTransformation(const glm::dmat4& increment) {
  const double* m = glm::value_ptr(increment);
  if (!std::all_of(m, m + 16, [](double v) { return std::isfinite(v); })) return;
  emit selectedObjectsTransformation(increment);
}
