// The first frames of a large scene: the software renderer compiles the
// shaders of every kind of thing it draws at its first draw, a tenth to a
// third of a second each, and the first frame of the view would compile them
// all (a second and more). While a scene too large for one frame comes into
// the view, its first frames draw the objects alone, then let in what is
// drawn beside them a kind at a time, one kind a frame, each frame with a
// pause for the window's events before the next. A kind is held back only
// for the frame: its props stay in the renderer, their visibility as the
// view set it. The last kind is the glow of a selection: the frame after the
// others are in draws the overlay once over nothing, so that the first part
// the user selects (or adds, which selects it) glows without the wait.

#include <vtkProp.h>

#include "interface/viewers/scene3d/Viewer3D_V2.h"

std::array<std::vector<vtkProp*>, Viewer3D_V2::kLaterKinds> Viewer3D_V2::laterKinds() const {
  return {{{arrowActors_[0], arrowActors_[1], arrowActors_[2], fieldOfViewEdges_},
           {cubeAxes_, simplifiedNote_},
           {screenActor_, fieldOfViewFaces_},
           {axisTitles_[0], axisTitles_[1], axisTitles_[2]},
           {}}};
}

// The view's first frame lets every kind in at once but while a large scene
// comes into it; the kinds not let in yet are hidden for this frame.
void Viewer3D_V2::holdBackLaterKinds() {
  letInHeldBack();
  if (kindsLetIn_ >= kLaterKinds || batches_.inFrame) return;
  if (framesEnded_ == 0 && objectsToBuild() == 0) {
    kindsLetIn_ = kLaterKinds;
    return;
  }
  const auto kinds = laterKinds();
  for (std::size_t k = static_cast<std::size_t>(kindsLetIn_); k < kinds.size(); ++k)
    for (vtkProp* prop : kinds[k])
      if (prop && prop->GetVisibility()) {
        prop->VisibilityOff();
        heldBack_.emplace_back(prop);
      }
  holdingBack_ = true;
}

void Viewer3D_V2::letInHeldBack() {
  for (const auto& prop : heldBack_)
    if (prop) prop->VisibilityOn();
  heldBack_.clear();
}

// After a frame that held kinds back, the next kind comes with the next frame,
// which follows after a pause (the next part of the scene's frame, if any).
void Viewer3D_V2::letInNextKind() {
  glowOnce_ = false;
  if (!holdingBack_) return;
  holdingBack_ = false;
  letInHeldBack();
  ++kindsLetIn_;
  glowOnce_ = kindsLetIn_ == kLaterKinds;
  requestRefresh();
}
