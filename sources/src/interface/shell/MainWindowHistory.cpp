// The window's side of the undo history and of the changes of the set-up
// (the document decides; the title, spectrum, tabs and views follow), and
// its keyboard shortcuts.

#include "interface/shell/MainWindow.h"

#include "common/core/Log.h"
#include "interface/bus/WorldAccessor.h"
#include "interface/shell/WindowShortcuts.h"
#include "interface/tabs/projection/ProjectionInfoWidget.h"
#include "interface/widgets/DialogSeam.h"
#include "renderer/spectrum/Spectrum.h"

#include <QStatusBar>
#include <QApplication>
#include <QTimer>

#include <exception>
#include <functional>
#include <vector>
#include "common/core/UserMessage.h"

namespace {

// How long the status bar says why a change was refused.
constexpr int kRefusalShownMs = 10000;

// Runs a refresh after a change; what fails is shown, the change itself stays.
void refreshOrWarn(QWidget* parent, const std::function<void()>& refresh) {
  try {
    refresh();
  } catch (const std::exception& e) {
    dialogs::warning(parent, MainWindow::tr("Could not refresh the simulation!"), QString::fromStdString(kvr::messageForUser(e.what())));
  } catch (...) {
    dialogs::warning(parent, MainWindow::tr("Could not refresh the simulation!"), "Unknown error encountered");
  }
}

// The places of the parts that differ in one of `aspects`.
SelectionPairs placesOf(const std::vector<document::PartChange>& parts, unsigned aspects) {
  SelectionPairs places;
  for (const document::PartChange& part : parts)
    if (part.aspects & aspects) places.emplace_back(part.place.component, part.place.subComponent);
  return places;
}

}  // namespace

void MainWindow::showSpectrum() {
  if (const Spectrum* spectrum = document.spectrum()) ui.spectrumTab->setSpectrum(*spectrum, true);
}

void MainWindow::markModified() { document.setModified(true); }

// The document knows what changed; the window shows it.
void MainWindow::connectDocument() {
  connect(&document, &ProjectDocument::modifiedChanged, this, &MainWindow::updateWindowTitle, Qt::DirectConnection);
  // The set-up's spectrum is computed off this thread: what shows it follows its arrival.
  connect(&document, &ProjectDocument::spectrumReady, this, [this] {
    showSetupFigures();
    ui.sceneWidget->followSpectrum();
    ui.projectionTab->spectrumArrived();
  }, Qt::DirectConnection);
  connect(&document, &ProjectDocument::figuresFailed, this, [this](const QString& message) {
    ui.sceneWidget->followSpectrum();
    dialogs::warning(this, tr("Could not refresh the simulation!"), message);
    // A run's start that waited for the spectrum is refused for it.
    ui.projectionTab->spectrumArrived();
  }, Qt::DirectConnection);
  // The figures under the radiographs and the spectrum come from the document's one computation.
  connect(&document, &ProjectDocument::figuresReady, this, [this] {
    if (const runs::SetupFigures* figures = document.figures())
      ui.projectionTab->onDataLoaded(document.figuresNumber(), figures->spectrum, figures->noise);
  }, Qt::DirectConnection);
  connect(&document, &ProjectDocument::noiseFailed, this, [this](const QString& message) {
    ui.projectionTab->onDataError(document.figuresNumber(),
                                  tr("Error while computing the simulation information:\n") + message);
  }, Qt::DirectConnection);
  // Simulation results on show are no preview's place; a stored preview of
  // the set-up as it is now is shown, not computed again.
  connect(&document, &ProjectDocument::previewRequested, this, [this] {
    if (!ui.projectionTab->isShowingSimulation()) ui.projectionTab->followSetUp();
  }, Qt::DirectConnection);
  connect(&document, &ProjectDocument::changed, this, [this](const document::Change& change) { showChange(change); },
          Qt::DirectConnection);
  // Why a change was refused while work runs; the widget shows the model's value again.
  connect(&document, &ProjectDocument::changeRefused, this,
          [this](const QString& reason) { statusBar()->showMessage(reason, kRefusalShownMs); }, Qt::DirectConnection);
  connect(ui.projectionTab, &ProjectionWidget::finished, ui.reconstructionTab, &ReconstructionWidget::busyEnded);
  // A run's renderer replaces the projections: the folder is listed again
  // once the run ends. (The document follows the removals of stale results,
  // those before a run included; a Monte Carlo preview writes elsewhere.)
  connect(ui.projectionTab, &ProjectionWidget::projectionsWriting, this,
          [this] { document.projectionFiles().filesGoing(world.projectionsDirectory); }, Qt::DirectConnection);
  connect(ui.projectionTab, &ProjectionWidget::projectionsWritingEnded, this,
          [this] { document.projectionFiles().reread(); }, Qt::DirectConnection);
  // The folders are shared with the console program and the file manager:
  // what they write or delete reaches the tabs, and the window coming back
  // into use, or another tab shown, looks again.
  connect(&document, &ProjectDocument::foldersChanged, this, [this] {
    ui.projectionTab->followFolders();
    ui.reconstructionTab->followFolders();
  }, Qt::DirectConnection);
  // The images on show are watched too: one copied over in place changes no folder.
  const auto watchShownFiles = [this] {
    document.followShownFiles(
        {ui.projectionTab->shownFile(), QString::fromStdString(ui.reconstructionTab->shownFile())});
  };
  connect(ui.projectionTab, &ProjectionWidget::shownFileChanged, this, watchShownFiles);
  connect(ui.reconstructionTab, &ReconstructionWidget::shownFileChanged, this, watchShownFiles);
  connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
    if (state == Qt::ApplicationActive) document.lookAtFolders();
  });
  connect(ui.tabWidget, &QTabWidget::currentChanged, this, [this] { document.lookAtFolders(); });
}

