// The frame in full detail that a double-click asks for, drawn in batches of
// objects between the window's events: in software, the whole of a large
// scene in full takes seconds.
//
// Each batch is drawn by a renderer of its own that does not erase: it adds
// its objects to the picture (colours and depths) that the frames before it
// left in the render window's buffer, under the scene renderer's camera and
// lights. The scene renderer draws the first frame, without the objects, and
// none of the others.

#include <vtkCommand.h>
#include <vtkCullerCollection.h>
#include <vtkLight.h>
#include <vtkLightCollection.h>
#include <vtkOpenGLRenderWindow.h>
#include <vtkOpenGLState.h>
#include <vtk_glew.h>
#include <vtkPropCollection.h>
#include <vtkRenderWindow.h>

#include <QLabel>
#include <QTimer>

#include <algorithm>

#include "interface/viewers/scene3d/PropList.h"
#include "interface/viewers/scene3d/Viewer3D_V2.h"

namespace {

// Where the note stands, in pixels from the lower left corner, as the frames' own note.
constexpr int kBatchNoteMargin = 8;

}  // namespace

void Viewer3D_V2::buildBatchRenderer() {
  batchRenderer_ = vtkSmartPointer<vtkRenderer>::New();
  batchRenderer_->EraseOff();
  batchRenderer_->SetDraw(0);
  // The mouse goes on acting on the scene renderer.
  batchRenderer_->InteractiveOff();
  batchRenderer_->GetCullers()->RemoveAllItems();
  vtkLightCollection* lights = sceneRenderer_->GetLights();
  vtkCollectionSimpleIterator it;
  lights->InitTraversal(it);
  while (vtkLight* light = lights->GetNextLight(it)) batchRenderer_->AddLight(light);
  renderWindow()->AddRenderer(batchRenderer_);
  batchObserver_ = batchRenderer_->AddObserver(vtkCommand::StartEvent, this, &Viewer3D_V2::testDepthsOfEarlierBatches);
  batchTimer_ = new QTimer(this);
  batchTimer_->setSingleShot(true);
  connect(batchTimer_, &QTimer::timeout, this, &Viewer3D_V2::drawNextBatch);
  batchNote_ = new QLabel(this);
  batchNote_->setStyleSheet("QLabel { color: rgb(242, 242, 242); background: rgba(0, 0, 0, 110); padding: 2px; }");
  batchNote_->setAttribute(Qt::WA_TransparentForMouseEvents);
  batchNote_->hide();
}

// A renderer that does not erase leaves the depth test as the last drawing
// left it (the texts drawn last switch it off): each batch's objects are
// tested against the depths of those drawn before them.
void Viewer3D_V2::testDepthsOfEarlierBatches() {
  auto* window = vtkOpenGLRenderWindow::SafeDownCast(renderWindow());
  if (!window) return;
  vtkOpenGLState* state = window->GetState();
  state->vtkglEnable(GL_DEPTH_TEST);
  state->vtkglDepthFunc(GL_LEQUAL);
  state->vtkglDepthMask(GL_TRUE);
}

void Viewer3D_V2::drawFullDetailInBatches() {
  stopBatches();
  // The frame in full is the view at rest.
  fineTimer_->stop();
  interacting_ = false;
  const double expected = expectedFullFrameMs();
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < objects_.size(); ++i)
    if (objects_[i]->visible && objects_[i]->built()) order.push_back(i);
  if (!(expected > kBuildFrameMs) || order.size() < 2) {
    drawFullDetailOnce();
    return;
  }
  batches_.active = true;
  // Each batch draws its objects' own actors.
  mergeLater();
  batches_.order = std::move(order);
  batches_.trianglesPerMs = visibleTriangles(false) / expected;
  fullDetailOnce_ = true;
  prepareFrame();
  showObjectActors(false);
  batches_.inFrame = true;
  renderWindow()->Render();
  batches_.inFrame = false;
  showObjectActors(true);
  batchTimer_->start(kPauseAfterFrameMs);
}

void Viewer3D_V2::showObjectActors(bool shown) {
  for (std::size_t i : batches_.order) objects_[i]->actor->SetVisibility(shown);
}

// The objects that fit in a frame of kBuildFrameMs at the pace measured,
// one at least; objects hidden or gone since the start are passed over.
std::vector<vtkActor*> Viewer3D_V2::nextBatch() {
  const double budget = batches_.trianglesPerMs * kBuildFrameMs;
  std::vector<vtkActor*> batch;
  batches_.triangles = 0.0;
  for (; batches_.drawn < batches_.order.size(); ++batches_.drawn) {
    const std::size_t index = batches_.order[batches_.drawn];
    if (index >= objects_.size() || !objects_[index]->visible || !objects_[index]->built()) continue;
    const auto triangles = static_cast<double>(objects_[index]->polyData->GetNumberOfPolys());
    if (!batch.empty() && batches_.triangles + triangles > budget) break;
    batch.push_back(objects_[index]->actor);
    batches_.triangles += triangles;
  }
  return batch;
}

void Viewer3D_V2::drawNextBatch() {
  if (!batches_.active) return;
  // A hidden view draws nothing; shown again, it is drawn whole.
  if (!isVisible()) {
    stopBatches();
    refreshPending_ = true;
    return;
  }
  const std::vector<vtkActor*> batch = nextBatch();
  batches_.lastFrame = batches_.drawn == batches_.order.size();
  updateNote(false);
  batchRenderer_->SetActiveCamera(sceneRenderer_->GetActiveCamera());
  for (vtkActor* actor : batch) scene3d::addNewProp(*batchRenderer_, *actor);
  sceneRenderer_->SetDraw(0);
  batchRenderer_->SetDraw(1);
  batches_.inFrame = true;
  renderWindow()->Render();
  batches_.inFrame = false;
  batchRenderer_->SetDraw(0);
  sceneRenderer_->SetDraw(1);
  scene3d::letGoOfProps(*batchRenderer_);
  if (batches_.lastMs > 0.0 && batches_.triangles > 0.0) batches_.trianglesPerMs = batches_.triangles / batches_.lastMs;
  if (batches_.lastFrame)
    endBatches();
  else
    batchTimer_->start(kPauseAfterFrameMs);
}

// The batches' frames together stand for one frame in full, for the estimate
// of the next ones: with a scene this large, they are drawn simplified again.
void Viewer3D_V2::endBatches() {
  lastFrame_ = FrameTime{batches_.ms, visibleTriangles(false), true};
  lastFullFrame_ = lastFrame_;
  batches_ = Batches{};
  fullDetailOnce_ = false;
  mergeLater();
  chooseDetail();
}

void Viewer3D_V2::stopBatches() {
  batchTimer_->stop();
  if (!batches_.active) return;
  batches_ = Batches{};
  fullDetailOnce_ = false;
  mergeLater();
  chooseDetail();
}

void Viewer3D_V2::showBatchNote(const QString& text) {
  if (text.isEmpty()) {
    batchNote_->hide();
    return;
  }
  batchNote_->setText(text);
  batchNote_->adjustSize();
  batchNote_->move(kBatchNoteMargin, height() - kBatchNoteMargin - batchNote_->height());
  batchNote_->show();
}
