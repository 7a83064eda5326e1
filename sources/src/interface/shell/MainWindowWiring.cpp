// The main window's wiring to the event bus, the scene editor, the tabs and
// the 3-D view, and the small reactions it connects.

#include "interface/shell/MainWindow.h"

#include "interface/bus/MetaTypes.h"
#include "interface/bus/WorldAccessor.h"
#include "interface/shell/OpenGlCheck.h"
#include "interface/viewers/scene3d/Viewer3dHeaderWidget.h"
#include "interface/viewers/scene3d/Viewer3dSettingsWidget.h"
#include "interface/widgets/DialogSeam.h"

#include <QGridLayout>
#include <QOpenGLContext>
#include <QTreeWidget>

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

}  // namespace

// The connections in their fixed order; the project lifecycle and the change
// reactions join at the places marked below.
void MainWindow::connectSignals() {
  setProjectWidgetsEnabled(false);
  registerMetaTypes();
  qRegisterMetaType<MemoryImagePtr>("MemoryImagePtr");

  // 1 to 4 (state change, deletion of stale results) come with the change reactions.
  WorldAccessor* bus = WorldAccessor::instance();
  connect(bus, &WorldAccessor::onSceneGeometryParamsModified, this, [this] { onSceneGeometryParamsModified(); },
          Qt::DirectConnection);
  // 6 to 10 (change reactions, save) join here.
  connect(bus, &WorldAccessor::onSaveSpectrum, this, [this](QString prefix) { saveSpectrums(prefix); },
          Qt::DirectConnection);
  // 12 (Monte Carlo parameters) joins here.
  connect(bus, &WorldAccessor::onClearMonteCarloPreview, this, [this] { onClearMonteCarloPreview(); },
          Qt::DirectConnection);
  connect(bus, &WorldAccessor::onPreviewAngleChanged, this, [this](double angle) { onPreviewAngleChanged(angle); },
          Qt::DirectConnection);
  connect(bus, &WorldAccessor::onOpenDocumentation, this, [this] { openUserManual(); }, Qt::DirectConnection);
  connect(bus, &WorldAccessor::onOpenQuickStartup, this, [this] { openQuickStartGuide(); }, Qt::DirectConnection);
  connect(bus, &WorldAccessor::onShowTutorialVideo, this, [this] { showTutorialVideo(); }, Qt::DirectConnection);
  connect(bus, &WorldAccessor::onOpenExamplesDir, this, [this] { openExamplesFolder(); }, Qt::DirectConnection);

  SceneWidget* scene = ui.sceneWidget;
  connect(scene, &SceneWidget::transformationChange, this, &MainWindow::updateViewer3D_objectsTransformations);
  connect(scene, &SceneWidget::colorChange, this, &MainWindow::updateViewer3D_objectsColors);
  connect(scene, &SceneWidget::displayModeChange, this, &MainWindow::updateViewer3D_objectsDisplayMode);
  connect(scene, &SceneWidget::objectSelectionChanged, this,
          [this](std::vector<std::uint64_t> selection) { onSceneSelectionChanged(std::move(selection)); },
          Qt::DirectConnection);
  connect(scene, &SceneWidget::objectsChange, this, &MainWindow::updateViewer3D_objects);
  // 24 (renaming), the start page's list and 25 to 27 come with the project lifecycle.

  connect(ui.projectionTab, SIGNAL(ADUChanged(double, QColor, double, QColor)), ui.spectrumTab,
          SLOT(setMeanADU(double, QColor, double, QColor)));
  connect(ui.projectionTab, SIGNAL(meanEnergyChanged(double)), ui.spectrumTab, SLOT(setMeanEnergy(double)));
  connect(ui.projectionTab, SIGNAL(fluxChanged(double)), ui.spectrumTab, SLOT(setFlux(double)));
  connect(ui.projectionTab, SIGNAL(filteredFluxChanged(double)), ui.spectrumTab, SLOT(setFilteredFlux(double)));

  ProjectionWidget* projection = ui.projectionTab;
  connect(projection, &ProjectionWidget::filteredFluxChanged, this,
          [this](double value) { onFilteredFluxChanged(value); }, Qt::DirectConnection);
  // projectionsComputed() refreshes the reconstruction tab once that tab can
  // refresh its result list (ReconstructionWidget::refresh).
  connect(projection, &ProjectionWidget::processing, this, [this] { ui.sceneWidget->setEnabled(false); },
          Qt::DirectConnection);
  connect(projection, &ProjectionWidget::finished, this, [this] { ui.sceneWidget->setEnabled(true); },
          Qt::DirectConnection);
  connect(projection, &ProjectionWidget::newProjection, this,
          [this](MemoryImagePtr image) { onNewProjection(std::move(image)); }, Qt::DirectConnection);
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
  ui.viewer3dWidget->setToolTip(viewerToolTip());
  connect(ui.viewer3dWidget, &Viewer3D_V2::selectedObjectsTransformation, this,
          [this](glm::dmat4 mat) { transformSelectedObjects(mat); }, Qt::DirectConnection);
}

