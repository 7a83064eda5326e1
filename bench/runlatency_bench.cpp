// The desktop program's window while a large acquisition runs: how long the
// event loop of the GUI thread stops turning, and how long the user's actions
// wait. Needs an X server:
//   xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" build/bench/runlatency_bench
//     (options: [--projections=N] [--seconds=T] [--without-3d-tab] [--traces[=MS]])
//
// The real main window on the build's resources folder opens a copy of the
// water-sphere example whose sphere is a mesh of a million triangles (written
// at start) and whose projections folder already holds 3640 images (3600
// radiographs, 20 reference and 20 dark images). The scenario, phase by phase:
//   open   the project opened as the start page opens it, its meshes read;
//   idle   the user's actions below with nothing running (but the slider: a
//          change of the set-up would remove the images in the folder);
//   start  the run button clicked (a 1024 x 1024, 720-projection acquisition on
//          the CPU; the question about the files in the folder answered Yes),
//          until the first projection is reported;
//   run    until N projections are done (--projections, 720 by default: the
//          whole run) or T seconds have passed (--seconds, no limit by default);
//   stop   the stop button clicked, until the run has ended and its images are gone
//          (no stop when the run ended by itself);
//   voltage_drag, angle_drag
//          the voltage slider of the source page, then the preview angle
//          slider of the projection tab, dragged with the mouse, 50 steps each;
//          counters <name>_drag_figures and _previews, the figure computations
//          and preview renders the drag began, _last_wins, 1 when the World
//          and the newest figures are of the slider's last position.
// A log of the rotation size (100 MiB) is the newest of the logs folder: the
// user opens the log viewer (Help, View log) as the run phase begins, and it
// stays open until the run has ended.
// From the idle phase to the end of the stop phase the user acts every 250 ms,
// in turn: opens the File menu (closed again with Escape 150 ms later),
// switches to the next tab with a click on its title, and moves the voltage
// slider one step with the mouse (when the page lets it: the scene editor is
// off while a run goes).
//
// With --without-3d-tab the tab switches leave the 3-D view out (a frame of the
// mesh takes one to two seconds in software rendering), to see the rest of the window.
// With --traces (--traces=MS), the GUI thread's stack is printed whenever it
// has not turned for 120 ms (MS) and every 400 ms of the same stall, to say
// where the time goes.
//
// Counters, per phase: <phase>_longest_ms, the longest time between two turns
// of the event loop; <phase>_median_ms, the median wait of the user's actions
// (from the moment the action is due to the first turn of the event loop after
// it was handled); <phase>_actions. Per action: menu_, tab_, slider_, log_, drag_ with
// _median_ms and _max_ms over the whole scenario. run_viewer_replots and
// run_image_reads: the projection tab's viewer plots and its image reads from
// the run phase to the end of the stop phase. The target is a longest
// stall below 100 ms in every phase. Dispatches over 50 ms are listed on the
// standard output with their phase, receiver, event type and the user's last
// action.

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <benchmark/benchmark.h>

#include <execinfo.h>
#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "BenchLog.h"
#include "BenchOnce.h"
#include "BlankSeries.h"
#include "EventLoopTurns.h"
#include "WindowBench.h"
#include "SphereStl.h"
#include "common/core/Log.h"
#include "common/testsupport/TestIsolation.h"
#include "interface/app/ModuleMap.h"
#include "interface/app/StackNames.h"
#include "interface/logs/LogViewerDialog.h"
#include "interface/shell/MainWindow.h"
#include "interface/tabs/projection/ProjectionWidget.h"
#include "interface/viewers/image/ImageViewer.h"
#include "interface/viewers/scene3d/SurfaceFormat.h"
#include "interface/widgets/DialogSeam.h"
#include "interface/workers/RendererWorker.h"

