// Construction of the view and its sample objects; the camera and the
// refresh are in Viewer3DView.cpp, the screen, field of view and photon
// tracks in Viewer3DScreen.cpp, the mouse's selection and moves in
// Viewer3DInteraction.cpp, the merged copy of many small objects in
// Viewer3DMerge.cpp.

#include "interface/viewers/scene3d/Viewer3D_V2.h"

#include <vtkArrowSource.h>
#include <vtkCommand.h>
#include <vtkCullerCollection.h>
#include <vtkGenericOpenGLRenderWindow.h>
#include <vtkLight.h>
#include <vtkOutlineGlowPass.h>
#include <vtkPolyDataMapper.h>
#include <vtkProperty.h>
#include <vtkRenderStepsPass.h>
#include <vtkRenderWindow.h>
#include <vtkRenderWindowInteractor.h>
#include <vtkTextProperty.h>
#include <vtkTransformPolyDataFilter.h>

#include <QElapsedTimer>
#include <QOpenGLContext>
#include <QTimer>

#include <algorithm>
#include <limits>
#include <unordered_set>
#include <utility>

#include "common/core/Log.h"
#include "interface/bus/WorldAccessor.h"
#include "interface/viewers/scene3d/CoarseMesh.h"
#include "interface/viewers/scene3d/PropList.h"
#include "interface/widgets/AxisColours.h"
#include "world/sample/ObjectSample.h"

Viewer3D_V2::Viewer3D_V2(QWidget* parent) : QVTKOpenGLNativeWidget(parent) {
  setMinimumSize(400, 200);
  refreshTimer_ = new QTimer(this);
  refreshTimer_->setSingleShot(true);
  connect(refreshTimer_, &QTimer::timeout, this, &Viewer3D_V2::refreshIfPending);
  fineTimer_ = new QTimer(this);
  fineTimer_->setSingleShot(true);
  fineTimer_->setInterval(kFineDelayMs);
  connect(fineTimer_, &QTimer::timeout, this, &Viewer3D_V2::showFine);
  buildTimer_ = new QTimer(this);
  buildTimer_->setSingleShot(true);
  connect(buildTimer_, &QTimer::timeout, this, &Viewer3D_V2::buildNextObjects);
  frameClockBase_.start();
  frameClock_ = [this] { return static_cast<double>(frameClockBase_.nsecsElapsed()) * 1e-6; };
  renderWindow()->SetNumberOfLayers(2);
  buildRenderers();
  buildBatchRenderer();
  buildInteraction();
  renderWindow()->SetAlphaBitPlanes(1);
  renderWindow()->SetMultiSamples(0);
  sceneRenderer_->SetUseDepthPeeling(1);
  sceneRenderer_->SetMaximumNumberOfPeels(100);
  sceneRenderer_->SetOcclusionRatio(0.0);
  buildCubeAxes();
  buildArrowTriad();
  tracks_ = std::make_unique<PhotonTracks>(sceneRenderer_);
  connectEventBus();
  buildSimplifiedNote();
  frameObservers_ = {renderWindow()->AddObserver(vtkCommand::StartEvent, this, &Viewer3D_V2::onFrameStarted),
                     renderWindow()->AddObserver(vtkCommand::EndEvent, this, &Viewer3D_V2::onFrameEnded)};
  setPredefinedView(PredefinedView::Isometric);
}

Viewer3D_V2::~Viewer3D_V2() {
  for (unsigned long observer : interactionObservers_) style_->RemoveObserver(observer);
  for (unsigned long observer : frameObservers_) renderWindow()->RemoveObserver(observer);
  batchRenderer_->RemoveObserver(batchObserver_);
}

