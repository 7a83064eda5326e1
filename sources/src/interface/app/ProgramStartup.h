#pragma once
// The steps of the desktop program's start, in the order main runs them:
//
//   setApplicationAttributes, setGlobalLocale        before any Qt object
//   (command line, logging)                          StartupOptions.h, Logging.h
//   setViewerSurfaceFormat                           before the application object
//   (MyQApplication with KelvaraQStyle)
//   prependApplicationFolderToLibraryPaths, setProgramNames
//   (resources folder, else showResourcesNotFound)   ResourcesFolder.h
//   applyProgramLook
//   offerProductUpdate
//   createMainWindow                                 MainWindowStart.h
//   (the project opened, the window shown) runGuardedProgram
//   finishAfterEventLoop

#include <QString>

#include <functional>
#include <string>

class QApplication;

// Exit codes of the program besides the event loop's result.
constexpr int kResourcesNotFoundExitCode = 1;
constexpr int kStartupFailedExitCode = 2;  // bad command line, logging or data that cannot be loaded
constexpr int kEventLoopExceptionExitCode = -1;

// High-DPI scaling and pixmaps, no context-help button in dialog title bars.
void setApplicationAttributes();

// The system's locale (Boost.Locale) becomes the global locale of the
// standard library, of Boost.Filesystem's path conversions and of std::cout.
// A locale variable naming a locale the machine lacks gives way to the
// classic locale first (kvr::fallBackFromMissingLocales); the warning naming
// it is returned, for the log that starts later (empty when the environment
// was sound).
std::string setGlobalLocale();

// The 3-D viewer's OpenGL widget reads the default surface format when it is
// created; it must be set before the application object exists.
void setViewerSurfaceFormat();

// The application folder goes first in the plug-in search list; the list
// keeps Qt's own folders, where the image-format (SVG, GIF) and icon-engine
// plug-ins are. Logs "QT plugins path :" and then each entry, at debug.
void prependApplicationFolderToLibraryPaths();

// Organisation, application, version, and UTF-8 as the locale's codec.
void setProgramNames();

// The box without title: "Simulation resources not found." and "Please contact Kelvara!".
void showResourcesNotFound();

// Window icon and the style sheet ":/dark.qss"; a missing resource leaves the default look.
void applyProgramLook(QApplication& app);

enum class UpdateOffer {
  GoOn,             // no newer version, no check, declined, or the upgrade did not start (after a box)
  UpgradeLaunched,  // the maintenance tool runs: the program ends at once
};

// When the check at start-up is on and the maintenance tool offers a newer
// version, asks the user (UpdateDialog) and starts the upgrade on acceptance.
UpdateOffer offerProductUpdate();

// Runs the event loop; an exception that leaves it is logged at fatal severity
// and gives kEventLoopExceptionExitCode.
int runGuardedEventLoop(const std::function<int()>& eventLoop);

// The window's start (the command line's project opened, the window shown),
// then the event loop, under the same guard: an exception of the start ends
// the program the same way, without the event loop.
int runGuardedProgram(const std::function<void()>& start, const std::function<int()>& eventLoop);

// After the event loop: work that was still running when the user closed the
// window anyway (its stop has been requested) gets up to timeoutMs, with the
// events processed so that it can report its end. Returns status when nothing
// runs any more. Otherwise removes the files listed for an abrupt end (the
// images being written, the folder's lock), logs a warning, removes the run's
// crash dump and ends the process at once with status: the workers still use the window and
// the program's static objects, which an ordinary return would destroy under
// them.
int finishAfterEventLoop(int status, const std::function<bool()>& workRunning, int timeoutMs = 5000);