// The window's members, read as its tests read them.
struct MainWindowProbe {
  static Ui::MainWindow& ui(MainWindow& window) { return window.ui; }
  static World& world(MainWindow& window) { return window.world; }
  static ProjectDocument& document(MainWindow& window) { return window.document; }
};

namespace {

struct Options {
  int projections = 720;
  double seconds = 0;  // no limit
  bool traces = false;
  bool without3dTab = false;
};
Options options;

// When the benchmark runs once: 64 x 64 pixels, 4 projections, a few steps.
const int kRunSize = bench::sized(1024, 64);
const int kRunProjections = bench::sized(720, 4);
constexpr int kActionIntervalMs = 250;
constexpr int kMenuOpenMs = 150;
const int kDragSteps = bench::sized(50, 3);
constexpr qint64 kReportedDispatchNs = 50'000'000;

double ms(qint64 ns) { return static_cast<double>(ns) / 1e6; }

double median(std::vector<qint64> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t m = values.size() / 2;
  return ms(values.size() % 2 ? values[m] : (values[m - 1] + values[m]) / 2);
}

// The clock of the whole scenario, the current phase and what each phase saw.
struct Phases {
  struct Figures {
    qint64 longest = 0;
    std::vector<qint64> actionWaits;
  };
  Phases() { clock.start(); }
  QElapsedTimer clock;
  std::string current = "setup";
  std::vector<std::string> order;
  std::map<std::string, Figures> figures;
  std::map<std::string, std::vector<qint64>> actionKinds;
  qint64 lastTurn = 0;
  std::atomic<qint64> lastTurnSeen{0};
  std::atomic<const char*> phaseSeen{"setup"};

  void enter(const std::string& phase) {
    turn();
    current = phase;
    phaseSeen = current.c_str();
    order.push_back(phase);
    figures[phase];
  }
  // A turn of the event loop: the gap since the last one belongs to the phase.
  void turn() {
    const qint64 now = clock.nsecsElapsed();
    Figures& f = figures[current];
    f.longest = std::max(f.longest, now - lastTurn);
    lastTurn = now;
    lastTurnSeen = now;
  }
  void action(const std::string& kind, qint64 wait) {
    figures[current].actionWaits.push_back(wait);
    actionKinds[kind].push_back(wait);
  }
};
Phases phases;
// The user's last action, named in the list of long dispatches.
std::string lastAction = "none";

// --traces: a watcher thread interrupts the GUI thread when it has not turned
// for a while; the signal handler takes its return addresses, the watcher names them.
qint64 traceAfterNs = 120'000'000;
constexpr qint64 kTraceAgainNs = 400'000'000;
std::array<void*, 64> tracedFrames;
std::atomic<int> tracedCount{-1};

void takeTrace(int) { tracedCount = ::backtrace(tracedFrames.data(), static_cast<int>(tracedFrames.size())); }

class StallTracer {
public:
  explicit StallTracer(pthread_t gui) : gui_(gui) {
    struct sigaction action {};
    action.sa_handler = takeTrace;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGUSR2, &action, nullptr);
    void* warm[2];
    ::backtrace(warm, 2);  // loads the unwinder outside the handler
    thread_ = std::thread([this] { watch(); });
  }
  ~StallTracer() {
    stop_ = true;
    thread_.join();
  }

private:
  void watch() {
    qint64 tracedStall = -1, lastTrace = 0;
    while (!stop_) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      const qint64 turn = phases.lastTurnSeen, now = phases.clock.nsecsElapsed();
      if (turn == 0 || now - turn < traceAfterNs || (turn == tracedStall && now - lastTrace < kTraceAgainNs)) continue;
      tracedStall = turn;
      lastTrace = now;
      tracedCount = -1;
      pthread_kill(gui_, SIGUSR2);
      for (int waited = 0; tracedCount < 0 && waited < 100; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      if (tracedCount < 0) continue;
      std::vector<std::uint64_t> addresses;
      for (int i = 0; i < tracedCount; ++i) addresses.push_back(reinterpret_cast<std::uint64_t>(tracedFrames[i]));
      const std::string trace = applog::formatTrace(addresses, map_);
      std::printf("  [%s] GUI thread still for %.0f ms:\n%s", phases.phaseSeen.load(), ms(now - turn), trace.c_str());
      std::fflush(stdout);
    }
  }

