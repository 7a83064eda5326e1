// The main window's wiring to the event bus, the scene editor, the tabs and
// the 3-D view, and the small reactions it connects.

#include "interface/shell/MainWindow.h"

#include "interface/bus/MetaTypes.h"
#include "interface/bus/WorldAccessor.h"
#include "interface/shell/GestureEnd.h"
#include "interface/shell/OpenGlCheck.h"
#include "interface/shell/PreviewInSight.h"
#include "interface/viewers/scene3d/Viewer3dHeaderWidget.h"
#include "interface/viewers/scene3d/Viewer3dSettingsWidget.h"
#include "interface/widgets/DialogSeam.h"
#include "interface/widgets/WheelFocus.h"

#include <QGridLayout>
#include <QOpenGLContext>
#include <QTreeWidget>

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// The render modes whose images belong on the detector screen of the 3-D view.
bool showsOnDetectorScreen(World::RenderMode mode) {
  switch (mode) {
    case World::proj:
    case World::attenuation:
    case World::phaseShift:
    case World::intersectionLength:
    case World::nbrFaceCrossed:
      return true;
    default:
      return false;
  }
}

// The same objects, whatever their order (the view tells a uuid per mesh, in
// the order of its clicks; the tree one per object, in its own order).
bool sameObjects(std::vector<std::uint64_t> a, std::vector<std::uint64_t> b) {
  for (auto* list : {&a, &b}) {
    std::sort(list->begin(), list->end());
    list->erase(std::unique(list->begin(), list->end()), list->end());
  }
  return a == b;
}

// Two images of the same size, type and bytes. Not an image given again,
// whose bytes may have changed in place since its texture was made.
bool samePixels(const MemoryImage* a, const MemoryImage* b) {
  if (!a || !b || a == b) return false;
  return a->sizeX == b->sizeX && a->sizeY == b->sizeY && a->sizeZ == b->sizeZ && a->type == b->type &&
         a->data && b->data && std::memcmp(a->data, b->data, a->getByteSize()) == 0;
}

}  // namespace

