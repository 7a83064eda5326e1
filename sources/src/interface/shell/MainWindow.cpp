#include "interface/shell/MainWindow.h"

#include "common/core/ApplicationConstants.h"
#include "common/core/Log.h"
#include "interface/shell/GpuCheck.h"
#include "interface/shell/ShellSettings.h"
#include "interface/widgets/DialogSeam.h"
#include "world/records/CatalogueFolders.h"
#include "world/elements/PeriodicTable.h"

#include <QDir>
#include <QOpenGLContext>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QTranslator>

#include <utility>

namespace {

constexpr int kAutoSaveIntervalMs = 60000;
constexpr int kSceneEditorWidth = 400;

// "<documents>/Pelorix/resources" and its three sub-folders. Nothing in the
// window reads them; a folder that cannot be made is left alone.
void createUserDocumentsFolders() {
  const QString root =
      QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + "/Pelorix/resources";
  if (!QDir(root).exists()) QDir().mkpath(root);
  for (const char* sub : {"/cameras", "/lenses", "/scintillators"}) {
    const QString folder = root + sub;
    if (!QDir(folder).exists()) QDir().mkdir(folder);
  }
}

// The element tables keep the progress callback they were given; it must not
// outlive the splash it feeds.
class ProgressCallbackScope {
public:
  explicit ProgressCallbackScope(PeriodicTable::ProgressCallback callback) {
    PeriodicTable::getInstance(false).setProgressCallback(std::move(callback));
  }
  ~ProgressCallbackScope() { PeriodicTable::getInstance(false).setProgressCallback(nullptr); }
  ProgressCallbackScope(const ProgressCallbackScope&) = delete;
  ProgressCallbackScope& operator=(const ProgressCallbackScope&) = delete;
};

}  // namespace

MainWindow::MainWindow(QString resources, QWidget* parent) : QMainWindow(parent), splashScreen(this) {
  setUnifiedTitleAndToolBarOnMac(true);

  currentLanguage = shellSettings().value("language", "").toString();
  resourcesDirectory = std::move(resources);

  // The translation goes in before the form exists, so its first texts are translated.
  loadTranslations();
  // The language shown: the translation installed (the one chosen, or the
  // system's), else the program's own texts (the menu's "english").
  KVR_LOG(info) << "Current language is: "
                << (currentLanguageIndex > 0 ? translators[std::size_t(currentLanguageIndex - 1)]->objectName().toStdString()
                                             : std::string("english"));
  ui.setupUi(this);
  try {
    buildWindow();
  } catch (...) {
    // The tabs hold pointers to the World: they go first, as in the destructor.
    delete centralWidget();
    qDeleteAll(translators);
    throw;
  }
}

MainWindow::~MainWindow() {
  shellSettings().setValue("leftPanelSplitter", ui.splitter->saveState());
  // Every widget that holds a pointer to the World goes before the World.
  delete centralWidget();
  // A translator removes itself from the application when deleted.
  qDeleteAll(translators);
}

// The constructor's steps after the form, in their order.
void MainWindow::buildWindow() {
  // The listing first: a tab given none when its World comes keeps its own.
  ui.projectionTab->setProjectionFiles(&document.projectionFiles());
  ui.reconstructionTab->setProjectionFiles(&document.projectionFiles());
  ui.projectionTab->setWorld(&world);
  ui.reconstructionTab->setWorld(&world);
  ui.projectionTab->setRunState(&document.runState());
  ui.reconstructionTab->setRunState(&document.runState());
  // The states Ctrl+Z steps back through, with their digests.
  ui.reconstructionTab->setHistory(&document.undoHistory());
  ui.reconstructionTab->setUnsavedQuery([this] { return world.projectLoaded && document.isModified(); });
  ui.sceneWidget->setWorld(&world);
  ui.sceneWidget->setSpectrumReader([this] { return document.setupSpectrum(); });
  ui.projectionTab->setSpectrumReader([this] { return document.setupSpectrum(); });
  // A run's series record names the digests of the state it runs.
  ui.projectionTab->setDigestsReader([this] { return document.stateDigests().current(); });

  QThread::currentThread()->setPriority(QThread::HighPriority);
  createUserDocumentsFolders();

  auto* autoSaveTimer = new QTimer(this);
  autoSaveTimer->setObjectName("autoSaveTimer");
  autoSaveTimer->setInterval(kAutoSaveIntervalMs);
  connect(autoSaveTimer, &QTimer::timeout, this, &MainWindow::autoSave);
  autoSaveTimer->start();

  loadResources();

  createLanguageMenu();
  connectSignals();
  installShortcuts();
  restoreLayout();
  checkSelectedGpus();
}

