#pragma once
// Lists the logs of earlier runs, newest first, with the first error each
// holds, and sends the checked ones to the log server or saves copies of them
// into a folder of the user's choice. Logs the server received move into the
// "sent" folder and leave the list. The log of a run still going on (this one
// included) is not listed.
//
// The main window runs it modally:
//   LogSendingDialog dialog(this);
//   dialogs::exec(dialog);
//
// The server's address is the setting "logServerHost" with "logServerPort"
// (LogServerSettings.h); without a host nothing is sent and a box says so.
// The upload runs in a thread of its own (UploadFileOverTcp); the dialog may
// be closed meanwhile: the upload then ends on its own, without a word and
// without moving any log.
//
// The logs are listed at once; their errors are looked for on a thread of the
// dialog's own (a log may be 100 MiB), each row's Errors column filled as its
// log is read. "Select all logs with error" waits for the last one.

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "common/core/ScopedReplacement.h"

class QThread;
class UploadFileOverTcp;

namespace Ui {
class LogSendingDialog;
}

class LogSendingDialog : public QDialog {
  Q_OBJECT

public:
  explicit LogSendingDialog(QWidget* parent = nullptr);
  ~LogSendingDialog() override;

  // Uploads the checked logs under "<user folder>/<name>.log" on the server.
  void sendSelectedLogs();
  // Copies the checked logs into a folder the user chooses; a file of the
  // same name there is left as it is.
  void saveSelectedLogs();
  // Checks the logs with an error and unchecks the others.
  void selectLogsWithErrors();

  // True while an upload is under way (until its thread has ended).
  bool isSending() const { return !uploadThread_.isNull(); }
  // True once every listed log has been read for its errors.
  bool errorsScanned() const { return errorsScanned_; }

  // Whether some log the dialog would list holds an error line. A log that
  // cannot be read does not count.
  static bool hasLogsWithErrors();

signals:
  // A log the server received could not be moved into the "sent" folder.
  void error(const QString& text);
  void progress(const QString& text, int percent);

public slots:
  // A warning box when `error`, else an information box, titled "Log sending service".
  void showMsg(const QString& msg, bool error);
  // Moves the logs of the last upload (those checked when it started) into
  // the "sent" folder and removes their rows. A log checked during the upload
  // was not sent and stays.
  void moveSelectedLogsToSent();

private:
  void fillTable();
  void startErrorScan();
  void showErrors(const QString& name, const QString& errors);
  void finishErrorScan();
  QStringList checkedLogNames() const;
  void startUpload(UploadFileOverTcp* uploader);
  void showCommands();
  // One box once a failed upload has ended: the first error (the cause;
  // what followed from it is not said again), or the cancel.
  void reportUpload();

  std::unique_ptr<Ui::LogSendingDialog> ui_;
  QStringList uploadedLogNames_;
  QPointer<QThread> uploadThread_;
  // What the upload under way has reported so far.
  QStringList uploadErrors_;
  bool uploadSucceeded_ = false;
  bool errorsScanned_ = false;
  std::atomic<bool> stopScan_{false};
  std::thread scanner_;
};

namespace logsending {

// Called on the dialog's scanning thread before each log is read (tests hold
// the scan with it); empty by default.
using ScanHook = std::function<void(const QString& logPath)>;
ScanHook& scanHook();
using ScopedScanHook = kvr::ScopedReplacement<ScanHook, scanHook>;

}  // namespace logsending
