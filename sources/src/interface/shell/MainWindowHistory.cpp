// The undo history of the main window, its reactions to changes of the
// set-up (modified mark, stale results, spectrum and tabs) and its keyboard
// shortcuts.

#include "interface/shell/MainWindow.h"

#include "common/core/Log.h"
#include "interface/bus/WorldAccessor.h"
#include "interface/widgets/DialogSeam.h"
#include "renderer/spectrum/Spectrum.h"

#include <QKeyEvent>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <exception>
#include <functional>

namespace {

// Runs a refresh after a change; what fails is shown, the change itself stays.
void refreshOrWarn(QWidget* parent, const std::function<void()>& refresh) {
  try {
    refresh();
  } catch (const std::exception& e) {
    dialogs::warning(parent, MainWindow::tr("Could refresh the simulation!"), QString::fromStdString(e.what()));
  } catch (...) {
    dialogs::warning(parent, MainWindow::tr("Could refresh the simulation!"), "Unknown error encountered");
  }
}

}  // namespace

// The live run state belongs to the window's World, not to a set-up: a run
// that is in progress stays marked whatever state is restored or opened, and
// waiting removals keep the mutex and flag they wait on.
void MainWindow::assignWorld(const World& other, bool keepLocation) {
  const std::shared_ptr<std::mutex> mutex = world.mutex;
  std::lock_guard<std::mutex> lock(*mutex);
  const bool running = world.simulationRunning.value();
  const bool open = world.projectLoaded;
  const std::string projectDirectory = world.projectDirectory;
  const std::string projectionsDirectory = world.projectionsDirectory;
  const std::string reconstructionDirectory = world.reconstructionDirectory;
  world = other;
  world.mutex = mutex;
  world.simulationRunning.value() = running;
  if (keepLocation) {
    // A state recorded before a Save as names the old project's folders.
    world.projectLoaded = open;
    world.projectDirectory = projectDirectory;
    world.projectionsDirectory = projectionsDirectory;
    world.reconstructionDirectory = reconstructionDirectory;
  }
}

void MainWindow::showSpectrum() {
  Spectrum spectrum;
  spectrum.init(world);
  ui.spectrumTab->setSpectrum(spectrum, true);
}

void MainWindow::markModified() {
  saved = false;
  updateWindowTitle();
}

void MainWindow::change() {
  refreshOrWarn(this, [this] {
    markModified();
    world.cachedFilteredFlux = -1.0;
    showSpectrum();
    ui.projectionTab->computeSimulationInfo();
    ui.reconstructionTab->refresh();
  });
}

void MainWindow::stateChange() { stateTimer->start(); }

void MainWindow::onStateTimeout() {
  if (!ui.projectionTab->isShowingSimulation() && world.autoPreview) ui.projectionTab->makePreview();
  stateTimer->stop();
  saveStateInHistory();
}

void MainWindow::saveStateInHistory() {
  while (static_cast<std::int64_t>(history.size()) - 1 > historyIndex) history.pop_back();
  {
    // The copy reads the running flag, which a run writes under the mutex.
    std::lock_guard<std::mutex> lock(*world.mutex);
    history.push_back(world);
  }
  historyIndex = static_cast<std::int64_t>(history.size()) - 1;
  if (static_cast<std::int64_t>(history.size()) > historyLimit) {
    history.pop_front();
    --historyIndex;
  }
}

void MainWindow::undo() { stepHistory(-1); }

void MainWindow::redo() { stepHistory(+1); }