void Viewer3D_V2::buildRenderers() {
  sceneRenderer_ = vtkSmartPointer<vtkRenderer>::New();
  renderWindow()->AddRenderer(sceneRenderer_);
  // The culler works out every actor's bounds at every frame, to leave out
  // what lies outside the view: a fifth of a frame of thousands of objects,
  // for the few that the drawing would clip anyway.
  sceneRenderer_->GetCullers()->RemoveAllItems();

  // The overlay holds only the outline actors of the selected objects; the
  // glow pass draws them as a halo over the scene.
  overlayRenderer_ = vtkSmartPointer<vtkRenderer>::New();
  overlayRenderer_->SetLayer(1);
  renderWindow()->AddRenderer(overlayRenderer_);
  vtkNew<vtkRenderStepsPass> steps;
  vtkNew<vtkOutlineGlowPass> glow;
  glow->SetDelegatePass(steps);
  overlayRenderer_->SetPass(glow);

  vtkNew<vtkLight> fill;
  fill->SetPosition(100.0, 100.0, -100.0);
  fill->SetIntensity(0.3);
  sceneRenderer_->AddLight(fill);
  vtkNew<vtkLight> headlight;
  headlight->SetLightTypeToHeadlight();
  headlight->SetIntensity(0.7);
  sceneRenderer_->AddLight(headlight);
}

void Viewer3D_V2::buildCubeAxes() {
  cubeAxes_ = vtkSmartPointer<vtkCubeAxesActor>::New();
  // Flat texts of a fixed size: 3-D texts scale with the sample and become
  // unreadable specks beside a large screen.
  cubeAxes_->SetUse2DMode(1);
  cubeAxes_->SetUseTextActor3D(0);
  cubeAxes_->DrawXGridlinesOff();
  cubeAxes_->DrawYGridlinesOff();
  cubeAxes_->DrawZGridlinesOff();
  cubeAxes_->SetFlyModeToStaticTriad();
  cubeAxes_->XAxisVisibilityOn();
  cubeAxes_->YAxisVisibilityOn();
  cubeAxes_->ZAxisVisibilityOn();
  cubeAxes_->XAxisMinorTickVisibilityOff();
  cubeAxes_->YAxisMinorTickVisibilityOff();
  cubeAxes_->ZAxisMinorTickVisibilityOff();
  cubeAxes_->SetXUnits("m");
  cubeAxes_->SetYUnits("m");
  cubeAxes_->SetZUnits("m");
  cubeAxes_->SetXTitle("X");
  cubeAxes_->SetYTitle("Y");
  cubeAxes_->SetZTitle("Z");
  for (int axis = 0; axis < 3; ++axis) {
    vtkTextProperty* title = cubeAxes_->GetTitleTextProperty(axis);
    title->SetFontSize(8);
    title->BoldOn();
    title->SetColor(1.0, 1.0, 1.0);
    vtkTextProperty* label = cubeAxes_->GetLabelTextProperty(axis);
    label->SetFontSize(10);
    label->SetColor(1.0, 1.0, 1.0);
  }
  sceneRenderer_->AddActor(cubeAxes_);
  // The box's own titles would sit at the middle of its edges, one over the
  // other on a small sample: the titles are drawn at the triad instead,
  // bold white as the box's, larger and shadowed to read on any background.
  for (std::size_t axis = 0; axis < 3; ++axis) {
    vtkTextProperty* boxTitle = cubeAxes_->GetTitleTextProperty(static_cast<int>(axis));
    axisTitles_[axis] = vtkSmartPointer<vtkBillboardTextActor3D>::New();
    axisTitles_[axis]->GetTextProperty()->ShallowCopy(boxTitle);
    axisTitles_[axis]->GetTextProperty()->SetFontSize(kAxisTitleFontSize);
    axisTitles_[axis]->GetTextProperty()->ShadowOn();
    boxTitle->SetOpacity(0.0);
    sceneRenderer_->AddActor(axisTitles_[axis]);
  }
}

