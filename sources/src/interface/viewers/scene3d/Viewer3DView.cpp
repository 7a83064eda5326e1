// The camera side of the 3-D view: refresh, clipping range, arrow triad,
// predefined views and background.

#include <vtkCamera.h>
#include <vtkMath.h>
#include <vtkRenderWindow.h>

#include <QTimer>

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

#include "interface/viewers/scene3d/GlmToVtk.h"
#include "interface/viewers/scene3d/Viewer3D_V2.h"

namespace {

// The cube axes' box before any object widens it (the float 1e38, widened).
constexpr double kEmptyBound = static_cast<double>(1e38f);
// Room for the half dozen labels of an axis, in pixels of the screen.
constexpr double kLabelledAxisPixels = 150.0;

// Bounds of the poly data's box corners under the pose; false for empty data.
bool posedBounds(vtkPolyData& data, const glm::mat4& pose, double out[6]) {
  double box[6];
  data.GetBounds(box);
  if (!vtkMath::AreBoundsInitialized(box)) return false;
  const auto matrix = toVtkMatrix(pose);
  for (int k = 0; k < 3; ++k) {
    out[2 * k] = VTK_DOUBLE_MAX;
    out[2 * k + 1] = -VTK_DOUBLE_MAX;
  }
  for (int corner = 0; corner < 8; ++corner) {
    double p[4] = {box[corner & 1], box[2 + ((corner >> 1) & 1)], box[4 + ((corner >> 2) & 1)], 1.0};
    matrix->MultiplyPoint(p, p);
    for (int k = 0; k < 3; ++k) {
      out[2 * k] = std::min(out[2 * k], p[k]);
      out[2 * k + 1] = std::max(out[2 * k + 1], p[k]);
    }
  }
  return true;
}

}  // namespace

void Viewer3D_V2::setBackgroundColors(const QColor& top, const QColor& bottom) {
  backgroundTop_ = top;
  backgroundBottom_ = bottom;
  // The toolkit draws its first background colour at the bottom edge and the
  // second at the top.
  sceneRenderer_->GradientBackgroundOn();
  sceneRenderer_->SetBackground(bottom.redF(), bottom.greenF(), bottom.blueF());
  sceneRenderer_->SetBackground2(top.redF(), top.greenF(), top.blueF());
}

void Viewer3D_V2::refresh() {
  refreshPending_ = false;
  sinceRefresh_.start();
  // The cube axes span the sample in its own frame and turn with the stage
  // through their base vectors.
  double bounds[6] = {kEmptyBound, -kEmptyBound, kEmptyBound, -kEmptyBound, kEmptyBound, -kEmptyBound};
  for (std::size_t i = 0; i < objects_.size(); ++i) {
    double objectBounds[6];
    if (!posedBounds(*objects_[i]->polyData, poses_[i], objectBounds)) continue;
    for (int k = 0; k < 3; ++k) {
      bounds[2 * k] = std::min(bounds[2 * k], objectBounds[2 * k]);
      bounds[2 * k + 1] = std::max(bounds[2 * k + 1], objectBounds[2 * k + 1]);
    }
    applyPose(i);
  }
  cubeAxes_->SetBounds(bounds);
  cubeAxes_->SetCamera(sceneRenderer_->GetActiveCamera());
  const glm::vec4 xBase = stage_ * glm::vec4(1.0f, 0.0f, 0.0f, 1.0f);
  const glm::vec4 yBase = stage_ * glm::vec4(0.0f, 1.0f, 0.0f, 1.0f);
  const glm::vec4 zBase = stage_ * glm::vec4(0.0f, 0.0f, 1.0f, 1.0f);
  cubeAxes_->SetAxisBaseForX(xBase.x, xBase.y, xBase.z);
  cubeAxes_->SetAxisBaseForY(yBase.x, yBase.y, yBase.z);
  cubeAxes_->SetAxisBaseForZ(zBase.x, zBase.y, zBase.z);
  showAxisLabelsWhereTheyFit(bounds, {glm::vec3(xBase), glm::vec3(yBase), glm::vec3(zBase)});

  updateScreen();
  updateArrows();
  updateClippingRange();
  renderWindow()->Render();
}