  pthread_t gui_;
  applog::ModuleMap map_ = applog::ModuleMap::ofThisProcess();
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Every dispatch of an event that takes long, to say where a stall comes from.
class TimedApplication : public QApplication {
public:
  using QApplication::QApplication;
  bool notify(QObject* receiver, QEvent* event) override {
    ++depth_;
    QElapsedTimer clock;
    clock.start();
    const QEvent::Type type = event->type();
    const bool handled = QApplication::notify(receiver, event);
    const qint64 took = clock.nsecsElapsed();
    --depth_;
    if (took > kReportedDispatchNs)
      std::printf("  [%s] %.0f ms at depth %d: %s \"%s\", event %d (after: %s)\n", phases.current.c_str(),
                  ms(took), depth_, receiver->metaObject()->className(), qPrintable(receiver->objectName()),
                  static_cast<int>(type), lastAction.c_str());
    return handled;
  }

private:
  int depth_ = 0;
};

// The example with a 1024 x 1024 detector of the same field of view (exposed
// a sixteenth as long per pixel), 720 projections, and its sphere made of a
// million triangles; returns the project file.
QString makeProject(const QString& root) {
  const QString folder = root + "/million";
  const QString path = copyOfTheExample(folder, "million", [](QJsonObject& o) {
    const double scale = o["width"].toDouble() / kRunSize;
    o["width"] = kRunSize;
    o["height"] = kRunSize;
    QJsonObject screen = o["screen"].toObject();
    for (const char* key : {"pixelSize", "pixelSize_X", "pixelSize_Y"})
      if (screen.contains(key)) screen[key] = screen[key].toDouble() * scale;
    o["screen"] = screen;
    o["exposureTime"] = o["exposureTime"].toDouble() * scale * scale;
    o["n"] = kRunProjections;
    o["projectionsDirectory"] = "projections";
  });
  const std::string mesh = (folder + "/data/sphere_d1mm.stl").toStdString();
  // Exactly a million triangles: 501 rings of 1000 facets.
  writeSphereStl(mesh, stlExtent(mesh), bench::sized(501, 11), bench::sized(1000, 10));
  writeBlankSeries((folder + "/projections").toStdString(), bench::sized(3600, 10), bench::sized(20, 2),
                   bench::sized(20, 2));
  return path;
}

void mouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
  QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
  QApplication::sendEvent(widget, &event);
}

QPoint handleCentre(QSlider* slider) {
  QStyleOptionSlider option;
  option.initFrom(slider);
  option.orientation = slider->orientation();
  option.minimum = slider->minimum();
  option.maximum = slider->maximum();
  option.sliderPosition = slider->sliderPosition();
  option.sliderValue = slider->value();
  option.upsideDown = slider->invertedAppearance();
  return slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider).center();
}

// The user's actions in turn, each due kActionIntervalMs after the one before.
class User {
public:
  User(MainWindow& window) : window_(window), ui_(MainWindowProbe::ui(window)) {}

  // The page of the tree's selection is made anew at each selection: the shown one.
  QSlider* slider(const char* name) const {
    for (QSlider* slider : window_.findChildren<QSlider*>(name))
      if (slider->isVisible()) return slider;
    return nullptr;
  }
  QSlider* voltageSlider() const { return slider("voltageSlider"); }