void Viewer3D_V2::buildArrowTriad() {
  vtkNew<vtkArrowSource> arrow;
  arrow->SetShaftResolution(100);
  arrow->SetTipResolution(100);
  arrow->SetTipRadius(0.03);
  arrow->SetTipLength(0.1);
  arrow->SetShaftRadius(0.01);
  // +X, +Y and +Z of the stage (updateArrows turns them), in the axes' colours.
  for (std::size_t i = 0; i < 3; ++i) {
    arrowTransforms_[i] = vtkSmartPointer<vtkTransform>::New();
    vtkNew<vtkTransformPolyDataFilter> posed;
    posed->SetTransform(arrowTransforms_[i]);
    posed->SetInputConnection(arrow->GetOutputPort());
    vtkNew<vtkPolyDataMapper> mapper;
    mapper->SetInputConnection(posed->GetOutputPort());
    arrowActors_[i] = vtkSmartPointer<vtkActor>::New();
    arrowActors_[i]->SetMapper(mapper);
    const QColor colour = axiscolours::of(static_cast<int>(i));
    arrowActors_[i]->GetProperty()->SetColor(colour.redF(), colour.greenF(), colour.blueF());
    sceneRenderer_->AddActor(arrowActors_[i]);
  }
}

void Viewer3D_V2::connectEventBus() {
  // Drawing notifications come from Monte Carlo threads: the automatic
  // connection queues them, which needs the vector type registered first.
  registerMetaTypes();
  WorldAccessor* bus = WorldAccessor::instance();
  connect(bus, &WorldAccessor::onDrawPoint, this, &Viewer3D_V2::drawPoint);
  connect(bus, &WorldAccessor::onDrawSegment, this, &Viewer3D_V2::drawSegment);
  connect(bus, &WorldAccessor::onRefresh3D, this, &Viewer3D_V2::refresh);
}

bool Viewer3D_V2::drawsMesh(const std::shared_ptr<Mesh>& mesh) { return mesh && mesh->loaded && mesh->polyData; }

void Viewer3D_V2::addObjectSample(const ObjectSample& sample) {
  const glm::mat4 pose(sample.getTransform());
  for (const auto& entry : sample.meshes) {
    const std::shared_ptr<Mesh>& mesh = entry.second;
    if (drawsMesh(mesh))
      addMesh(mesh->polyData, pose, sample.uuid, sample, sample.visible, sample.displayMode);
  }
}

void Viewer3D_V2::addMesh(vtkPolyData* polyData, const glm::mat4& pose, uint64_t uuid, const ObjectSample& sample,
                          bool visible, int displayMode) {
  if (!polyData) {
    KVR_LOG(warning) << "A mesh without surface data is not drawn in the 3-D view.";
    return;
  }
  auto object = vtkSmartPointer<MyVtkObject>::New();
  object->keepPolyData(polyData);
  object->setColor(sample.color.r, sample.color.g, sample.color.b, sample.color.a);
  object->outlineColor = {highlightColor.redF(), highlightColor.greenF(), highlightColor.blueF(), 1.0};
  object->setTransformation(stage_ * pose);
  object->uuid = uuid;
  object->visible = visible;
  object->setDisplayMode(displayMode);
  objects_.push_back(object);
  poses_.push_back(pose);
  // Before any frame: the first one of a large scene is already coarse.
  if (batchDepth_ == 0) settleObjects();
}

Viewer3D_V2::Batch::Batch(Viewer3D_V2& viewer) : viewer_(viewer) { ++viewer_.batchDepth_; }

Viewer3D_V2::Batch::~Batch() {
  if (--viewer_.batchDepth_ == 0) viewer_.settleObjects();
}

void Viewer3D_V2::settleObjects() {
  stopBatches();
  setObjectsOfStyle();
  giveStandIns();
  // A scene that takes several frames starts with a few objects: its first
  // frame is often the view's first, which sets up every shader.
  objectsPerFrame_ = kObjectsAtOnce;
  buildObjects(objects_.size() - built_ > kObjectsAtOnce ? kFewestObjectsPerFrame : kObjectsAtOnce);
  chooseDetail();
  buildLater();
}

