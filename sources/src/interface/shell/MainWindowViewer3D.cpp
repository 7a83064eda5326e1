// The 3-D view kept in step with the World: objects, their colours, display
// modes and poses, the sample stage, the detector screen, the source with its
// field of view, and the background.

#include "interface/shell/MainWindow.h"

#include "common/mesh/Mesh.h"
#include "interface/bus/WorldAccessor.h"
#include "interface/shell/ShellSettings.h"
#include "interface/viewers/scene3d/Viewer3dHeaderWidget.h"

#include <QVector4D>

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

namespace {

const QColor kDefaultBackgroundTop(186, 186, 232, 255);
const QColor kDefaultBackgroundBottom(69, 69, 86, 255);
const QVector4D kDefaultScreenColor(0.5f, 0.5f, 1.0f, 0.8f);
const QVector4D kDefaultFieldOfViewColor(1.0f, 1.0f, 1.0f, 0.05f);

// A stored value that is no 4-vector reads as (0, 0, 0, 0).
glm::vec4 storedColor(const char* key, const QVector4D& fallback) {
  const QVector4D colour = shellSettings().value(key, QVariant::fromValue(fallback)).value<QVector4D>();
  return {colour.x(), colour.y(), colour.z(), colour.w()};
}

// The actors of the parts named, with what differs of each. The viewer has
// one actor per mesh it draws, in the order of the sample's objects; the
// parts named are in that order too.
using PartChanges = std::vector<document::PartChange>;
using ActorVisit = std::function<void(unsigned index, const ObjectSample& object, unsigned aspects)>;
void forEachActor(const World& world, const PartChanges& parts, const ActorVisit& visit) {
  unsigned index = 0;
  auto next = parts.begin();
  for (const document::SampleObject& object : document::sampleObjectsOf(world)) {
    const bool named = next != parts.end() && next->place == object.place;
    const unsigned aspects = named ? (next++)->aspects : 0u;
    for (const auto& entry : object.sample->meshes) {
      if (!Viewer3D_V2::drawsMesh(entry.second)) continue;
      if (aspects) visit(index, *object.sample, aspects);
      ++index;
    }
  }
}

// Where the replaced objects' actors are, in the view and in the World.
struct ReplacedActors {
  std::size_t first = 0;
  std::size_t removed = 0;
  std::size_t addedActors = 0;
  std::vector<const ObjectSample*> added;
  std::vector<std::uint64_t> uuids;  // of every actor of the World, in order
};

// The World's side: the actors before the replaced objects and those of the added ones.
ReplacedActors restoredActors(const World& world, const document::ReplacedObjects& r) {
  const std::vector<document::SampleObject> objects = document::sampleObjectsOf(world);
  ReplacedActors actors;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    const ObjectSample& sample = *objects[i].sample;
    const bool added = i >= r.first && i < r.first + r.added;
    if (added) actors.added.push_back(&sample);
    for (const auto& entry : sample.meshes) {
      if (!Viewer3D_V2::drawsMesh(entry.second)) continue;
      actors.uuids.push_back(sample.uuid);
      if (i < r.first) ++actors.first;
      if (added) ++actors.addedActors;
    }
  }
  return actors;
}

// The replaced objects' actors, when the view holds those of the state left:
// the actors before and after them are the restored parts'.
std::optional<ReplacedActors> replacedActors(const Viewer3D_V2& viewer, const World& world,
                                             const document::ReplacedObjects& r) {
  ReplacedActors actors = restoredActors(world, r);
  const auto& held = viewer.objects();
  if (held.size() + actors.addedActors < actors.uuids.size()) return std::nullopt;
  actors.removed = held.size() + actors.addedActors - actors.uuids.size();
  for (std::size_t k = 0; k < held.size(); ++k) {
    if (k >= actors.first && k < actors.first + actors.removed) continue;
    const std::size_t restored = k < actors.first ? k : k - actors.removed + actors.addedActors;
    if (held[k]->uuid != actors.uuids[restored]) return std::nullopt;
  }
  return actors;
}

void addObjects(Viewer3D_V2& viewer, const World& world) {
  const Viewer3D_V2::Batch batch(viewer);
  viewer.clearObjects();
  for (const SampleComponent& component : world.sampleComponents) {
    viewer.addObjectSample(component.objectSample);
    for (const SampleSubComponent& sub : component.sampleSubComponents) viewer.addObjectSample(sub.objectSample);
  }
}

bool isSelected(const std::vector<std::uint64_t>& selection, const ObjectSample& object) {
  return std::find(selection.begin(), selection.end(), object.uuid) != selection.end();
}

}  // namespace

// The stage stands as in the image on show: the projection browsed when the
// tab shows the stored series, else the preview.
void MainWindow::turnSampleStage() {
  const double degrees =
      projectionTabShowsSimulation() ? ui.projectionTab->simulationAngle() : double(world.previewAngle);
  const double radians = degrees * M_PI / 180.0;
  const glm::dmat4 stage = glm::rotate(glm::dmat4(1.0), radians, glm::dvec3(0.0, 1.0, 0.0));
  ui.viewer3dWidget->setSampleStageTransformation(glm::mat4(stage));
  viewer3dHeader->setSampleStageAngle(static_cast<float>(degrees), 0.0f, 360.0f);
}

