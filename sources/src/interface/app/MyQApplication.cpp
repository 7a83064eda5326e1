#include "interface/app/MyQApplication.h"

#include "common/core/Errors.h"
#include "common/core/UserMessage.h"
#include "common/core/Log.h"
#include "interface/widgets/DialogSeam.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QThread>
#include <QVBoxLayout>

#include <boost/stacktrace.hpp>

#include <exception>
#include <string>

namespace {

std::string stackHere() { return kvr::stackTraceText(boost::stacktrace::stacktrace()); }

bool onGuiThread() {
  const QCoreApplication* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

void showExceptionDialog(const QString& message, const QString& stack) {
  QDialog dialog;
  dialog.setWindowTitle(QObject::tr("Error"));
  auto* layout = new QVBoxLayout(&dialog);
  auto* label = new QLabel(QObject::tr("Exception caught:") + "\n\t" + message + "\n\n" +
                           QObject::tr("Associated stack trace:"));
  layout->addWidget(label);
  auto* trace = new QPlainTextEdit;
  trace->insertPlainText(stack);
  trace->setReadOnly(true);
  trace->moveCursor(QTextCursor::Start);
  layout->addWidget(trace);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  layout->addWidget(buttons);
  dialog.resize(800, 600);
  dialogs::exec(dialog);
}

void showUnknownExceptionBox(const QString& stack) {
  dialogs::MessageBoxRequest box;
  box.title = QObject::tr("Error");
  box.text = QObject::tr("An unhandled exception occurred!") + "\n" + QObject::tr("Associated stack trace:") + stack;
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
    const std::string stack = stackHere();
    KVR_LOG(fatal) << "Exception caught : ";
    KVR_LOG(fatal) << e.what();
    KVR_LOG(fatal) << "Associated stack : \n" << stack;
    if (onGuiThread()) showExceptionDialog(QString::fromStdString(kvr::messageForUser(e.what())), QString::fromStdString(stack));
  } catch (...) {
    const std::string stack = stackHere();
    KVR_LOG(fatal) << "Unhandle exception!";
    KVR_LOG(fatal) << "Associated stack : \n" << stack;
    if (onGuiThread()) showUnknownExceptionBox(QString::fromStdString(stack));
  }
  return false;
}