// The style's selection goes with its old list; the host's stays, and the
// objects of it built already glow again (the others once built).
void Viewer3D_V2::setObjectsOfStyle() {
  style_->setObjects(objects_);
  mergeLater();
  for (const auto& object : objects_)
    if (object->built() && std::find(selectedUuids_.begin(), selectedUuids_.end(), object->uuid) != selectedUuids_.end())
      style_->select(object->actor);
}

// After a pause that leaves the window its events; a view that does not show
// waits until it does (showEvent).
void Viewer3D_V2::buildLater() {
  if (objectsToBuild() == 0 || !isVisible()) return;
  framesBeforePause_ = framesEnded_;
  buildTimer_->start(kPauseAfterFrameMs);
}

// The first draw of an object (its shader set up, its buffers filled) costs
// several times a later one: a large scene's objects come into the view a
// part at a time, a frame each (Batch).
void Viewer3D_V2::buildObjects(std::size_t count) {
  const std::size_t first = built_;
  const std::size_t end = std::min(objects_.size(), built_ + count);
  if (end == first) return;
  for (; built_ < end; ++built_) {
    MyVtkObject& object = *objects_[built_];
    object.build(sceneRenderer_, object.visible);
    object.setColor(object.color[0], object.color[1], object.color[2], object.color[3]);
    object.setDisplayMode(object.displayMode);
    object.actor->GetProperty()->SetLineWidth(lineWidth_);
    object.actor->GetProperty()->SetPointSize(pointSize_);
  }
  style_->rebuildObjectIndex();
  mergeLater();
  for (std::size_t i = first; i < end; ++i)
    if (std::find(selectedUuids_.begin(), selectedUuids_.end(), objects_[i]->uuid) != selectedUuids_.end())
      style_->select(objects_[i]->actor);
}

// Each frame's time sets the count of the next: the objects drawn already
// cost every frame their part, the new ones their first draw.
void Viewer3D_V2::buildNextObjects() {
  if (!isVisible()) return;  // the showing starts again
  // A frame drawn during the pause (the widget's paint, a refresh) may have
  // ended just now: the pause starts again.
  if (framesEnded_ != framesBeforePause_) {
    buildLater();
    return;
  }
  // The view's first frame draws the part built with the scene, and nothing
  // else comes in with it (Viewer3DFirstFrames.cpp); asked once, so that a
  // view whose frames never end still builds its objects.
  if (framesEnded_ == 0 && !std::exchange(firstPartAsked_, true)) {
    refresh();
    buildLater();
    return;
  }
  QElapsedTimer frame;
  frame.start();
  const std::size_t count = objectsPerFrame_;
  buildObjects(count);
  chooseDetail();
  refresh();
  const double ms = std::max(1.0, static_cast<double>(frame.nsecsElapsed()) * 1e-6);
  objectsPerFrame_ = std::clamp(static_cast<std::size_t>(static_cast<double>(count) * kBuildFrameMs / ms),
                                kFewestObjectsPerFrame, kMostObjectsPerFrame);
  buildLater();
}

void Viewer3D_V2::clearObjects() {
  stopBatches();
  std::unordered_set<vtkProp*> actors;
  for (const auto& object : objects_) {
    if (!object->built()) continue;
    actors.insert(object->actor);
    if (style_->isSelected(object->actor)) overlayRenderer_->RemoveActor(object->outlineActor);
  }
  scene3d::removeProps(*sceneRenderer_, actors);
  objects_.clear();
  poses_.clear();
  built_ = 0;
  mergeLater();
  buildTimer_->stop();
  chooseDetail();
}

void Viewer3D_V2::setObjectColor(unsigned index, const glm::vec4& rgba) {
  if (index >= objects_.size()) return;
  objects_[index]->setColor(rgba.r, rgba.g, rgba.b, rgba.a);
  if (objects_[index]->merged) mergeLater();
}