void MainWindow::updateViewer3D_sceneGeometry() {
  if (!viewer3dAvailable) return;
  const glm::vec4 screenColor = storedColor("screenColor", kDefaultScreenColor);
  const glm::vec4 fieldOfViewColor = storedColor("FOVcolor", kDefaultFieldOfViewColor);
  Viewer3D_V2* viewer = ui.viewer3dWidget;
  viewer->clearScreenImage();
  turnSampleStage();
  const float width = static_cast<float>(world.getPixelSizeX() * world.width);
  const float height = static_cast<float>(world.getPixelSizeY() * world.height);
  viewer->setScreen({0.0f, 0.0f, static_cast<float>(world.d1)}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, width, height,
                    screenColor);
  viewer->setSourcePosition(glm::vec3(glm::dvec3(world.source.pos_x, world.source.pos_y, -world.d0)));
  viewer->setFieldOfViewColor(fieldOfViewColor);
  viewer->requestRefresh();
}

void MainWindow::updateViewer3D_objects() {
  if (!viewer3dAvailable) return;
  addObjects(*ui.viewer3dWidget, world);
  ui.viewer3dWidget->requestRefresh();
}

void MainWindow::updateViewer3D_parts(const std::vector<document::PartChange>& parts) {
  if (!viewer3dAvailable || parts.empty()) return;
  Viewer3D_V2& viewer = *ui.viewer3dWidget;
  forEachActor(world, parts, [&viewer](unsigned index, const ObjectSample& object, unsigned differs) {
    if (differs & document::kPose) viewer.setObjectTransformation(index, glm::mat4(object.getTransform()));
    if (differs & document::kColour) viewer.setObjectColor(index, object.color);
    if (differs & document::kShown) viewer.setObjectDisplayMode(index, object.visible, object.displayMode);
  });
  viewer.requestRefresh();
}

// The view keeps the actors of the parts that are the same in both states
// and makes those of the objects replaced. The whole scene is built again,
// as an open builds it, when too much differs: more objects replaced than
// the view builds at once, or other actors in the view than the state
// left's (a mesh read since).
void MainWindow::showSceneDifference(const document::SceneDifference& d) {
  if (!viewer3dAvailable || (!d.replaced.any() && d.parts.empty())) return;
  Viewer3D_V2& viewer = *ui.viewer3dWidget;
  const std::optional<ReplacedActors> replaced = replacedActors(viewer, world, d.replaced);
  const bool kept = replaced && (!d.replaced.any() || viewer.replaceObjects(replaced->first, replaced->removed,
                                                                            replaced->added));
  if (kept)
    updateViewer3D_parts(d.parts);
  else
    updateViewer3D_objects();
}

void MainWindow::showObjectMeshes(std::uint64_t uuid) {
  const std::vector<document::SampleObject> objects = document::sampleObjectsOf(world);
  const auto object = std::find_if(objects.begin(), objects.end(),
                                   [uuid](const document::SampleObject& o) { return o.sample->uuid == uuid; });
  if (object == objects.end()) return;
  document::SceneDifference read;
  read.replaced = {static_cast<std::size_t>(object - objects.begin()), 1, 1};
  showSceneDifference(read);
}

void MainWindow::resetViewer3D() {
  if (!viewer3dAvailable) return;
  updateViewer3D_sceneGeometry();
  addObjects(*ui.viewer3dWidget, world);
  ui.viewer3dWidget->fieldOfViewVisible = true;
  ui.viewer3dWidget->screenVisible = true;
  ui.viewer3dWidget->setPredefinedView(PredefinedView::Isometric);
}

void MainWindow::setBackgroundColors(QColor top, QColor bottom) {
  ui.viewer3dWidget->setBackgroundColors(top, bottom);
  ui.viewer3dWidget->requestRefresh();
  QSettings settings = shellSettings();
  settings.setValue("backgroundColorTop", top.rgba());
  settings.setValue("backgroundColorBottom", bottom.rgba());
}

// Read back by the wiring; a stored value that is not a number gives 0, a
// transparent black.
void MainWindow::applyStoredBackgroundColors() {
  const QSettings settings = shellSettings();
  QColor top = kDefaultBackgroundTop;
  QColor bottom = kDefaultBackgroundBottom;
  if (settings.contains("backgroundColorTop"))
    top = QColor::fromRgba(settings.value("backgroundColorTop").toUInt());
  if (settings.contains("backgroundColorBottom"))
    bottom = QColor::fromRgba(settings.value("backgroundColorBottom").toUInt());
  ui.viewer3dWidget->setBackgroundColors(top, bottom);
}

// A question during a drag takes the button's release from the view: the
// drag ends where it was asked, and so does its gesture. A refused move ends
// the drag too. Shift-wheel notches keep their answer for their run. A drag
// is one state of the history, however long it lasts (the view lets go of it
// at the release).
void MainWindow::transformSelectedObjects(glm::dmat4 mat) {
  if (!viewer3dAvailable) return;
  MyMouseInteractor* style = ui.viewer3dWidget->interactionStyle();
  if (style->buttonDown()) document.holdHistory(true);
  const std::vector<std::uint64_t> selection = selectedObjects;
  const document::Changed changed = document.change([&mat, &selection](World& w) {
    for (SampleComponent& component : w.sampleComponents) {
      if (isSelected(selection, component.objectSample))
        component.objectSample.setTransform(mat * component.objectSample.getTransform());
      for (SampleSubComponent& sub : component.sampleSubComponents)
        if (isSelected(selection, sub.objectSample)) sub.objectSample.setTransform(mat * sub.objectSample.getTransform());
    }
  });
  // The view and the scene editor's page follow the move as the document tells it.
  const bool stopped = changed.applied == WorldAccessor::Applied::Refused || changed.applied == WorldAccessor::Applied::Declined;
  if ((changed.admitted.asked || stopped) && style->buttonDown()) {
    style->endDrag();
    document.endGesture();
  }
}
