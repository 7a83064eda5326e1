// The level of detail of the 3-D view: the coarse stand-ins of large meshes,
// made on another thread, and the choice between them and the meshes in full
// by the interaction and the measured time of the frames.

#include <vtkCamera.h>
#include <vtkOpenGLRenderWindow.h>
#include <vtkProperty.h>
#include <vtkPropCollection.h>
#include <vtkTextProperty.h>
#include <vtkWeakPointer.h>

#include <QEvent>
#include <QFutureWatcher>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>
#include <exception>
#include <iterator>
#include <utility>

#include "common/core/Log.h"
#include "common/core/UserMessage.h"
#include "interface/viewers/scene3d/CoarseMesh.h"
#include "interface/viewers/scene3d/GlmToVtk.h"
#include "interface/viewers/scene3d/WireCoverage.h"
#include "interface/viewers/scene3d/Viewer3D_V2.h"

namespace {

// Where the note stands, in pixels from the lower left corner, and its size.
constexpr int kNoteMargin = 8;
constexpr int kNoteFontSize = 12;

}  // namespace

void Viewer3D_V2::giveStandIns() {
  std::vector<vtkIdType> triangles;
  triangles.reserve(objects_.size());
  for (const auto& object : objects_) triangles.push_back(object->polyData->GetNumberOfPolys());
  const std::vector<int> grids = scene3d::standInDivisions(triangles);
  for (std::size_t i = 0; i < objects_.size(); ++i)
    if (grids[i] != objects_[i]->standInDivisions) useCoarseMesh(*objects_[i], grids[i]);
}

void Viewer3D_V2::useCoarseMesh(MyVtkObject& object, int divisions) {
  object.standInDivisions = divisions;
  mergeLater();
  if (divisions == 0) {
    object.setCoarseData(nullptr);
    object.setBoxData(nullptr);
    object.showCoarse(false);
    return;
  }
  const CoarseMesh& standIn = standInOf(object.polyData, divisions);
  // A stand-in on another grid keeps standing in until this one is made.
  if (standIn.coarse || !object.coarseData) object.setCoarseData(standIn.coarse);
  object.setBoxData(standIn.box);
  object.showCoarse(coarse_);
}

// Until the stand-in is made, a box of the mesh's bounds: the mesh itself
// would take seconds to draw in software.
Viewer3D_V2::CoarseMesh& Viewer3D_V2::standInOf(vtkPolyData* source, int divisions) {
  const auto key = std::make_pair(source, divisions);
  const auto known = coarseMeshes_.find(key);
  if (known != coarseMeshes_.end() && known->second.source) return known->second;  // made or on its way
  // Stand-ins of meshes that have gone (or of an address now reused) go too.
  for (auto it = coarseMeshes_.begin(); it != coarseMeshes_.end();)
    it = it->second.source ? std::next(it) : coarseMeshes_.erase(it);
  CoarseMesh& entry = coarseMeshes_[key];
  entry = CoarseMesh{source, nullptr, scene3d::boundingBoxMesh(source)};
  if (++standInsBeingMade_ == 1) updateNote(false);
  auto* watcher = new QFutureWatcher<vtkSmartPointer<vtkPolyData>>(this);
  // The mesh itself, not its address: a mesh freed meanwhile may have left
  // its address to another, whose stand-in this is not.
  connect(watcher, &QFutureWatcherBase::finished, this,
          [this, watcher, divisions, mesh = vtkWeakPointer<vtkPolyData>(source)] {
            --standInsBeingMade_;
            if (mesh) coarseMeshMade(mesh, divisions, watcher->result());
            if (standInsBeingMade_ == 0) updateNote(false);
            watcher->deleteLater();
          });
  watcher->setFuture(
      QtConcurrent::run([arrays = scene3d::meshArrays(source), divisions]() -> vtkSmartPointer<vtkPolyData> {
        try {
          return scene3d::coarseMesh(arrays, divisions);
        } catch (const std::exception& e) {
          KVR_LOG(warning) << "No coarse stand-in of a large mesh can be made for the 3-D view: "
                           << kvr::messageForUser(e.what());
          return nullptr;
        }
      }));
  return entry;
}

void Viewer3D_V2::coarseMeshMade(vtkPolyData* source, int divisions, vtkPolyData* coarse) {
  const auto entry = coarseMeshes_.find(std::make_pair(source, divisions));
  if (entry == coarseMeshes_.end() || !entry->second.source) return;
  entry->second.coarse = coarse;
  bool drawn = false;
  for (const auto& object : objects_) {
    if (object->polyData.GetPointer() != source || object->standInDivisions != divisions) continue;
    object->setCoarseData(coarse);
    object->showCoarse(coarse_);
    drawn = drawn || (coarse_ && object->visible);
    if (object->merged) mergeLater();
  }
  // The box that stood in gives way to the stand-in.
  if (drawn) requestRefresh();
}

void Viewer3D_V2::showFine() {
  interacting_ = false;
  chooseDetail();
  refresh();
}

void Viewer3D_V2::drawFullDetailOnce() {
  fullDetailOnce_ = true;
  refresh();
}