// Element tables with the splash showing their progress, then the composite
// materials and the catalogues, each with its per-user part.
void MainWindow::loadResources() {
  splashScreen.setup(":/icons/splashscreen.png", APPLICATION_VERSION_MAJOR, APPLICATION_VERSION_MINOR,
                     APPLICATION_VERSION_PATCH);
  splashScreen.show();

  const std::string resources = resourcesDirectory.toUtf8().toStdString();
  {
    const ProgressCallbackScope progress([this](double percent, const std::string&) {
      const int value = static_cast<int>(percent);
      KVR_LOG(trace) << "Loading elements cross sections: " << value << "%";
      splashScreen.setProgress(value);
    });
    PeriodicTable::getInstance(false).load(resources);
  }
  splashScreen.setProgress(100);

  const boost::filesystem::path userFolder = catalogue::userResourcesFolder();
  const boost::filesystem::path compositeList = boost::filesystem::path("elements") / "predefined_composite.csv";
  PeriodicTable::getInstance(true).loadCompositeMaterials(boost::filesystem::path(resources) / compositeList,
                                                          userFolder / compositeList);
  catalogue::loadCatalogues(resources, userFolder);
}

// The saved geometry and window state, the title, the end of the splash, the
// window's own connections and the splitter: between the catalogues and the
// GPU check.
void MainWindow::restoreLayout() {
  const QSettings settings = shellSettings();
  if (settings.contains("geometry_v2")) restoreGeometry(settings.value("geometry_v2").toByteArray());
  if (settings.contains("windowState")) restoreState(settings.value("windowState").toByteArray(), 0);

  updateWindowTitle();

  // "Splash screen" in the menu shows it again later, without its bar.
  splashScreen.finishProgress();
  splashScreen.hide();

  connect(this, &MainWindow::closeWindow, this, &QWidget::close);
  connect(this, &MainWindow::doChange, this, &MainWindow::change);

  ui.splitter->setStretchFactor(0, 0);
  ui.splitter->setStretchFactor(1, 1);
  if (settings.contains("leftPanelSplitter"))
    ui.splitter->restoreState(settings.value("leftPanelSplitter").toByteArray());
  else
    ui.splitter->setSizes({kSceneEditorWidth, width() - kSceneEditorWidth});
}

void MainWindow::checkSelectedGpus() {
  const int deviceCount = gpucheck::deviceCounter()();
  const std::vector<std::int32_t> selected = world.getGPUids();
  switch (gpucheck::advise(deviceCount, selected, shellSettings().contains("GPUids"))) {
    case gpucheck::Advice::None:
      return;
    case gpucheck::Advice::CompatibleGpuDetected:
      dialogs::information(nullptr, QObject::tr("Compatible GPU detected"),
                           QObject::tr("Configure the processing devices to use GPU computing to speed up the "
                                       "simulations and reconstructions."));
      break;
    case gpucheck::Advice::GpuNotFound:
      dialogs::warning(nullptr, QObject::tr("GPU not found"),
                       QObject::tr("The GPU previously selected isn't available anymore. Please reconfigure the "
                                   "processing devices."));
      break;
  }
  ui.actionAdvancedSettings->trigger();
}