void MainWindow::stepHistory(int step) {
  // A run works on the World as it is: the scene editor is disabled and the
  // World marked running meanwhile. A preview is no run: it starts again.
  if (!ui.sceneWidget->isEnabled() || world.isSimulationRunning()) return;
  const std::int64_t target = historyIndex + step;
  if (target < 0 || target >= static_cast<std::int64_t>(history.size())) return;
  if (!dropResultsOfOtherState()) return;

  historyIndex = target;
  const World& state = history[static_cast<std::size_t>(target)];
  const bool objectsChanged = state.getNbObjects() != world.getNbObjects();
  assignWorld(state, true);
  // Another state than the project file holds.
  markModified();
  if (objectsChanged) ui.sceneWidget->updateTree();
  ui.sceneWidget->updateProperties();
  ui.projectionTab->loadWorld();
  ui.reconstructionTab->refresh();
  refreshOrWarn(this, [this] { showSpectrum(); });
  updateViewer3D_sceneGeometry();
  updateViewer3D_objects();
  if (!ui.projectionTab->isShowingSimulation() && world.autoPreview) ui.projectionTab->makePreview();
}

// Stored radiographs and reconstructions were made from the current state.
bool MainWindow::dropResultsOfOtherState() {
  if (!world.hasAnyProjectionImage() && !world.hasReconstructionFiles() && !world.hasTemporaryFiles()) return true;
  if (world.hasProjectionFiles()) {
    if (!WorldAccessor::confirmProjectionsDeletion(world)) return false;
  } else if (world.hasReconstructionFiles()) {
    if (!WorldAccessor::confirmReconstructionsDeletion(world)) return false;
  }
  WorldAccessor::notifyDeleteProjections();
  WorldAccessor::notifyDeleteReconstruction();
  WorldAccessor::notifyDeleteReconstructionPreprocessing();
  return true;
}

// The folders are taken now: the thread never reads the window's World, which
// an open, a new project or an undo may replace while the removal waits.
void MainWindow::deleteResults(ResultRemoval::Kind kind) {
  const ResultRemoval removal = world.resultRemoval(kind);
  auto* thread = new QThread;
  connect(
      thread, &QThread::started, thread,
      [thread, removal] {
        removal.run();
        thread->quit();
      },
      Qt::DirectConnection);
  connect(thread, &QThread::finished, thread, &QObject::deleteLater);
  removalThreads.erase(std::remove(removalThreads.begin(), removalThreads.end(), nullptr), removalThreads.end());
  removalThreads.emplace_back(thread);
  thread->start(QThread::InheritPriority);
}

void MainWindow::onProjectionParamsModified() {
  WorldAccessor::notifyDeleteProjections();
  WorldAccessor::notifyDeleteReconstruction();
  WorldAccessor::notifyDeleteReconstructionPreprocessing();
  world.updateAutoGeomConfig();
  stateTimer->start();
  emit doChange();
  emit doStateChange();
  ui.projectionTab->showPreviewPage();
}

void MainWindow::onOtherParamsModified() {
  WorldAccessor::notifyDeleteProjections();
  WorldAccessor::notifyDeleteReconstruction();
  WorldAccessor::notifyDeleteReconstructionPreprocessing();
  stateTimer->start();
  emit doChange();
  ui.projectionTab->showPreviewPage();
}

void MainWindow::onReconstructionParamsModified(bool deletePreprocessing) {
  markModified();
  stateTimer->start();
  WorldAccessor::notifyDeleteReconstruction();
  if (deletePreprocessing) WorldAccessor::notifyDeleteReconstructionPreprocessing();
  emit ui.reconstructionTab->doChange();
}

void MainWindow::onMCSParamsModified() {
  markModified();
  stateTimer->start();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->modifiers() == Qt::ControlModifier) {
      KVR_LOG(info) << "Key pressed: " << key->key() << "   in class: " << watched->metaObject()->className();
      switch (key->key()) {
        case Qt::Key_L:
          emit ui.actionView_log->triggered(false);
          break;
        case Qt::Key_S:
          save();
          break;
        case Qt::Key_Y:
          redo();
          break;
        case Qt::Key_Z:
          undo();
          break;
        default:
          break;
      }
    }
  }
  return QMainWindow::eventFilter(watched, event);
}