  // Called at every turn of the driving loop.
  void act() {
    const qint64 now = phases.clock.nsecsElapsed();
    if (pendingKind_) {
      phases.action(pendingKind_, now - pendingDue_);
      pendingKind_ = nullptr;
    }
    if (menuClosesAt_ && now >= menuClosesAt_) {
      menuClosesAt_ = 0;
      if (ui_.fileMenu->isVisible()) QTest::keyClick(ui_.fileMenu, Qt::Key_Escape);
    }
    if (now < nextDue_) return;
    const qint64 due = nextDue_ ? nextDue_ : now;
    nextDue_ = due + kActionIntervalMs * 1'000'000LL;
    if (nextDue_ < now) nextDue_ = now + kActionIntervalMs * 1'000'000LL;  // no burst after a stall
    if (openLogNext) {
      openLogNext = false;
      lastAction = "log viewer";
      ui_.actionView_log->trigger();
      pending("log", due);
      return;
    }
    switch (next_++ % (withSlider ? 3 : 2)) {
      case 0:
        openFileMenu();
        pending("menu", due);
        break;
      case 1:
        switchTab();
        pending("tab", due);
        break;
      default:
        if (stepSlider(2)) pending("slider", due);
        break;
    }
  }

  // One step of a drag: press on the handle, move `pixels` to the right, release.
  bool stepSlider(int pixels) {
    QSlider* slider = voltageSlider();
    if (!slider || !slider->isVisible() || !slider->isEnabled()) {
      ++sliderRefused;
      return false;
    }
    if (slider->value() >= slider->maximum() - (slider->maximum() - slider->minimum()) / 20) direction_ = -1;
    if (slider->value() <= slider->minimum() + (slider->maximum() - slider->minimum()) / 20) direction_ = 1;
    lastAction = "slider step";
    const QPoint at = handleCentre(slider);
    mouse(slider, QEvent::MouseButtonPress, at, Qt::LeftButton);
    mouse(slider, QEvent::MouseMove, at + QPoint(direction_ * pixels, 0), Qt::LeftButton);
    mouse(slider, QEvent::MouseButtonRelease, at + QPoint(direction_ * pixels, 0), Qt::NoButton);
    ++sliderSteps;
    return true;
  }

  void openFileMenu() {
    QMenuBar* bar = window_.menuBar();
    lastAction = "File menu";
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(ui_.fileMenu->menuAction()).center());
    menuClosesAt_ = phases.clock.nsecsElapsed() + kMenuOpenMs * 1'000'000LL;
  }

  void switchTab() {
    QTabBar* bar = ui_.tabWidget->tabBar();
    for (int tried = 0; tried < bar->count(); ++tried) {
      tab_ = (tab_ + 1) % bar->count();
      const bool left = options.without3dTab && ui_.tabWidget->widget(tab_) == ui_.viewer3dTab;
      if (bar->isTabEnabled(tab_) && tab_ != bar->currentIndex() && !left) break;
    }
    lastAction = "tab " + bar->tabText(tab_).toStdString();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tab_).center());
  }

  void closeMenu() {
    if (ui_.fileMenu->isVisible()) QTest::keyClick(ui_.fileMenu, Qt::Key_Escape);
    menuClosesAt_ = 0;
  }

  // The log viewer is opened at the next action (Help, View log).
  bool openLogNext = false;
  // Whether the slider is among the actions: a change of the set-up removes the images in the folder.
  bool withSlider = true;
  int sliderRefused = 0;
  int sliderSteps = 0;

private:
  void pending(const char* kind, qint64 due) {
    pendingKind_ = kind;
    pendingDue_ = due;
  }

  MainWindow& window_;
  Ui::MainWindow& ui_;
  qint64 nextDue_ = 0;
  qint64 menuClosesAt_ = 0;
  const char* pendingKind_ = nullptr;
  qint64 pendingDue_ = 0;
  int next_ = 0;
  int tab_ = 0;
  int direction_ = 1;
};

void selectTreeItem(MainWindow& window, const QString& text) {
  for (QTreeWidget* tree : window.findChildren<QTreeWidget*>())
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
      if ((*it)->text(0) == text) {
        tree->setCurrentItem(*it, 0, QItemSelectionModel::ClearAndSelect);
        return;
      }
  throw std::runtime_error("no tree item " + text.toStdString());
}

