// The camera side of the 3-D view: refresh, clipping range, arrow triad,
// predefined views and background.

#include <vtkCamera.h>
#include <vtkPropCollection.h>
#include <vtkMath.h>
#include <vtkRenderWindow.h>
#include <vtkTextProperty.h>

#include <QTimer>

#include <glm/geometric.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "interface/viewers/scene3d/CameraFit.h"
#include "interface/viewers/scene3d/GlmToVtk.h"
#include "interface/viewers/scene3d/Viewer3D_V2.h"

namespace {

// Corner 0 to 7 of a box given as x min, x max, y min, y max, z min, z max:
// bit 0 picks x max, bit 1 y max, bit 2 z max.
glm::dvec3 boxCorner(const double box[6], int corner) {
  return {box[corner & 1], box[2 + ((corner >> 1) & 1)], box[4 + ((corner >> 2) & 1)]};
}

// The cube axes' box before any object widens it (the float 1e38, widened).
constexpr double kEmptyBound = static_cast<double>(1e38f);
// Room for the half dozen labels of an axis, in pixels of the screen.
constexpr double kLabelledAxisPixels = 150.0;

// Bounds of the poly data's box corners under the pose; false for empty data.
bool posedBounds(vtkPolyData& data, const glm::mat4& pose, double out[6]) {
  double box[6];
  data.GetBounds(box);
  if (!vtkMath::AreBoundsInitialized(box)) return false;
  const glm::dmat4 matrix(pose);
  for (int k = 0; k < 3; ++k) {
    out[2 * k] = VTK_DOUBLE_MAX;
    out[2 * k + 1] = -VTK_DOUBLE_MAX;
  }
  for (int corner = 0; corner < 8; ++corner) {
    const glm::dvec4 p = matrix * glm::dvec4(boxCorner(box, corner), 1.0);
    for (int k = 0; k < 3; ++k) {
      out[2 * k] = std::min(out[2 * k], p[k]);
      out[2 * k + 1] = std::max(out[2 * k + 1], p[k]);
    }
  }
  return true;
}

// The power of ten (a multiple of three) by which an axis from low to high
// is labelled, so that its labels read in m, mm, um or nm.
int labelPower(double low, double high) {
  const double reach = std::max(std::abs(low), std::abs(high));
  if (!(reach > 0.0) || reach >= kEmptyBound) return 0;
  const int power = 3 * static_cast<int>(std::floor(std::floor(std::log10(reach)) / 3.0));
  return std::clamp(power, -9, 0);
}

const char* unitOfPower(int power) {
  switch (power) {
    case -9: return "nm";
    case -6: return "\u00b5m";
    case -3: return "mm";
    default: return "m";
  }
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
  // The frame shows the selection where the mouse has taken it.
  flushIncrement();
  prepareFrame();
  renderWindow()->Render();
}

void Viewer3D_V2::prepareFrame() {
  refreshPending_ = false;
  sinceRefresh_.start();
  chooseDetail();
  // The cube axes span the sample in its own frame and turn with the stage
  // through their base vectors. (The objects stand at stage x pose already:
  // every change of either poses them.)
  double bounds[6] = {kEmptyBound, -kEmptyBound, kEmptyBound, -kEmptyBound, kEmptyBound, -kEmptyBound};
  for (std::size_t i = 0; i < objects_.size(); ++i) {
    double objectBounds[6];
    if (!posedBounds(*objects_[i]->polyData, poses_[i], objectBounds)) continue;
    for (int k = 0; k < 3; ++k) {
      bounds[2 * k] = std::min(bounds[2 * k], objectBounds[2 * k]);
      bounds[2 * k + 1] = std::max(bounds[2 * k + 1], objectBounds[2 * k + 1]);
    }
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
  labelAxesInUnitsOfTheirSize(bounds);

  updateScreen();
  updateArrows();
  updateClippingRange();
}

void Viewer3D_V2::followZoom() {
  updateArrows();
  refreshPending_ = true;
  // While objects come into the view, their next frame is the refresh.
  if (isVisible() && !buildTimer_->isActive()) refreshTimer_->start(0);
}

glm::dvec2 Viewer3D_V2::shownAt(const glm::dvec3& p) const {
  sceneRenderer_->SetWorldPoint(p.x, p.y, p.z, 1.0);
  sceneRenderer_->WorldToDisplay();
  const double* shown = sceneRenderer_->GetDisplayPoint();
  return {shown[0], shown[1]};
}

// The labels of an axis drawn shorter than kLabelledAxisPixels would run
// into each other (and into the titles): they show once the user zooms in.
void Viewer3D_V2::showAxisLabelsWhereTheyFit(const double bounds[6], const std::array<glm::vec3, 3>& bases) {
  const bool empty = bounds[0] > bounds[1];
  const glm::vec3 low(bounds[0], bounds[2], bounds[4]);
  std::array<bool, 3> fits{};
  for (std::size_t k = 0; k < 3 && !empty; ++k) {
    // A point of the axes' frame lies at x xBase + y yBase + z zBase.
    const glm::vec3 start = low.x * bases[0] + low.y * bases[1] + low.z * bases[2];
    const float extent = static_cast<float>(bounds[2 * k + 1] - bounds[2 * k]);
    fits[k] = glm::distance(shownAt(start), shownAt(start + extent * bases[k])) / devicePixelRatioF() >=
              kLabelledAxisPixels;
  }
  cubeAxes_->SetXAxisLabelVisibility(fits[0]);
  cubeAxes_->SetYAxisLabelVisibility(fits[1]);
  cubeAxes_->SetZAxisLabelVisibility(fits[2]);
}

// The labels of each axis in the unit its length reads best in, the axis'
// title saying which; the titles stand at the triad's arrow tips (updateArrows).
void Viewer3D_V2::labelAxesInUnitsOfTheirSize(const double bounds[6]) {
  std::array<int, 3> powers{};
  for (int k = 0; k < 3; ++k) powers[static_cast<std::size_t>(k)] = labelPower(bounds[2 * k], bounds[2 * k + 1]);
  cubeAxes_->SetLabelScaling(false, powers[0], powers[1], powers[2]);
  const char* names[3] = {cubeAxes_->GetXTitle(), cubeAxes_->GetYTitle(), cubeAxes_->GetZTitle()};
  for (std::size_t k = 0; k < 3; ++k) {
    const std::string title = std::string(names[k]) + " (" + unitOfPower(powers[k]) + ")";
    axisTitles_[k]->SetInput(title.c_str());
  }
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
  placeAxisTitles();
}

// Each title just beyond its arrow's tip, running away from the origin on
// screen, so that the three never cover each other or their arrows.
void Viewer3D_V2::placeAxisTitles() {
  for (std::size_t i = 0; i < 3; ++i) {
    double origin[3] = {0.0, 0.0, 0.0};
    double tip[3] = {1.0, 0.0, 0.0};
    arrowTransforms_[i]->TransformPoint(origin, origin);
    arrowTransforms_[i]->TransformPoint(tip, tip);
    vtkBillboardTextActor3D* title = axisTitles_[i];
    title->SetPosition(tip);
    const glm::dvec2 along = shownAt(glm::make_vec3(tip)) - shownAt(glm::make_vec3(origin));
    const double length = glm::length(along);
    const glm::dvec2 unit = length > 1.0 ? along / length : glm::dvec2(0.0, 1.0);
    vtkTextProperty* text = title->GetTextProperty();
    if (unit.x > 0.4)
      text->SetJustificationToLeft();
    else if (unit.x < -0.4)
      text->SetJustificationToRight();
    else
      text->SetJustificationToCentered();
    if (unit.y > 0.4)
      text->SetVerticalJustificationToBottom();
    else if (unit.y < -0.4)
      text->SetVerticalJustificationToTop();
    else
      text->SetVerticalJustificationToCentered();
    const double gap = kAxisTitleGapPixels * devicePixelRatioF();
    title->SetDisplayOffset(static_cast<int>(std::lround(gap * unit.x)), static_cast<int>(std::lround(gap * unit.y)));
  }
}

// Near and far planes from the set-up: the bounds of what the scene renderer
// shows but the photon tracks, which take no part in any bounds (a photon
// that left the set-up may end a kilometre away). The style never adjusts
// the planes while the camera turns or pans about its focal point, so they
// are made to hold for any such turn: they enclose the sphere about the
// focal point that reaches the farthest corner of those bounds. Inside that
// sphere (a small object framed in a large set-up) the near plane comes as
// close as kNearOverFar of the far one allows, never at a fixed fraction that
// would cut off what the camera looks at. The tracks widen the range as far
// as that leaves the set-up's. Zooming changes the distance and refreshes.
void Viewer3D_V2::updateClippingRange() {
  double visible[6];
  visibleBounds(visible);
  if (!vtkMath::AreBoundsInitialized(visible)) return;
  vtkCamera* camera = sceneRenderer_->GetActiveCamera();
  const glm::dvec3 focal = glm::make_vec3(camera->GetFocalPoint());
  const auto reachOf = [&focal](const double box[6]) {
    double reach = 0.0;
    for (int corner = 0; corner < 8; ++corner) reach = std::max(reach, glm::distance(boxCorner(box, corner), focal));
    return reach;
  };
  const double reach = reachOf(visible);
  double tracksReach = 0.0;
  for (vtkActor* layer : {tracks_->pointsActor(), tracks_->segmentsActor()}) {
    const double* box = layer->GetVisibility() ? layer->GetBounds() : nullptr;
    if (box && vtkMath::AreBoundsInitialized(box)) tracksReach = std::max(tracksReach, reachOf(box));
  }
  const scene3d::DepthRange range =
      scene3d::depthRangeAround(camera->GetDistance(), reach, tracksReach, kNearOverFar);
  camera->SetClippingRange(range.nearPlane, range.farPlane);
}

// The bounds the renderer would compute of its visible props, the objects'
// by their meshes' boxes as posed: an actor's own bounds bring its pipeline
// up to date first, a twentieth of a second a frame over thousands of objects.
void Viewer3D_V2::visibleBounds(double out[6]) const {
  vtkMath::UninitializeBounds(out);
  const auto widen = [out](const double box[6]) {
    if (!vtkMath::AreBoundsInitialized(box)) return;
    for (int k = 0; k < 3; ++k) {
      // The renderer leaves out what reaches beyond the float range (a prop of infinite extent).
      if (!(box[2 * k] >= -VTK_FLOAT_MAX && box[2 * k + 1] <= VTK_FLOAT_MAX)) return;
    }
    const bool first = !vtkMath::AreBoundsInitialized(out);
    for (int k = 0; k < 3; ++k) {
      out[2 * k] = first ? box[2 * k] : std::min(out[2 * k], box[2 * k]);
      out[2 * k + 1] = first ? box[2 * k + 1] : std::max(out[2 * k + 1], box[2 * k + 1]);
    }
  };
  vtkPropCollection* props = sceneRenderer_->GetViewProps();
  vtkCollectionSimpleIterator it;
  props->InitTraversal(it);
  while (vtkProp* prop = props->GetNextProp(it)) {
    if (!prop->GetVisibility() || !prop->GetUseBounds() || style_->objectOf(prop)) continue;
    if (const double* box = prop->GetBounds()) widen(box);
  }
  for (std::size_t i = 0; i < objects_.size(); ++i) {
    const MyVtkObject& object = *objects_[i];
    double box[6];
    if (object.built() && object.visible && object.actor->GetVisibility() &&
        posedBounds(*object.polyData, stage_ * poses_[i], box))
      widen(box);
  }
}

void Viewer3D_V2::applyScreenAndFieldOfViewVisibility() {
  if (fieldOfViewFaces_) fieldOfViewFaces_->SetVisibility(fieldOfViewVisible);
  if (fieldOfViewEdges_) fieldOfViewEdges_->SetVisibility(fieldOfViewVisible);
  if (screenActor_) screenActor_->SetVisibility(screenVisible);
}

// What a view change frames: the shown objects, the screen once it has a
// size, and the source with its field of view when they are shown; with a
// selection, the selected objects alone. The objects by their meshes' boxes
// as posed (those whose actors are still to be built too). The tracks come
// and go with a run and the triad follows the camera distance: neither is
// framed.
std::vector<glm::dvec3> Viewer3D_V2::pointsToFrame() const {
  std::vector<glm::dvec3> points;
  const auto addBoxOf = [&points, this](std::size_t i) {
    double box[6];
    if (!posedBounds(*objects_[i]->polyData, stage_ * poses_[i], box)) return;
    for (int corner = 0; corner < 8; ++corner) points.push_back(boxCorner(box, corner));
  };
  for (std::size_t i = 0; i < objects_.size(); ++i)
    if (objects_[i]->visible && objects_[i]->built() && style_->isSelected(objects_[i]->actor)) addBoxOf(i);
  if (!points.empty()) return points;

  for (std::size_t i = 0; i < objects_.size(); ++i)
    if (objects_[i]->visible) addBoxOf(i);
  if (screen_.width > 0.0f || screen_.height > 0.0f) {
    for (const glm::vec3& corner : screen_.corners()) points.emplace_back(corner);
    if (fieldOfViewVisible && fieldOfViewFaces_) points.emplace_back(sourcePosition_);
  }
  return points;
}

// The active camera keeps its direction and view up and is moved so that
// the points of the last view change fill the view but for a margin, their
// drawn extent centred. Nothing to frame: the camera stays.
void Viewer3D_V2::frameCamera() {
  vtkCamera* camera = sceneRenderer_->GetActiveCamera();
  const int* size = sceneRenderer_->GetSize();
  scene3d::ViewFrustum frustum;
  frustum.viewAngle = camera->GetViewAngle();
  frustum.horizontalViewAngle = camera->GetUseHorizontalViewAngle();
  frustum.aspect = size[0] > 0 && size[1] > 0 ? static_cast<double>(size[0]) / size[1] : 1.0;
  frustum.fill = kFramedFill;
  double direction[3];
  double up[3];
  camera->GetDirectionOfProjection(direction);
  camera->GetViewUp(up);
  const auto placement = scene3d::fitCamera(framedPoints_, glm::make_vec3(direction), glm::make_vec3(up), frustum);
  if (placement) {
    camera->SetFocalPoint(placement->focalPoint.x, placement->focalPoint.y, placement->focalPoint.z);
    camera->SetPosition(placement->position.x, placement->position.y, placement->position.z);
  }
  fittedCamera_ = cameraPose(camera);
}

Viewer3D_V2::CameraPose Viewer3D_V2::cameraPose(vtkCamera* camera) {
  CameraPose pose;
  pose.camera = camera;
  camera->GetPosition(pose.values.data());
  camera->GetFocalPoint(pose.values.data() + 3);
  camera->GetViewUp(pose.values.data() + 6);
  pose.values[9] = camera->GetViewAngle();
  return pose;
}

void Viewer3D_V2::setPredefinedView(const PredefinedView& view) {
  framingFollowsSize_ = true;
  matchRenderWindowSize();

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
  // Both renderers share the camera from now on.
  sceneRenderer_->SetActiveCamera(camera);
  overlayRenderer_->SetActiveCamera(camera);
  applyScreenAndFieldOfViewVisibility();
  framedPoints_ = pointsToFrame();
  frameCamera();
  refresh();
}

void Viewer3D_V2::requestRefresh() {
  refreshPending_ = true;
  // While objects come into the view, their next frame is the refresh.
  if (!isVisible() || refreshTimer_->isActive() || buildTimer_->isActive()) return;
  const qint64 age = sinceRefresh_.isValid() ? sinceRefresh_.elapsed() : kRefreshIntervalMs;
  refreshTimer_->start(static_cast<int>(std::max<qint64>(0, kRefreshIntervalMs - age)));
}

// A refresh that became due while the view was hidden, or whose time has come.
void Viewer3D_V2::refreshIfPending() {
  if (!refreshPending_ || !isVisible()) return;
  if (frameJustEnded()) {
    refreshTimer_->start(kPauseAfterFrameMs);
    return;
  }
  refresh();
}

// A frame that has just ended (another timer's) leaves the window a turn of
// its events before the next.
bool Viewer3D_V2::frameJustEnded() const {
  return sinceFrameEnded_.isValid() && sinceFrameEnded_.elapsed() < kPauseAfterFrameMs;
}

void Viewer3D_V2::matchRenderWindowSize() {
  if (width() <= 0 || height() <= 0) return;
  const double ratio = devicePixelRatioF();
  renderWindow()->SetSize(static_cast<int>(width() * ratio), static_cast<int>(height() * ratio));
}

// While the camera is where the last view change put it, the view is framed
// again at each new size: a view set while hidden, or before the widget had
// its size, is framed at the size it shows at. The frame comes after a pause,
// so that a burst of resizes draws once, after the widget has finished
// showing, and the window takes its events first (its paint of the view
// among them); whatever frame comes first draws the camera framed already.
void Viewer3D_V2::frameAgainAtNewSize() {
  if (!framingFollowsSize_ || !isVisible() || width() <= 0 || height() <= 0) return;
  if (!(cameraPose(sceneRenderer_->GetActiveCamera()) == fittedCamera_)) {
    // The user has moved the camera: it stays where it is from now on.
    framingFollowsSize_ = false;
    return;
  }
  matchRenderWindowSize();
  frameCamera();
  refreshPending_ = true;
  if (std::exchange(reframeQueued_, true)) return;
  QTimer::singleShot(kPauseAfterFrameMs, this, [this] {
    reframeQueued_ = false;
    refreshIfPending();
  });
}

void Viewer3D_V2::showEvent(QShowEvent* event) {
  QVTKOpenGLNativeWidget::showEvent(event);
  if (joinsWindowLater()) return;
  frameAgainAtNewSize();
  if (refreshPending_) requestRefresh();
  buildLater();
}

void Viewer3D_V2::resizeEvent(QResizeEvent* event) {
  QVTKOpenGLNativeWidget::resizeEvent(event);
  frameAgainAtNewSize();
}
