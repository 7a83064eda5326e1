#include "interface/app/MyQApplication.h"

#include "common/core/Errors.h"
#include "common/core/UserMessage.h"
#include "common/core/Log.h"
#include "interface/widgets/DialogSeam.h"

#include <QThread>

#include <boost/stacktrace.hpp>

#include <exception>
#include <string>

namespace {

bool onGuiThread() {
  const QCoreApplication* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

// The trace the exception carries from where it was thrown; else the
// handler's own, which shows at least the event that was being delivered.
std::string traceOf(const std::exception* e) {
  if (e)
    if (const auto* carried = kvr::stackTraceOf(*e)) return kvr::stackTraceText(*carried);
  return kvr::stackTraceText(boost::stacktrace::stacktrace());
}

// A stack is the developer's: it goes to the log at debug severity (and a
// crash's to the crash dump), never into the user's box.
void logTrace(const std::exception* e) {
  if (kvr::log::level() <= kvr::log::Severity::debug) KVR_LOG(debug) << "Associated stack : \n" << traceOf(e);
}

// What failed, and what to do: the program goes on, and the log holds what a
// developer needs.
void showFailure(const QString& whatFailed) {
  dialogs::MessageBoxRequest box;
  box.icon = QMessageBox::Critical;
  box.title = QObject::tr("Error");
  box.text = whatFailed;
  box.informativeText = QObject::tr("The program goes on; what the action did before it failed stays done. If "
                                    "this happens again, send the log to Kelvara with Tools > Send logs.");
  box.buttons = QMessageBox::Ok;
  dialogs::messageBox(box);
}

}  // namespace

MyQApplication::MyQApplication(int& argc, char** argv) : QApplication(argc, argv) {}

MyQApplication::~MyQApplication() = default;

// Whatever the handler did before it threw stays done. On a worker's thread no
// window can be built: the records are the report.
bool MyQApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& e) {
    const std::string message = kvr::messageForUser(e.what());
    // One line: the log sending dialog shows a log's first error line.
    KVR_LOG(fatal) << "Exception caught : " << message;
    logTrace(&e);
    if (onGuiThread())
      showFailure(QObject::tr("The last action could not be completed: %1").arg(QString::fromStdString(message)));
  } catch (...) {
    KVR_LOG(fatal) << "Unhandle exception!";
    logTrace(nullptr);
    if (onGuiThread()) showFailure(QObject::tr("The last action could not be completed, for a reason it did not name."));
  }
  return false;
}
