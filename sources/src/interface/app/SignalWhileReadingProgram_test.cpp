// The desktop program opening the project its first argument names, as
// Pelorix does (runMainWindow, its answer to SIGINT and SIGTERM included),
// held at the step its second argument names, as a project of many parts on
// a slow disk holds it there:
//   read   each checkpoint of the reader (its steps, objects and meshes)
//          waits kCheckpointMs; "reading" once the read is under way;
//   last   the read at its pace; "read ended" once it has ended (its box
//          accepted), and the window's thread stays at that point until the
//          stop has come (at most kHoldMs): a signal landing as the read ends;
//   build  once the project is open, Save as, whose build of the text waits
//          kCheckpointMs at each of its checkpoints (a part); "building" once
//          the build is under way.
// At the end, "checkpoints <n>": how far the step held went, and
// "renderers <n>": the previews and runs started; said as well when the
// program ends at once, from the thread that ends it.

#include "common/core/ReadStop.h"
#include "common/core/SignalEnd.h"
#include "interface/app/WindowProgram_test.h"
#include "interface/shell/LoadingDialog.h"
#include "interface/shell/MainWindowTestSupport.h"
#include "interface/tabs/projection/ProjectionWidget.h"
#include "interface/widgets/DialogSeam.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <iostream>
#include <string>
#include <thread>

namespace {

constexpr std::chrono::milliseconds kCheckpointMs(25);
constexpr qint64 kHoldMs = 10000;

// Holds the window's thread where the read has just ended, until the stop.
void holdAtTheReadsEnd(QTimer& look) {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* loading = qobject_cast<LoadingDialog*>(widget);
    if (!loading) continue;
    look.stop();
    QObject::connect(loading, &QDialog::accepted, [] {
      std::cout << "read ended" << std::endl;
      QElapsedTimer held;
      held.start();
      while (!dialogs::askingEnded() && held.elapsed() < kHoldMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    });
    return;
  }
}

}  // namespace

int main(int argc, char** argv) {
  const QString project = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
  const std::string step = argc > 2 ? argv[2] : "read";
  std::atomic<bool> slow{step == "read"};
  std::atomic<int> passed{0};
  const kvr::ScopedReadCheckpointHook hook([&slow, &passed, &step] {
    if (!slow) return;
    if (passed++ == 0) std::cout << (step == "build" ? "building" : "reading") << std::endl;
    std::this_thread::sleep_for(kCheckpointMs);
  });
  int renderers = 0;
  const int status = runWindowProgram(argc, argv, [&](MainWindow& window) {
    const ProjectionWidget* tab = window.findChild<ProjectionWidget*>();
    kvr::addEndAtOnceStep([&passed, tab] {
      std::cout << "checkpoints " << passed << "\nrenderers " << tab->renderersStarted() << std::endl;
    });
    QTimer look;
    if (step == "last")
      QObject::connect(&look, &QTimer::timeout, &window, [&look] { holdAtTheReadsEnd(look); });
    if (step == "build")
      QObject::connect(&look, &QTimer::timeout, &window, [&look, &slow, &window] {
        // The open's last step records the first state.
        if (MainWindowProbe::history(window).empty()) return;
        look.stop();
        slow = true;
        window.saveAs();
      });
    look.start(5);
    const int ended = runMainWindow(window, project);
    renderers = tab->renderersStarted();
    return ended;
  });
  std::cout << "checkpoints " << passed << "\nrenderers " << renderers << std::endl;
  return status;
}