// The connections in their fixed order.
void MainWindow::connectSignals() {
  setProjectWidgetsEnabled(false);
  registerMetaTypes();
  qRegisterMetaType<MemoryImagePtr>("MemoryImagePtr");

  connect(this, &MainWindow::doStateChange, this, &MainWindow::stateChange);
  connectDocument();
  gestureEnd = new GestureEnd([this] { document.endGesture(); }, this);
  wheelNeedsFocus = new WheelNeedsFocus(this);

  WorldAccessor* bus = WorldAccessor::instance();
  connect(bus, &WorldAccessor::onSaveProject, this, [this] { save(); }, Qt::DirectConnection);
  connect(bus, &WorldAccessor::onSaveSpectrum, this, [this](QString prefix) { saveSpectrums(prefix); },
          Qt::DirectConnection);
  connect(bus, &WorldAccessor::onClearMonteCarloPreview, this, [this] { onClearMonteCarloPreview(); },
          Qt::DirectConnection);
  connect(bus, &WorldAccessor::onPreviewAngleChanged, this, [this](double angle) { onPreviewAngleChanged(angle); },
          Qt::DirectConnection);
  connect(bus, &WorldAccessor::onOpenDocumentation, this, [this] { openUserManual(); }, Qt::DirectConnection);
  connect(bus, &WorldAccessor::onOpenQuickStartup, this, [this] { openQuickStartGuide(); }, Qt::DirectConnection);
  connect(bus, &WorldAccessor::onShowTutorialVideo, this, [this] { showTutorialVideo(); }, Qt::DirectConnection);
  connect(bus, &WorldAccessor::onOpenExamplesDir, this, [this] { openExamplesFolder(); }, Qt::DirectConnection);

  SceneWidget* scene = ui.sceneWidget;
  connect(scene, &SceneWidget::objectSelectionChanged, this,
          [this](std::vector<std::uint64_t> selection) { onSceneSelectionChanged(std::move(selection)); },
          Qt::DirectConnection);
  // The files of an object came after the change that named them: its
  // actors are made now, and the preview waits for the state with them read.
  connect(scene, &SceneWidget::meshesRead, this, [this](std::uint64_t object) {
    showObjectMeshes(object);
    if (world.projectLoaded) document.stateChange();
  });

  ProjectSelectionWidget* start = ui.projectSelectionTab;
  start->updateRecentProjects("");
  connect(start, &ProjectSelectionWidget::newProject, this, &MainWindow::newProject);
  connect(start, &ProjectSelectionWidget::open, this, &MainWindow::open);
  connect(start, &ProjectSelectionWidget::openProject, this, &MainWindow::openProjectFile);

  connect(ui.projectionTab, SIGNAL(ADUChanged(double, QColor, double, QColor)), ui.spectrumTab,
          SLOT(setMeanADU(double, QColor, double, QColor)));
  connect(ui.projectionTab, SIGNAL(meanEnergyChanged(double)), ui.spectrumTab, SLOT(setMeanEnergy(double)));
  connect(ui.projectionTab, SIGNAL(fluxChanged(double)), ui.spectrumTab, SLOT(setFlux(double)));
  connect(ui.projectionTab, SIGNAL(filteredFluxChanged(double)), ui.spectrumTab, SLOT(setFilteredFlux(double)));

  ProjectionWidget* projection = ui.projectionTab;
  // The edited set-up's digests, taken since the edit, tell that the stored
  // series is its set-up's again (a value typed back): it comes back.
  connect(&document, &ProjectDocument::seriesCurrent, projection, &ProjectionWidget::showStoredSeries,
          Qt::DirectConnection);
  connect(projection, &ProjectionWidget::filteredFluxChanged, this,
          [this](double value) { onFilteredFluxChanged(value); }, Qt::DirectConnection);
  connect(projection, &ProjectionWidget::projectionsComputed, this, [this] { ui.reconstructionTab->refresh(); },
          Qt::DirectConnection);
  // Between processing and finished the document refuses what would make the work stale.
  connect(projection, &ProjectionWidget::processing, this, [this] {
    ui.sceneWidget->setEnabled(false);
    document.setProjectionTabRunning(true);
  }, Qt::DirectConnection);
  connect(projection, &ProjectionWidget::finished, this, [this] {
    ui.sceneWidget->setEnabled(true);
    document.setProjectionTabRunning(false);
  }, Qt::DirectConnection);
  connect(projection, &ProjectionWidget::newProjection, this,
          [this](MemoryImagePtr image) { onNewProjection(std::move(image)); }, Qt::DirectConnection);
  connect(projection, &ProjectionWidget::imageGone, this, [this] { onProjectionGone(); }, Qt::DirectConnection);
  connect(projection, &ProjectionWidget::displayRange, this,
          [this](double low, double high) { onDisplayRange(low, high); }, Qt::DirectConnection);
  connect(ui.reconstructionTab, &ReconstructionWidget::processing, this,
          [this] { ui.sceneWidget->setEnabled(false); }, Qt::DirectConnection);
  connect(ui.reconstructionTab, &ReconstructionWidget::finished, this, [this] { ui.sceneWidget->setEnabled(true); },
          Qt::DirectConnection);
  connect(ui.tabWidget, &QTabWidget::currentChanged, this, [this](int index) { onTabChanged(index); },
          Qt::DirectConnection);

  openGlCheckContext = std::make_unique<QOpenGLContext>();
  QSurfaceFormat::setDefaultFormat(openglcheck::checkFormat());
  viewer3dAvailable = openglcheck::contextCheck()(*openGlCheckContext);
  if (viewer3dAvailable) connectViewer3D();
  // The 3-D view's detector screen shows the preview the projection tab
  // reads, whether or not the tab is in front: either view in sight has it
  // computed, by the tab, once.
  std::vector<QWidget*> previewViews{ui.projectionTab};
  if (viewer3dAvailable) previewViews.push_back(ui.viewer3dTab);
  previewInSight = new PreviewInSight(std::move(previewViews), [this] { document.previewInSight(); }, this);
}

void MainWindow::askPreviewIfInSight() {
  if (previewInSight->anyVisible()) document.previewInSight();
}

// Steps 10 to 14 of the wiring: only with a working OpenGL.
void MainWindow::connectViewer3D() {
  viewer3dHeader = new Viewer3dHeaderWidget(ui.viewer3dWidget);
  viewer3dHeader->setObjectName("viewer3dHeader");
  ui.viewer3dTab->layout()->setMenuBar(viewer3dHeader);
  connect(viewer3dHeader, &Viewer3dHeaderWidget::onSetPredefinedView, ui.viewer3dWidget,
          &Viewer3D_V2::setPredefinedView);

  applyStoredBackgroundColors();

  connect(viewer3dHeader, &Viewer3dHeaderWidget::onViewer3dSettings, this, &MainWindow::showViewer3dSettings);
  connect(ui.viewer3dWidget, &Viewer3D_V2::objectSelectionChanged, this,
          [this](std::vector<std::uint64_t> selection) { onViewerSelectionChanged(std::move(selection)); });
  ui.viewer3dWidget->setHelpTip(viewerToolTip());
  // A new press is a new drag, which asks again.
  connect(ui.viewer3dWidget->interactionStyle(), &MyMouseInteractor::buttonPressed, this,
          [this] { document.endGesture(); }, Qt::DirectConnection);
  connect(ui.viewer3dWidget, &Viewer3D_V2::selectedObjectsTransformation, this,
          [this](glm::dmat4 mat) { transformSelectedObjects(mat); }, Qt::DirectConnection);
  // After the view's last increment of the drag (the view takes the release first).
  connect(ui.viewer3dWidget->interactionStyle(), &MyMouseInteractor::buttonReleased, this,
          [this] { document.holdHistory(false); }, Qt::DirectConnection);
}