void Viewer3D_V2::setFrameClock(FrameClock clock) { frameClock_ = std::move(clock); }

bool Viewer3D_V2::drawsLargeMesh() const {
  for (const auto& object : objects_)
    if (object->visible && object->hasStandIn()) return true;
  return false;
}

double Viewer3D_V2::visibleTriangles(bool asDrawn) const {
  double count = 0.0;
  for (const auto& object : objects_) {
    if (!object->visible) continue;
    vtkPolyData* data = asDrawn ? object->drawnData() : object->polyData.GetPointer();
    if (data) count += static_cast<double>(data->GetNumberOfPolys());
  }
  return count;
}

// Software rendering spends its time on the triangles: a frame's time scales
// with their number. The estimate from a coarse frame is on the safe side, as
// the frame's fixed cost is scaled too.
double Viewer3D_V2::expectedFullFrameMs() const {
  const double full = visibleTriangles(false);
  for (const FrameTime* frame : {&lastFullFrame_, &lastCoarseFrame_})
    if (frame->ms >= 0.0 && frame->triangles > 0.0) return frame->ms * full / frame->triangles;
  return -1.0;
}

bool Viewer3D_V2::wantsCoarse() const { return interacting_ || coarseAtRest(); }

bool Viewer3D_V2::coarseAtRest() const {
  if (!drawsLargeMesh() || fullDetailOnce_) return false;
  const double expected = expectedFullFrameMs();
  return !(expected >= 0.0 && expected <= kFrameBudgetMs);
}

void Viewer3D_V2::chooseDetail() {
  const bool wasCoarse = coarse_;
  coarse_ = drawsLargeMesh() && wantsCoarse();
  if (coarse_ != wasCoarse) mergeLater();
  for (const auto& object : objects_) object->showCoarse(coarse_);
  sceneRenderer_->SetUseDepthPeeling(peelsDepth() ? 1 : 0);
  updateNote(false);
}

// Depth peeling draws the scene once per layer of translucent faces, up to a
// hundred times over a translucent wireframe of a large mesh: a frame in full
// of it would hold the window for minutes, and its estimate, scaled from
// frames without peeling, would not see it coming. The lines of a wireframe,
// and the points of a cloud, lie in layers however small the mesh: a
// translucent wireframe of the example's sphere of 20,480 triangles took
// seconds a frame while the view turned, and more the wider its lines.
// Thousands of small translucent parts pile up as many layers, each drawn
// actor by actor. A scene with stand-ins, with more than kMostPeeledObjects
// translucent objects or with a translucent wireframe or point cloud blends
// its translucent faces in the order they come, in full detail too; the
// others keep the exact transparency.
bool Viewer3D_V2::peelsDepth() const {
  std::size_t translucent = 0;
  for (const auto& object : objects_) {
    if (!object->visible || object->color[3] >= 1.0) continue;
    if (object->displayMode == 1 || object->displayMode == 2) return false;
    ++translucent;
  }
  return !drawsLargeMesh() && translucent <= kMostPeeledObjects;
}

QString Viewer3D_V2::noteText() const {
  if (batches_.active)
    return tr("Drawing in full detail: %1 of %2 objects... Turning or zooming the view stops it.")
        .arg(batches_.drawn)
        .arg(batches_.order.size());
  if (objectsToBuild() > 0) return tr("Drawing the scene: %1 of %2 objects...").arg(built_).arg(objects_.size());
  if (!coarse_ || interacting_) return {};
  return standInsBeingMade_ > 0 ? tr("Simplifying large meshes...") : tr("Simplified display of large meshes");
}

void Viewer3D_V2::updateNote(bool translated) {
  const QString text = noteText();
  showBatchNote(batches_.active ? text : QString());
  const bool shown = !text.isEmpty() && !batches_.active;
  if (shown != noteShown_) {
    if (shown)
      sceneRenderer_->AddActor2D(simplifiedNote_);
    else
      sceneRenderer_->RemoveActor2D(simplifiedNote_);
  }
  if (translated || text != noteText_) simplifiedNote_->SetInput(text.toUtf8().constData());
  noteText_ = text;
  noteShown_ = shown;
  // What the double-click does, while the view at rest is simplified.
  const bool tip = coarse_ && !interacting_;
  if (translated || tip != tipShown_)
    setToolTip(tip ? tr("Large meshes are drawn simplified to keep the window responsive. Double-click the "
                        "view to draw them in full detail once.")
                   : helpTip_);
  tipShown_ = tip;
}

void Viewer3D_V2::buildSimplifiedNote() {
  simplifiedNote_ = vtkSmartPointer<vtkTextActor>::New();
  simplifiedNote_->SetDisplayPosition(kNoteMargin, kNoteMargin);
  vtkTextProperty* text = simplifiedNote_->GetTextProperty();
  text->SetFontSize(kNoteFontSize);
  text->SetColor(0.95, 0.95, 0.95);
  text->ShadowOn();
  text->SetJustificationToLeft();
  text->SetVerticalJustificationToBottom();
  translateSimplifiedNote();
}

void Viewer3D_V2::setHelpTip(const QString& tip) {
  helpTip_ = tip;
  if (!tipShown_) setToolTip(helpTip_);
}