// The scene renderer holds an object's actor exactly while it is visible and
// not merged: a call that keeps the visibility (the host sets every object's
// mode after a change of one) looks nothing up in the renderer's list. A
// merged object is drawn by its own actor until the merged copy is made again.
void Viewer3D_V2::setObjectDisplayMode(unsigned index, bool visible, int mode) {
  if (index >= objects_.size()) return;
  MyVtkObject& object = *objects_[index];
  const bool shown = object.visible;
  const bool held = shown && !object.merged;
  object.merged = false;
  mergeLater();
  object.visible = visible;
  object.setDisplayMode(mode);
  if (!object.built()) {
    if (visible != shown) chooseDetail();
    return;  // built as it is now
  }
  object.actor->GetProperty()->SetLineWidth(lineWidth_);
  object.actor->GetProperty()->SetPointSize(pointSize_);
  const bool selected = style_->isSelected(object.actor);
  if (visible) {
    if (!held) scene3d::addNewProp(*sceneRenderer_, *object.actor);
    if (selected) overlayRenderer_->AddActor(object.outlineActor);
  } else {
    if (held) sceneRenderer_->RemoveActor(object.actor);
    if (selected) overlayRenderer_->RemoveActor(object.outlineActor);
  }
  if (visible != shown) chooseDetail();
}

void Viewer3D_V2::setObjectTransformation(unsigned index, const glm::mat4& pose) {
  if (index >= objects_.size()) return;
  // Exact comparison on purpose: any changed float (a NaN too) re-poses.
  bool same = true;
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) same = same && poses_[index][c][r] == pose[c][r];
  if (same) return;
  poses_[index] = pose;
  applyPose(index);
}

void Viewer3D_V2::setSampleStageTransformation(const glm::mat4& stage) {
  stage_ = stage;
  for (std::size_t i = 0; i < objects_.size(); ++i) applyPose(i);
}

void Viewer3D_V2::applyPose(std::size_t index) {
  objects_[index]->setTransformation(stage_ * poses_[index]);
  if (objects_[index]->merged) mergeLater();
}

namespace {
// Until the view's context tells what GL draws, a size is kept from one pixel up.
SizeRange knownOrOpen(const std::optional<DrawableSizes>& drawable, SizeRange DrawableSizes::*size) {
  return drawable ? (*drawable).*size : SizeRange{1.0, std::numeric_limits<float>::max()};
}
}  // namespace

void Viewer3D_V2::setLineWidth(float width) {
  lineWidth_ = static_cast<float>(knownOrOpen(drawable_, &DrawableSizes::lineWidth).bounded(width));
  for (const auto& object : objects_)
    if (object->built()) object->actor->GetProperty()->SetLineWidth(lineWidth_);
}

void Viewer3D_V2::setPointSize(float size) {
  pointSize_ = static_cast<float>(knownOrOpen(drawable_, &DrawableSizes::pointSize).bounded(size));
  for (const auto& object : objects_)
    if (object->built()) object->actor->GetProperty()->SetPointSize(pointSize_);
}

DrawableSizes Viewer3D_V2::drawableSizes() {
  if (drawable_) return *drawable_;
  if (context() && context()->isValid()) {
    makeCurrent();
    learnDrawableSizes();
    doneCurrent();
    return drawable_.value_or(DrawableSizes{});
  }
  // Not shown yet: the driver's answer is the same for every context it makes.
  drawable_ = drawableSizesOfTheDriver();
  setLineWidth(lineWidth_);
  setPointSize(pointSize_);
  return *drawable_;
}

// With the view's context current: the sizes set before it was made are
// brought within what it draws.
void Viewer3D_V2::learnDrawableSizes() {
  if (drawable_ || !context() || QOpenGLContext::currentContext() != context()) return;
  drawable_ = drawableSizesOf(*context());
  setLineWidth(lineWidth_);
  setPointSize(pointSize_);
}