// The labels of an axis drawn shorter than kLabelledAxisPixels would run
// into each other (and into the titles): they show once the user zooms in.
void Viewer3D_V2::showAxisLabelsWhereTheyFit(const double bounds[6], const std::array<glm::vec3, 3>& bases) {
  const bool empty = bounds[0] > bounds[1];
  const glm::vec3 low(bounds[0], bounds[2], bounds[4]);
  const auto toScreen = [this](const glm::vec3& p) {
    sceneRenderer_->SetWorldPoint(p.x, p.y, p.z, 1.0);
    sceneRenderer_->WorldToDisplay();
    const double* shown = sceneRenderer_->GetDisplayPoint();
    return glm::dvec2(shown[0], shown[1]);
  };
  std::array<bool, 3> fits{};
  for (std::size_t k = 0; k < 3 && !empty; ++k) {
    // A point of the axes' frame lies at x xBase + y yBase + z zBase.
    const glm::vec3 start = low.x * bases[0] + low.y * bases[1] + low.z * bases[2];
    const float extent = static_cast<float>(bounds[2 * k + 1] - bounds[2 * k]);
    fits[k] = glm::distance(toScreen(start), toScreen(start + extent * bases[k])) / devicePixelRatioF() >=
              kLabelledAxisPixels;
  }
  cubeAxes_->SetXAxisLabelVisibility(fits[0]);
  cubeAxes_->SetYAxisLabelVisibility(fits[1]);
  cubeAxes_->SetZAxisLabelVisibility(fits[2]);
}

// Each arrow points along +X from the origin. The transforms pre-multiply, so
// an arrow is turned first (red to +Y, blue to +Z), then posed by the stage,
// then scaled by a tenth of the camera distance to keep its size on screen.
void Viewer3D_V2::updateArrows() {
  const double scale = 0.1 * sceneRenderer_->GetActiveCamera()->GetDistance();
  const auto stage = toVtkMatrix(stage_);
  for (const auto& transform : arrowTransforms_) {
    transform->Identity();
    transform->Scale(scale, scale, scale);
    transform->Concatenate(stage);
  }
  arrowTransforms_[1]->RotateWXYZ(90.0, 0.0, 0.0, 1.0);
  arrowTransforms_[2]->RotateWXYZ(-90.0, 0.0, 1.0, 0.0);
}

// Near and far planes from the bounds of what the scene renderer shows. The
// style never adjusts them while the camera turns or pans about its focal
// point, so they are made to hold for any such turn: the bounds passed on are
// the cube around the focal point that reaches the farthest corner of the
// visible props. Zooming changes the distance and refreshes.
void Viewer3D_V2::updateClippingRange() {
  double visible[6];
  sceneRenderer_->ComputeVisiblePropBounds(visible);
  if (!vtkMath::AreBoundsInitialized(visible)) return;
  vtkCamera* camera = sceneRenderer_->GetActiveCamera();
  double focal[3];
  camera->GetFocalPoint(focal);
  double reach = 0.0;
  for (int corner = 0; corner < 8; ++corner) {
    const double p[3] = {visible[corner & 1], visible[2 + ((corner >> 1) & 1)], visible[4 + ((corner >> 2) & 1)]};
    reach = std::max(reach, std::sqrt(vtkMath::Distance2BetweenPoints(p, focal)));
  }
  const double around[6] = {focal[0] - reach, focal[0] + reach, focal[1] - reach,
                            focal[1] + reach, focal[2] - reach, focal[2] + reach};
  sceneRenderer_->ResetCameraClippingRange(around);
}

// The triad is left out of the fit as well: its size follows the camera
// distance, so fitting it would make each view depend on the one before.
void Viewer3D_V2::hideActorsForCameraFit() {
  if (fieldOfViewFaces_) fieldOfViewFaces_->VisibilityOff();
  if (fieldOfViewEdges_) fieldOfViewEdges_->VisibilityOff();
  if (screenActor_) screenActor_->VisibilityOff();
  tracks_->setShown(false);
  for (const auto& arrow : arrowActors_) arrow->VisibilityOff();
}