void Viewer3D_V2::translateSimplifiedNote() {
  simplifiedNote_->GetTextProperty()->SetFontSize(static_cast<int>(kNoteFontSize * devicePixelRatioF()));
  updateNote(true);
}

void Viewer3D_V2::changeEvent(QEvent* event) {
  QVTKOpenGLNativeWidget::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) translateSimplifiedNote();
}

// Every render of the window is timed, those the widget's paint starts too;
// only frames with a large mesh tell anything about the level of detail.
void Viewer3D_V2::onFrameStarted() {
  if (frameDepth_++ > 0) return;
  learnDrawableSizes();
  // A display mode or an opacity changed since the detail was chosen.
  const int peel = peelsDepth() ? 1 : 0;
  if (sceneRenderer_->GetUseDepthPeeling() != peel) sceneRenderer_->SetUseDepthPeeling(peel);
  // Another frame draws the view whole, as it is drawn without the batches.
  if (batches_.active && !batches_.inFrame) stopBatches();
  mergeSmallObjects();
  holdBackLaterKinds();
  matchCoveredOpacities();
  // The glow pass blurs the whole window several times over, outlines or
  // not: without a selection the overlay is not drawn at all, but once in
  // the first frames (Viewer3DFirstFrames.cpp). A frame in batches glows
  // once, with its last batch.
  overlayRenderer_->SetDraw(glowOnce_ || (overlayRenderer_->GetViewProps()->GetNumberOfItems() > 0 &&
                                          (!batches_.inFrame || batches_.lastFrame)));
  frameStarted_ = FrameTime{};
  if (!drawsLargeMesh()) return;
  frameStarted_.triangles = visibleTriangles(true);
  frameStarted_.full = !coarse_;
  frameStarted_.ms = frameClock_();
}

void Viewer3D_V2::matchCoveredOpacities() {
  const int* size = sceneRenderer_->GetSize();
  const glm::dvec2 pixels(size[0], size[1]);
  const glm::dmat4 worldToClip = toGlmMatrix(*sceneRenderer_->GetActiveCamera()->GetCompositeProjectionTransformMatrix(
      sceneRenderer_->GetTiledAspectRatio(), -1.0, 1.0));
  for (const auto& object : objects_) {
    if (!object->visible || !object->actor) continue;
    double opacity = object->color[3];
    double width = lineWidth_, size = pointSize_;
    const bool lines = object->displayMode == 1 && lineWidth_ > 1.0f;
    const bool points = object->displayMode == 2 && pointSize_ > 1.0f;
    const bool translucent = opacity < 1.0 && (object->displayMode == 1 || object->displayMode == 2);
    if (lines || points || translucent) {
      const glm::dmat4 objectToClip = worldToClip * toGlmMatrix(*object->actor->GetMatrix());
      const auto drawnAs = static_cast<scene3d::DrawnAs>(object->displayMode);
      const auto fragments = [&] {
        return scene3d::fragmentsPerPixel(object->drawnData(), objectToClip, pixels, drawnAs, width, size);
      };
      double piled = fragments();
      // Lines as wide as they are set pile up in as many layers as they
      // overlap, each drawn, and blended where translucent: beyond
      // kMostLineLayers they are drawn narrower, down to one pixel, which
      // covers the same pixels with fewer layers.
      if (piled > kMostLineLayers) {
        width = std::max(1.0, width * kMostLineLayers / piled);
        size = std::max(1.0, size * std::sqrt(kMostLineLayers / piled));
        piled = fragments();
      }
      if (translucent) opacity = scene3d::fragmentOpacity(opacity, piled);
    }
    vtkProperty* property = object->actor->GetProperty();
    if (property->GetOpacity() != opacity) property->SetOpacity(opacity);
    if (property->GetLineWidth() != float(width)) property->SetLineWidth(float(width));
    if (property->GetPointSize() != float(size)) property->SetPointSize(float(size));
  }
}

void Viewer3D_V2::onFrameEnded() {
  sinceFrameEnded_.start();
  ++framesEnded_;
  if (frameDepth_ == 0 || --frameDepth_ > 0) return;
  letInNextKind();
  if (frameStarted_.ms < 0.0) return;
  // The drawing may still go on behind the calls: wait for it, it would be
  // waited for when the frame is shown anyway.
  if (auto* window = vtkOpenGLRenderWindow::SafeDownCast(renderWindow())) window->WaitForCompletion();
  const double ms = frameClock_() - frameStarted_.ms;
  if (batches_.inFrame) {
    batches_.lastMs = ms;
    batches_.ms += ms;
    return;
  }
  lastFrame_ = frameStarted_;
  lastFrame_.ms = ms;
  if (lastFrame_.full) {
    lastFullFrame_ = lastFrame_;
    fullDetailOnce_ = false;
  } else {
    lastCoarseFrame_ = lastFrame_;
  }
  // Next frames as the measure says; a view that may now draw in full does
  // so at once, one that must not keeps the full frame shown until the next.
  const bool wasCoarse = coarse_;
  chooseDetail();
  if (wasCoarse && !coarse_) requestRefresh();
}