void MainWindow::onSceneGeometryParamsModified() {
  updateViewer3D_sceneGeometry();
  WorldAccessor::notifyClearMonteCarloPreview();
  if (world.autoScatterBlur) world.scatterBlur = world.getScatterBlur();
}

void MainWindow::onClearMonteCarloPreview() {
  if (!viewer3dAvailable) return;
  ui.viewer3dWidget->clearSegments();
  ui.viewer3dWidget->clearPoints();
  ui.viewer3dWidget->refresh();
}

void MainWindow::onPreviewAngleChanged(double angle) {
  world.previewAngle = static_cast<float>(angle);
  if (viewer3dAvailable) {
    turnSampleStage();
    if (!projectionTabShowsSimulation()) ui.viewer3dWidget->clearScreenImage();
    WorldAccessor::notifyClearMonteCarloPreview();
  }
  // Computed projections: show the one nearest the angle. Otherwise the angle is
  // an edit of the set-up and becomes an undo snapshot.
  if (projectionTabShowsSimulation()) {
    ui.projectionTab->setSimulationAngle(angle);
    return;
  }
  ui.projectionTab->setPreviewAngle(angle);
  emit doStateChange();
}

bool MainWindow::projectionTabShowsSimulation() const { return ui.projectionTab->isShowingSimulation(); }

void MainWindow::onFilteredFluxChanged(double value) {
  world.cachedFilteredFlux = value;
  ui.spectrumTab->setFilteredFlux(value);
}

void MainWindow::onNewProjection(MemoryImagePtr image) {
  if (!viewer3dAvailable || !showsOnDetectorScreen(world.renderMode)) return;
  ui.viewer3dWidget->setScreenImage(std::move(image));
  ui.viewer3dWidget->refresh();
}

void MainWindow::onDisplayRange(double low, double high) {
  if (!viewer3dAvailable || !showsOnDetectorScreen(world.renderMode)) return;
  ui.viewer3dWidget->setScreenContrast(low, high);
  ui.viewer3dWidget->refresh();
}

void MainWindow::onSceneSelectionChanged(std::vector<std::uint64_t> selection) {
  selectedObjects = std::move(selection);
  if (!viewer3dAvailable) return;
  ui.viewer3dWidget->setSelection(selectedObjects);
  ui.viewer3dWidget->refresh();
}

// The scene editor selects the same objects in its tree.
void MainWindow::onViewerSelectionChanged(std::vector<std::uint64_t> selection) {
  selectedObjects = std::move(selection);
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
  Viewer3dSettingsWidget dialog(this, &lineWidth, &pointSize, top, bottom);
  connect(&dialog, &Viewer3dSettingsWidget::backgroundColorModified, this, &MainWindow::setBackgroundColors);
  if (dialogs::exec(dialog) != QDialog::Accepted) return;
  viewer->setLineWidth(static_cast<float>(lineWidth));
  viewer->setPointSize(static_cast<float>(pointSize));
  viewer->refresh();
}