// Every box is answered Yes (or its first button) at once and named on the
// standard error; file choosers are cancelled; the program's own dialogs
// (the loading dialog) run as they do for the user.
dialogs::Handlers answeringHandlers(QStringList& asked) {
  dialogs::Handlers handlers = dialogs::qtHandlers();
  handlers.messageBox = [&asked](const dialogs::MessageBoxRequest& request) {
    asked << request.title;
    std::printf("  box \"%s\": %s\n", qPrintable(request.title), qPrintable(request.text.left(120)));
    dialogs::MessageBoxAnswer answer;
    answer.button = (request.buttons & QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok;
    return answer;
  };
  handlers.file = [&asked](const dialogs::FileRequest& request) {
    asked << request.caption;
    return dialogs::FileAnswer{};
  };
  return handlers;
}

// What a drag of a slider set going: figure computations and preview renders
// begun, and whether the World and the newest figures are of its last position.
struct DragFigures {
  int computations = 0;
  int previews = 0;
  bool moved = false;
  bool lastWins = false;
};

// Presses the handle, moves it kDragSteps times by 2 pixels (one turn of the
// event loop and 30 ms between moves, as a hand moves), releases, and waits
// for the figures and previews to settle. Phase "<name>_drag".
DragFigures drag(QSlider* slider, const std::string& name, ProjectDocument& document, ProjectionWidget& tab,
                 const std::function<double()>& worldValue) {
  DragFigures figures;
  phases.enter(name + "_drag");
  if (!slider || !slider->isEnabled()) {
    std::printf("  no %s slider to drag\n", name.c_str());
    return figures;
  }
  lastAction = name + " drag";
  const int computations = document.noiseComputationsStarted();
  const int previews = tab.renderersStarted();
  const int first = slider->value();
  QPoint at = handleCentre(slider);
  const int direction = slider->value() > (slider->minimum() + slider->maximum()) / 2 ? -1 : 1;
  const qint64 pressed = phases.clock.nsecsElapsed();
  mouse(slider, QEvent::MouseButtonPress, at, Qt::LeftButton);
  phases.action("drag", phases.clock.nsecsElapsed() - pressed);
  for (int step = 0; step < kDragSteps; ++step) {
    at += QPoint(2 * direction, 0);
    const qint64 due = phases.clock.nsecsElapsed();
    mouse(slider, QEvent::MouseMove, at, Qt::LeftButton);
    QCoreApplication::processEvents();
    phases.action("drag", phases.clock.nsecsElapsed() - due);
    turnFor(30);
  }
  mouse(slider, QEvent::MouseButtonRelease, at, Qt::NoButton);
  const double last = worldValue();
  const std::uint64_t newest = document.figuresNumber();
  // The figures of the newest request, and the previews the drag asked for.
  turnUntil([&] { return document.figures() != nullptr && document.figuresNumber() == newest; }, 60000);
  turnFor(1000);
  turnUntil([&] { return !tab._isActive(); }, 60000);
  figures.computations = document.noiseComputationsStarted() - computations;
  figures.previews = tab.renderersStarted() - previews;
  figures.moved = slider->value() != first;
  figures.lastWins = worldValue() == last && document.figures() != nullptr && document.figuresNumber() == newest;
  std::printf("  %s drag: %d -> %d, %d figure computations, %d previews, last position %s\n", name.c_str(), first,
              slider->value(), figures.computations, figures.previews, figures.lastWins ? "kept" : "lost");
  return figures;
}

void BM_RunOfAMillionTriangles(benchmark::State& state) {
  QTemporaryDir root;
  QStringList asked;
  const dialogs::ScopedHandlers answers(answeringHandlers(asked));
  const QString project = makeProject(root.path());
  const benchlog::BenchLog log(bench::sized(100, 1));
  for (auto _ : state) {
    QTimer turns;  // a turn of the event loop at every pass, even inside a modal dialog's loop
    turns.setInterval(0);
    QObject::connect(&turns, &QTimer::timeout, [] { phases.turn(); });
    turns.start();

    MainWindow window(QStringLiteral(PELORIX_RESOURCES_DIR));
    Ui::MainWindow& ui = MainWindowProbe::ui(window);
    World& world = MainWindowProbe::world(window);
    window.resize(1280, 960);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window, 10000)) state.SkipWithError("the window was never shown");
    turnFor(500);

    phases.enter("open");
    window.openProjectFile(project);
    if (!turnUntil([&] { return world.projectLoaded && projection::firstUnloadedObject(world).empty(); }, 300000)) {
      state.SkipWithError("the project never opened");
      break;
    }
    ProjectionWidget& tab = *ui.projectionTab;
    ui.tabWidget->setCurrentWidget(&tab);
    selectTreeItem(window, "Source");
    turnUntil([&] { return !tab._isActive() && !tab.imageReadRunning(); }, 300000);
    turnFor(1000);

    User user(window);
    const auto act = [&user] { user.act(); };
    phases.enter("idle");
    user.withSlider = false;
    turnFor(6 * kActionIntervalMs * bench::sized(3, 1), act);
    user.closeMenu();

    // The run, stopped after the projections asked for.
    int rendered = 0;
    bool ended = false;
    phases.enter("start");
    user.withSlider = true;
    lastAction = "run button";
    auto* run = window.findChild<QAbstractButton*>("runSimulationButton");
    QTest::mouseClick(run, Qt::LeftButton);
    if (!turnUntil([&] { return tab.rendererWorker() != nullptr; }, 600000, act)) {
      state.SkipWithError("the run never started");
      break;
    }
    QObject::connect(tab.rendererWorker(), &RendererWorker::progress, &window,
                     [&](int, int sum, int, double, int step) { rendered = step == 0 ? sum : kRunProjections; });
    turnUntil([&] { return rendered > 0 || !tab._isActive(); }, 3600000, act);
    phases.enter("run");
    // How often the radiograph viewer was plotted and images were read from the run's start to its end.
    int runReplots = 0;
    const int readsBefore = tab.imageReadsStarted();
    const QMetaObject::Connection replotted =
        QObject::connect(tab.viewer()->plot, &QCustomPlot::afterReplot, [&runReplots] { ++runReplots; });
    user.openLogNext = true;
    QElapsedTimer running;
    running.start();
    const int wanted = std::min(options.projections, kRunProjections);
    const bool stopping = wanted < kRunProjections || options.seconds > 0;
    turnUntil(
        [&] {
          ended = !tab._isActive();
          return ended || (stopping && (rendered >= wanted ||
                                        (options.seconds > 0 && running.elapsed() > options.seconds * 1000)));
        },
        24 * 3600 * 1000, act);
    const int measured = rendered;
    const double runSeconds = static_cast<double>(running.elapsed()) / 1000;
    if (!ended) {
      phases.enter("stop");
      auto* stop = window.findChild<QAbstractButton*>("stopSimulationButton");
      turnUntil([&] { return stop->isVisible(); }, 10000, act);
      lastAction = "stop button";
      QTest::mouseClick(stop, Qt::LeftButton);
      turnUntil([&] { return !tab._isActive() && !window.isWorkRunning(); }, 600000, act);
      turnFor(1000, act);
    }
    QObject::disconnect(replotted);
    const int runReads = tab.imageReadsStarted() - readsBefore;
    user.closeMenu();
    for (QWidget* top : QApplication::topLevelWidgets())
      if (auto* viewer = qobject_cast<LogViewerDialog*>(top)) viewer->close();
    turnFor(500);

    // The voltage slider of the source page, then the preview angle slider of
    // the projection tab, each dragged: press, 50 moves, release.
    ProjectDocument& document = MainWindowProbe::document(window);
    ui.tabWidget->setCurrentWidget(&tab);
    selectTreeItem(window, "Source");
    turnFor(500);
    const DragFigures voltage = drag(user.voltageSlider(), "voltage", document, tab,
                                     [&world] { return world.source.voltage; });
    // After a whole run the results page turns the angle by the image slider.
    QSlider* angleSlider = user.slider("previewAngleSlider");
    if (!angleSlider) angleSlider = user.slider("simulationImageSlider");
    const DragFigures angle = drag(angleSlider, "angle", document, tab,
                                   [&world] { return double(world.previewAngle); });
    phases.enter("end");
    turns.stop();

    std::printf("\n%-6s %12s %12s %8s\n", "phase", "longest ms", "median ms", "actions");
    for (const std::string& phase : phases.order) {
      if (phase == "end") continue;
      const Phases::Figures& f = phases.figures[phase];
      std::printf("%-6s %12.1f %12.1f %8zu\n", phase.c_str(), ms(f.longest), median(f.actionWaits),
                   f.actionWaits.size());
      state.counters[phase + "_longest_ms"] = ms(f.longest);
      if (!f.actionWaits.empty()) {
        state.counters[phase + "_median_ms"] = median(f.actionWaits);
        state.counters[phase + "_actions"] = static_cast<double>(f.actionWaits.size());
      }
    }
    for (const auto& [kind, waits] : phases.actionKinds) {
      state.counters[kind + "_median_ms"] = median(waits);
      state.counters[kind + "_max_ms"] = ms(*std::max_element(waits.begin(), waits.end()));
    }
    state.counters["projections_measured"] = measured;
    double load[3] = {0, 0, 0};
    if (getloadavg(load, 3) == 3) state.counters["load_avg_5min"] = load[1];
    state.counters["run_s"] = runSeconds;
    state.counters["run_viewer_replots"] = runReplots;
    state.counters["run_image_reads"] = runReads;
    state.counters["slider_refused"] = user.sliderRefused;
    for (const auto& [name, figures] : {std::pair{"voltage", voltage}, std::pair{"angle", angle}}) {
      state.counters[std::string(name) + "_drag_figures"] = figures.computations;
      state.counters[std::string(name) + "_drag_previews"] = figures.previews;
      state.counters[std::string(name) + "_drag_moved"] = figures.moved ? 1 : 0;
      state.counters[std::string(name) + "_drag_last_wins"] = figures.lastWins ? 1 : 0;
    }
    std::printf("boxes: %s\n", qPrintable(asked.join(", ")));
  }
}

