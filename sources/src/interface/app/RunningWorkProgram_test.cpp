// A program whose work outlives its event loop, as the desktop program's does
// after "Close anyway": a thread that the program's static objects still own
// runs when main ends. First argument "stops": the work ends within the wait;
// "hangs": it never ends. Second: how long the end waits for the work, in
// milliseconds. The status given to the end is 0.

#include "common/core/ApplicationConstants.h"
#include "common/core/Log.h"
#include "interface/app/Logging.h"
#include "interface/app/ProgramStartup.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  initLogging(false, boost::log::trivial::info, ORGANIZATION_NAME, APPLICATION_NAME, APPLICATION_VERSION);
  QCoreApplication app(argc, argv);
  // Destroyed at exit, like the program's static objects: a thread still
  // running then is a fatal error of Qt (an abort).
  static QThread worker;
  const bool stops = argc > 1 && std::strcmp(argv[1], "stops") == 0;
  worker.start();
  if (stops) QTimer::singleShot(100, [] { worker.quit(); });
  const int boundMs = argc > 2 ? std::atoi(argv[2]) : 1500;
  const int status = finishAfterEventLoop(0, [] { return worker.isRunning(); }, boundMs);
  if (stops) worker.wait();
  return status;
}