void Viewer3D_V2::showActorsAfterCameraFit() {
  for (const auto& arrow : arrowActors_) arrow->VisibilityOn();
  tracks_->setShown(true);
  if (fieldOfViewFaces_) fieldOfViewFaces_->SetVisibility(fieldOfViewVisible);
  if (fieldOfViewEdges_) fieldOfViewEdges_->SetVisibility(fieldOfViewVisible);
  if (screenActor_) screenActor_->SetVisibility(screenVisible);
}

void Viewer3D_V2::setPredefinedView(const PredefinedView& view) {
  unfittedView_.reset();
  if (!isVisible()) unfittedView_ = view;
  matchRenderWindowSize();
  // The field of view, the tracks and the triad stay out of the fit; the
  // refresh rebuilds the screen visible, so the fit includes it.
  hideActorsForCameraFit();
  refresh();

  // A new camera starts at (0, 0, 1) looking at the origin with +Y up.
  vtkNew<vtkCamera> camera;
  const auto lookAtOrigin = [&camera](double x, double y, double z, double upX, double upY, double upZ) {
    camera->SetPosition(x, y, z);
    camera->SetFocalPoint(0.0, 0.0, 0.0);
    camera->SetViewUp(upX, upY, upZ);
  };
  switch (view) {
    case PredefinedView::Isometric:
      camera->Azimuth(120.0);
      camera->Elevation(20.0);
      break;
    case PredefinedView::XY: lookAtOrigin(0.0, 0.0, 1.0, 0.0, 1.0, 0.0); break;
    case PredefinedView::XZ: lookAtOrigin(0.0, -1.0, 0.0, 0.0, 0.0, 1.0); break;
    case PredefinedView::YZ: lookAtOrigin(1.0, 0.0, 0.0, 0.0, 0.0, 1.0); break;
    default: break;
  }
  // Fitted to the scene, then to the selection's outlines when there are any;
  // both renderers share the camera from now on.
  sceneRenderer_->SetActiveCamera(camera);
  sceneRenderer_->ResetCamera();
  overlayRenderer_->SetActiveCamera(camera);
  overlayRenderer_->ResetCamera();

  showActorsAfterCameraFit();
  refresh();
}

void Viewer3D_V2::requestRefresh() {
  refreshPending_ = true;
  if (!isVisible() || refreshTimer_->isActive()) return;
  const qint64 age = sinceRefresh_.isValid() ? sinceRefresh_.elapsed() : kRefreshIntervalMs;
  refreshTimer_->start(static_cast<int>(std::max<qint64>(0, kRefreshIntervalMs - age)));
}

// A refresh that became due while the view was hidden, or whose time has come.
void Viewer3D_V2::refreshIfPending() {
  if (refreshPending_ && isVisible()) refresh();
}

void Viewer3D_V2::matchRenderWindowSize() {
  if (width() <= 0 || height() <= 0) return;
  const double ratio = devicePixelRatioF();
  renderWindow()->SetSize(static_cast<int>(width() * ratio), static_cast<int>(height() * ratio));
}

// Queued: the fit renders, and the widget finishes showing first.
void Viewer3D_V2::fitAgainWhenShown() {
  if (!unfittedView_ || !isVisible()) return;
  QTimer::singleShot(0, this, [this] {
    if (unfittedView_ && isVisible()) setPredefinedView(*unfittedView_);
  });
}

void Viewer3D_V2::showEvent(QShowEvent* event) {
  QVTKOpenGLNativeWidget::showEvent(event);
  fitAgainWhenShown();
  if (refreshPending_) requestRefresh();
}

void Viewer3D_V2::resizeEvent(QResizeEvent* event) {
  QVTKOpenGLNativeWidget::resizeEvent(event);
  fitAgainWhenShown();
}
