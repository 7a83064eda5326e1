// The view's side of the mouse interaction: the interaction style it
// drives, the selection the host and a click set, the increments of the
// selection's pose that a Shift-drag or a Shift-wheel notch reports (one per
// frame), and the double-click that asks for the frame in full detail.

#include <vtkCommand.h>
#include <vtkRenderWindow.h>
#include <vtkRenderWindowInteractor.h>

#include <QMouseEvent>
#include <QTimer>

#include <algorithm>
#include <utility>

#include "interface/viewers/scene3d/Viewer3D_V2.h"

void Viewer3D_V2::buildInteraction() {
  style_ = vtkSmartPointer<MyMouseInteractor>::New();
  style_->SetDefaultRenderer(sceneRenderer_);
  renderWindow()->GetInteractor()->SetInteractorStyle(style_);
  // The view sets the clipping range itself on every refresh.
  style_->AutoAdjustCameraClippingRangeOff();
  style_->setRenderers(sceneRenderer_, overlayRenderer_);
  connect(style_.GetPointer(), &MyMouseInteractor::objectSelectionChanged, this, &Viewer3D_V2::followClick);
  connect(style_.GetPointer(), &MyMouseInteractor::selectedObjectsTransformation, this,
          &Viewer3D_V2::takeIncrement);
  // The increments of a drag come before whatever its release starts.
  connect(style_.GetPointer(), &MyMouseInteractor::buttonReleased, this, &Viewer3D_V2::flushIncrement);
  interactionObservers_ = {
      style_->AddObserver(vtkCommand::StartInteractionEvent, this, &Viewer3D_V2::onInteractionStarted),
      style_->AddObserver(vtkCommand::EndInteractionEvent, this, &Viewer3D_V2::onInteractionEnded)};
  // The triad keeps its size on screen through the camera distance.
  connect(style_.GetPointer(), &MyMouseInteractor::zoomChanged, this, &Viewer3D_V2::followZoom);
}

// Objects still to be built are selected once they are.
void Viewer3D_V2::setSelection(std::vector<uint64_t> uuids) {
  // The selected objects glow and move on their own actors.
  mergeLater();
  style_->clearSelection();
  for (const auto& object : objects_)
    if (object->built() && std::find(uuids.begin(), uuids.end(), object->uuid) != uuids.end())
      style_->select(object->actor);
  selectedUuids_ = std::move(uuids);
}

// The style knows the objects built so far: a selected object still to be
// built, which no click could reach, stays selected.
void Viewer3D_V2::followClick(std::vector<uint64_t> clicked) {
  const auto built = [this](uint64_t uuid) {
    return std::any_of(objects_.begin(), objects_.end(),
                       [uuid](const auto& object) { return object->uuid == uuid && object->built(); });
  };
  for (uint64_t uuid : selectedUuids_)
    if (std::find(clicked.begin(), clicked.end(), uuid) == clicked.end() && !built(uuid)) clicked.push_back(uuid);
  selectedUuids_ = clicked;
  mergeLater();
  emit objectSelectionChanged(std::move(clicked));
}

// Each increment the host takes is a change of the project, which may cost
// as much as a frame of a large scene: the moves of a drag that come between
// two frames are reported together, before the next frame or the release.
void Viewer3D_V2::takeIncrement(const glm::dmat4& increment) {
  pendingIncrement_ = increment * pendingIncrement_.value_or(glm::dmat4(1.0));
  requestRefresh();
}

void Viewer3D_V2::flushIncrement() {
  if (!pendingIncrement_) return;
  const glm::dmat4 increment = *pendingIncrement_;
  pendingIncrement_.reset();
  emit selectedObjectsTransformation(increment);
}

void Viewer3D_V2::onInteractionStarted() {
  fineTimer_->stop();
  fullDetailAsked_ = false;
  stopBatches();
  interacting_ = true;
  chooseDetail();
}

void Viewer3D_V2::onInteractionEnded() { fineTimer_->start(); }

// The first click of the double-click has started an interaction, which
// hides the note: the question is whether the view at rest draws stand-ins.
void Viewer3D_V2::mouseDoubleClickEvent(QMouseEvent* event) {
  QVTKOpenGLNativeWidget::mouseDoubleClickEvent(event);
  if (coarseAtRest()) fullDetailAsked_ = true;
}

// The release of the double-click ends a turn, if its press began one, by a
// frame: the frame in full detail starts after it.
void Viewer3D_V2::mouseReleaseEvent(QMouseEvent* event) {
  QVTKOpenGLNativeWidget::mouseReleaseEvent(event);
  if (!fullDetailAsked_) return;
  fullDetailAsked_ = false;
  drawFullDetailInBatches();
}