void MainWindow::change() { document.markChanged(); }

// The set-up's spectrum has arrived; one that cannot be computed (said
// already) has no other figures either.
void MainWindow::showSetupFigures() {
  if (!document.spectrum()) return;
  refreshOrWarn(this, [this] {
    showSpectrum();
    ui.projectionTab->computeSimulationInfo();
    ui.reconstructionTab->refresh();
  });
}

void MainWindow::stateChange() { document.stateChange(); }

void MainWindow::saveStateInHistory() { document.recordState(); }

void MainWindow::undo() { stepHistory(-1); }

void MainWindow::redo() { stepHistory(+1); }

// The document refuses a step that would make running work stale, and says why.
void MainWindow::stepHistory(int step) { document.stepHistory(step); }

// Edits and steps of the history alike: the tabs, the scene editor and the
// views follow what differs (an edit's figures and preview follow the
// document's own signals); a step brings a whole state to the tabs.
void MainWindow::showChange(const document::Change& change) {
  const document::StateDifference& d = change.difference;
  showEditInTabs(change);
  showSceneDifference(change.scene);
  followInSceneEditor(change);
  if (d.previewImage || d.preview || d.renderMode) dropOtherPreview(change.scene.geometry);
  if (d.radiographs) ui.projectionTab->panel()->updateButtons();
  if (!change.step) return;
  if (change.looksAlone()) {
    // Another automatic preview switch: the panel shows it.
    ui.projectionTab->computeSimulationInfo();
    return;
  }
  // The spectrum follows once computed (spectrumReady).
  ui.projectionTab->loadWorld();
  ui.reconstructionTab->refresh();
}

// The reconstruction tab follows its settings; the projection tab shows the
// preview of the edited set-up (the stage turning from the projection
// browsed to the preview's angle), or the stored series when the edit made
// it the set-up's again (a value typed back).
void MainWindow::showEditInTabs(const document::Change& change) {
  const document::Reaction& r = change.reaction;
  if (r.reconstructionSettings) emit ui.reconstructionTab->doChange();
  if (!r.previewPage) return;
  if (change.seriesCurrent) {
    ui.projectionTab->showStoredSeries();
    return;
  }
  ui.projectionTab->showPreviewPage();
  if (viewer3dAvailable) turnSampleStage();
}

// Items of the tree are numbered by their place: other parts renumber them.
void MainWindow::followInSceneEditor(const document::Change& change) {
  const document::SceneDifference& scene = change.scene;
  if (!change.step) {
    ui.sceneWidget->showParts(placesOf(scene.parts, document::kName | document::kShown));
    if (!placesOf(scene.parts, document::kPose).empty()) ui.sceneWidget->updateTransformation();
    return;
  }
  if (scene.replaced.any())
    ui.sceneWidget->followWorld();
  else
    ui.sceneWidget->followParts(placesOf(scene.parts, ~0u));
}

// The state changed to has no preview until its own runs.
void MainWindow::dropOtherPreview(bool geometry) {
  if (geometry) {
    updateViewer3D_sceneGeometry();
  } else if (viewer3dAvailable) {
    ui.viewer3dWidget->clearScreenImage();
    ui.viewer3dWidget->requestRefresh();
  }
  WorldAccessor::notifyClearMonteCarloPreview();
}

// Ctrl+L, Ctrl+S, Ctrl+Y and Ctrl+Z, whatever has the focus; Ctrl with
// another modifier does nothing.
void MainWindow::installShortcuts() {
  const auto logged = [](int key, std::function<void()> run) {
    return [key, run = std::move(run)] {
      const QWidget* focus = QApplication::focusWidget();
      KVR_LOG(debug) << "Key pressed: " << key << "   in class: "
                     << (focus ? focus->metaObject()->className() : "MainWindow");
      run();
    };
  };
  const QKeySequence undoKeys(Qt::CTRL | Qt::Key_Z);
  const QKeySequence redoKeys(Qt::CTRL | Qt::Key_Y);
  new WindowShortcuts(this,
                      {{QKeySequence(Qt::CTRL | Qt::Key_L),
                        logged(Qt::Key_L, [this] { emit ui.actionView_log->triggered(false); })},
                       {QKeySequence(Qt::CTRL | Qt::Key_S), logged(Qt::Key_S, [this] { save(); })},
                       {redoKeys, logged(Qt::Key_Y, [this] { redo(); })},
                       {undoKeys, logged(Qt::Key_Z, [this] { undo(); })}},
                      undoKeys, redoKeys);
}