BENCHMARK(BM_RunOfAMillionTriangles)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// --projections=N and --seconds=T, taken out of the arguments.
void readOptions(int& argc, char** argv) {
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--projections=", 0) == 0)
      options.projections = std::stoi(arg.substr(14));
    else if (arg.rfind("--seconds=", 0) == 0)
      options.seconds = std::stod(arg.substr(10));
    else if (arg == "--traces")
      options.traces = true;
    else if (arg.rfind("--traces=", 0) == 0) {
      options.traces = true;
      traceAfterNs = std::stoll(arg.substr(9)) * 1'000'000;
    }
    else if (arg == "--without-3d-tab")
      options.without3dTab = true;
    else
      argv[kept++] = argv[i];
  }
  argc = kept;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("DISPLAY")) {
    std::fprintf(stderr, "runlatency_bench shows the program's window on an X server; run it under xvfb-run.\n");
    return 1;
  }
  readOptions(argc, argv);
  kvr::test::UserFolderIsolation userFolders;  // leave the user's settings, logs and documents alone
  useViewer3DSurfaceFormat();
  TimedApplication app(argc, argv);
  const WindowBenchRun run;
  std::unique_ptr<StallTracer> tracer;
  if (options.traces) tracer = std::make_unique<StallTracer>(pthread_self());
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
