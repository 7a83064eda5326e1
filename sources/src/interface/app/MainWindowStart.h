#pragma once
// Building the main window at start-up, and its life until the program ends.
// The window loads the element data and the catalogues; when one of them is
// missing or damaged the program cannot work, and says so instead of ending on
// an unhandled exception.

#include <QString>

#include <memory>

class MainWindow;

// The window, not shown; or, when its construction threw, null after a fatal
// log record and an error box naming the problem (the loaders' messages name
// the file).
std::unique_ptr<MainWindow> createMainWindow(const QString& resourcesDirectory);
// The window on screen first, then, from the event loop, the project named on
// the command line (none when empty): its loading dialog stands over the
// window and says what is being read, however long a large project takes.
void showWindowAndOpenProject(MainWindow& window, const QString& projectFile);

// The window with its project (showWindowAndOpenProject), the event loop under
// its guard, then the wait for the work still running (finishAfterEventLoop);
// returns the program's status. Meanwhile SIGINT and SIGTERM (StopSignals)
// stop the running work as interrupted (MainWindow::interruptRunningWork) and
// end the event loop, the status then that of a program the signal ended.
int runMainWindow(MainWindow& window, const QString& projectFile);
