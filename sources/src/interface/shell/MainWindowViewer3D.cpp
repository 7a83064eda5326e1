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

// The viewer's actors in their order: components in list order, each
// component's own object followed by its sub-components' objects, one actor
// per mesh the viewer draws.
void forEachActor(World& world, const std::function<void(unsigned index, ObjectSample& object)>& visit) {
  unsigned index = 0;
  const auto visitObject = [&](ObjectSample& object) {
    for (const auto& entry : object.meshes)
      if (Viewer3D_V2::drawsMesh(entry.second)) visit(index++, object);
  };
  for (SampleComponent& component : world.sampleComponents) {
    visitObject(component.objectSample);
    for (SampleSubComponent& sub : component.sampleSubComponents) visitObject(sub.objectSample);
  }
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

void MainWindow::updateViewer3D_objectsColors() {
  if (!viewer3dAvailable) return;
  forEachActor(world, [this](unsigned index, ObjectSample& object) {
    ui.viewer3dWidget->setObjectColor(index, object.color);
  });
  ui.viewer3dWidget->requestRefresh();
}

void MainWindow::updateViewer3D_objectsDisplayMode() {
  if (!viewer3dAvailable) return;
  forEachActor(world, [this](unsigned index, ObjectSample& object) {
    ui.viewer3dWidget->setObjectDisplayMode(index, object.visible, object.displayMode);
  });
  ui.viewer3dWidget->requestRefresh();
}

void MainWindow::updateViewer3D_objectsTransformations() {
  if (!viewer3dAvailable) return;
  forEachActor(world, [this](unsigned index, ObjectSample& object) {
    ui.viewer3dWidget->setObjectTransformation(index, glm::mat4(object.getTransform()));
  });
  ui.viewer3dWidget->requestRefresh();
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
// the drag too. Shift-wheel notches keep their answer for their run.
void MainWindow::transformSelectedObjects(glm::dmat4 mat) {
  if (!viewer3dAvailable) return;
  const std::vector<std::uint64_t> selection = selectedObjects;
  const document::Changed changed = document.change([&mat, &selection](World& w) {
    for (SampleComponent& component : w.sampleComponents) {
      if (isSelected(selection, component.objectSample))
        component.objectSample.setTransform(mat * component.objectSample.getTransform());
      for (SampleSubComponent& sub : component.sampleSubComponents)
        if (isSelected(selection, sub.objectSample)) sub.objectSample.setTransform(mat * sub.objectSample.getTransform());
    }
  });
  MyMouseInteractor* style = ui.viewer3dWidget->interactionStyle();
  const bool moved = changed.applied == document::Applied::Done;
  const bool stopped = changed.applied == document::Applied::Refused || changed.applied == document::Applied::Declined;
  if ((changed.admitted.asked || stopped) && style->buttonDown()) {
    style->endDrag();
    document.endGesture();
  }
  if (!moved) return;
  updateViewer3D_objectsTransformations();
  // The scene editor's page shows the new pose.
  ui.sceneWidget->updateTransformation();
}