void MainWindow::onClearMonteCarloPreview() {
  if (!viewer3dAvailable) return;
  ui.viewer3dWidget->clearSegments();
  ui.viewer3dWidget->clearPoints();
  ui.viewer3dWidget->requestRefresh();
}

// Computed projections on show: the angle picks the one nearest it and the
// stage turns with it, the preview keeping its own angle (the results page
// sets its first angle when it opens, which is no edit). Otherwise the angle
// is the preview's, saved with the project: a change of the document.
void MainWindow::onPreviewAngleChanged(double angle) {
  if (projectionTabShowsSimulation()) {
    ui.projectionTab->setSimulationAngle(angle);
    if (viewer3dAvailable) turnSampleStage();
    WorldAccessor::notifyClearMonteCarloPreview();
    return;
  }
  // The stage, the screen and the tracks follow the change as the document tells it.
  const float degrees = static_cast<float>(angle);
  WorldAccessor::change(world, [degrees](World& w) { w.previewAngle = degrees; });
  ui.projectionTab->setPreviewAngle(angle);
}

bool MainWindow::projectionTabShowsSimulation() const { return ui.projectionTab->isShowingSimulation(); }

void MainWindow::onFilteredFluxChanged(double value) {
  world.cachedFilteredFlux = value;
  ui.spectrumTab->setFilteredFlux(value);
}

// A run brings a radiograph per image: the view draws them when it shows, a
// few times a second at most, and only its screen changes (the texture).
// The image or contrast the screen shows already (the results' folder
// listed again, after Save as) draws nothing again: a frame of the scene
// drawn in software holds the window a tenth of a second.
void MainWindow::onNewProjection(MemoryImagePtr image) {
  if (!viewer3dAvailable || !showsOnDetectorScreen(world.renderMode)) return;
  if (samePixels(ui.viewer3dWidget->screenImage().get(), image.get())) return;
  ui.viewer3dWidget->setScreenImage(std::move(image));
  ui.viewer3dWidget->requestRefresh();
}

// The projection tab shows no image any more (deleted, stale, not computed
// yet): nor does the screen, whatever the mode.
void MainWindow::onProjectionGone() {
  if (!viewer3dAvailable || !ui.viewer3dWidget->screenImage()) return;
  ui.viewer3dWidget->clearScreenImage();
  ui.viewer3dWidget->requestRefresh();
}

void MainWindow::onDisplayRange(double low, double high) {
  if (!viewer3dAvailable || !showsOnDetectorScreen(world.renderMode)) return;
  if (ui.viewer3dWidget->screenContrast() == std::pair(low, high)) return;
  ui.viewer3dWidget->setScreenContrast(low, high);
  ui.viewer3dWidget->requestRefresh();
}

void MainWindow::onSceneSelectionChanged(std::vector<std::uint64_t> selection) {
  selectedObjects = std::move(selection);
  if (!viewer3dAvailable) return;
  ui.viewer3dWidget->setSelection(selectedObjects);
  ui.viewer3dWidget->requestRefresh();
}

// The view tells its selection after every click, and the scene tree
// selects the same objects (the page follows the tree). A click that changes
// nothing (Control on empty space, on the part selected again) leaves the tree and
// its page as they are; a click that leaves no part selected (empty space,
// Control on the last one) clears the tree's selection, which an empty list
// would not.
void MainWindow::onViewerSelectionChanged(std::vector<std::uint64_t> selection) {
  if (sameObjects(selection, selectedObjects)) return;
  selectedObjects = std::move(selection);
  if (selectedObjects.empty())
    ui.sceneWidget->sceneTreeWidget->clearSelection();
  else
    ui.sceneWidget->selectObjects(selectedObjects);
}

// The reconstruction tab shows the settings of the tree's third top-level item.
void MainWindow::onTabChanged(int index) {
  if (index != ui.tabWidget->indexOf(ui.reconstructionTab)) return;
  QTreeWidget* tree = ui.sceneWidget->sceneTreeWidget;
  QTreeWidgetItem* reconstruction = tree->topLevelItem(2);
  if (!reconstruction) return;
  tree->clearSelection();
  reconstruction->setSelected(true);
  tree->scrollToItem(reconstruction);
}

// Colours apply while the user picks them; line width and point size on Ok.
void MainWindow::showViewer3dSettings() {
  Viewer3D_V2* viewer = ui.viewer3dWidget;
  double lineWidth = viewer->lineWidth();
  double pointSize = viewer->pointSize();
  QColor top = viewer->backgroundColorTop();
  QColor bottom = viewer->backgroundColorBottom();
  Viewer3dSettingsWidget dialog(this, &lineWidth, &pointSize, top, bottom, viewer->drawableSizes());
  connect(&dialog, &Viewer3dSettingsWidget::backgroundColorModified, this, &MainWindow::setBackgroundColors);
  if (dialogs::exec(dialog) != QDialog::Accepted) return;
  viewer->setLineWidth(static_cast<float>(lineWidth));
  viewer->setPointSize(static_cast<float>(pointSize));
  viewer->refresh();
}
