/*
 * Fills a table with the sendable logs on the GUI thread, then reads their first errors on a
 * scanning thread that hands each result back as a queued call. Sending takes the checked names,
 * gives an uploader a thread of its own and follows it through its signals; a success moves the
 * uploaded logs to the sent folder and drops their rows. A row is tied to its file by its name
 * alone, from which the path is built again when needed. Widgets are touched on the GUI thread
 * only, and the destructor must end the scan before the members go.
 */
#include "LogSendingDialog.h"

#include "LogListing.h"
#include "LogServerSettings.h"
#include "LogsFolder.h"
#include "UploadFileOverTcp.h"
#include "UserName.h"
#include "ui_LogSendingDialog.h"

#include "common/core/Log.h"
#include "common/core/UserMessage.h"
#include "interface/widgets/DialogSeam.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QTableWidgetItem>
#include <QThread>

#include <utility>
#include <vector>

#include <boost/filesystem/operations.hpp>

namespace {

constexpr int kNameColumn = 0;
constexpr int kErrorsColumn = 1;
constexpr int kNameColumnWidth = 200;
// These are page indexes of stackedStatusCommand and have to follow the order of the pages in the
// form.
constexpr int kCommandPage = 0;
constexpr int kStatusPage = 1;

QString serviceTitle() { return LogSendingDialog::tr("Log sending service"); }

void showNoLogSelected() {
  dialogs::information(nullptr, LogSendingDialog::tr("No log selected"), LogSendingDialog::tr("Please select a log file."));
}

// Puts back the ".log" that fillTable cuts off: "2024-05-02_08-00-00" becomes "<logs
// folder>/2024-05-02_08-00-00.log".
QString logPath(const QString& name) { return logfiles::logsFolderPath() + "/" + name + ".log"; }

// Giving the flags in full leaves out Qt::ItemIsEditable, which a new table item has by default.
// The table takes ownership of the item in setItem.
QTableWidgetItem* readOnlyItem(const QString& text) {
  auto* item = new QTableWidgetItem(text);
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  return item;
}

}  // namespace

LogSendingDialog::LogSendingDialog(QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::LogSendingDialog>()) {
  ui_->setupUi(this);
  // It names the log file being sent: never markup.
  ui_->progressLabel->setTextFormat(Qt::PlainText);
  ui_->logsTable->setRowCount(0);
  ui_->logsTable->setColumnCount(2);
  ui_->logsTable->setColumnWidth(kNameColumn, kNameColumnWidth);
  ui_->stackedStatusCommand->setCurrentIndex(kCommandPage);
  // The table must be filled before the scan starts, since startErrorScan takes the names to read
  // from its rows.
  fillTable();
  startErrorScan();

  connect(ui_->selectErrorLogsButton, &QPushButton::clicked, this, &LogSendingDialog::selectLogsWithErrors);
  connect(ui_->sendButton, &QPushButton::clicked, this, &LogSendingDialog::sendSelectedLogs);
  connect(ui_->saveLogsButton, &QPushButton::clicked, this, &LogSendingDialog::saveSelectedLogs);
  connect(ui_->quitButton, &QPushButton::clicked, this, &QDialog::close);
  // Nothing else would tell the user that a sent log stayed behind.
  connect(this, &LogSendingDialog::error, this, [this](const QString& text) { showMsg(text, true); });
}

// The body runs while all members still exist, so the scanning thread can finish its step on a
// whole dialog. The flag is set before the join to cut a long read short; without the join,
// destroying a running std::thread would end the program.
LogSendingDialog::~LogSendingDialog() {
  stopScan_ = true;
  if (scanner_.joinable()) scanner_.join();
}

void LogSendingDialog::fillTable() {
  QTableWidget* table = ui_->logsTable;
  for (const QFileInfo& log : logfiles::sendableLogs(logfiles::logsFolderPath(), logfiles::currentLogPath())) {
    table->insertRow(0);
    // The 4 characters cut off are ".log": "2024-05-01_08-00-00.log" is listed as
    // "2024-05-01_08-00-00".
    QTableWidgetItem* name = readOnlyItem(log.fileName().chopped(4));
    name->setFlags(name->flags() | Qt::ItemIsUserCheckable);
    name->setCheckState(Qt::Unchecked);
    table->setItem(0, kNameColumn, name);
    // The greyed text stands until showErrors puts a new item in this cell.
    QTableWidgetItem* errors = readOnlyItem(tr("Reading..."));
    errors->setForeground(table->palette().brush(QPalette::Disabled, QPalette::Text));
    table->setItem(0, kErrorsColumn, errors);
  }
  // Names that begin with year, month, day and time sort by age as plain text, so descending order
  // puts "2024-05-04_08-00-00" above "2024-05-03_08-00-00".
  table->sortItems(kNameColumn, Qt::DescendingOrder);
}

void LogSendingDialog::startErrorScan() {
  ui_->selectErrorLogsButton->setEnabled(false);
  // Names and paths are copied out on the GUI thread because the scanning thread must not touch
  // the table.
  std::vector<std::pair<QString, QString>> logs;  // name, path
  for (int row = 0; row < ui_->logsTable->rowCount(); ++row) {
    const QString name = ui_->logsTable->item(row, kNameColumn)->text();
    logs.emplace_back(name, logPath(name));
  }
  scanner_ = std::thread([this, logs = std::move(logs)] {
    for (const auto& [name, path] : logs) {
      if (stopScan_) return;
      if (const logsending::ScanHook& hook = logsending::scanHook()) hook(path);
      const QString errors = logfiles::errorsColumnText(path, &stopScan_);
      // A scan that was stopped returns no summary, which would look like a log without errors, so
      // its result is dropped.
      if (stopScan_) return;
      // Queued to the dialog: its destructor waits for this thread, so the
      // dialog is whole here, and a call still queued when it goes is dropped.
      QMetaObject::invokeMethod(this, [this, name, errors] { showErrors(name, errors); }, Qt::QueuedConnection);
    }
    // Queued calls from one thread to one object arrive in the order posted, so every row is
    // filled before the button is enabled. With no logs at all the loop is skipped and this call
    // still comes.
    QMetaObject::invokeMethod(this, [this] { finishErrorScan(); }, Qt::QueuedConnection);
  });
}

// Looks the row up by name, not by a remembered index, because sent logs may have left the table
// since the scan began. A name no longer listed is ignored.
void LogSendingDialog::showErrors(const QString& name, const QString& errors) {
  QTableWidget* table = ui_->logsTable;
  for (int row = 0; row < table->rowCount(); ++row) {
    if (table->item(row, kNameColumn)->text() != name) continue;
    // setItem deletes the "Reading..." item, and its grey colour goes with it.
    table->setItem(row, kErrorsColumn, readOnlyItem(errors));
    return;
  }
}

void LogSendingDialog::finishErrorScan() {
  errorsScanned_ = true;
  ui_->selectErrorLogsButton->setEnabled(true);
}

// Reads the files itself, on the calling thread, and needs no dialog. It returns at the first log
// with an error, so the logs after that one are not read.
bool LogSendingDialog::hasLogsWithErrors() {
  for (const QFileInfo& log : logfiles::sendableLogs(logfiles::logsFolderPath(), logfiles::currentLogPath())) {
    const logfiles::ErrorScan scan = logfiles::scanForFirstError(log.filePath());
    if (!scan.opened) KVR_LOG(warning) << "Cannot open the log file: " << kvr::excerpt(log.filePath().toStdString());
    if (!scan.summary.isEmpty()) return true;
  }
  return false;
}

namespace logsending {

// Returns a reference so that a test can swap the hook in place. The scanning thread reads it
// without a lock, so it has to be set before a dialog is made and kept until that dialog has gone.
ScanHook& scanHook() {
  static ScanHook hook;
  return hook;
}

}  // namespace logsending

// Until the scan is over, a row still holds "Reading...", which would count as an error below;
// hence the early return.
void LogSendingDialog::selectLogsWithErrors() {
  if (!errorsScanned_) return;
  QTableWidget* table = ui_->logsTable;
  for (int row = 0; row < table->rowCount(); ++row) {
    // Any text counts, including the message shown for a log that could not be opened.
    const bool hasError = !table->item(row, kErrorsColumn)->text().isEmpty();
    table->item(row, kNameColumn)->setCheckState(hasError ? Qt::Checked : Qt::Unchecked);
  }
}

QStringList LogSendingDialog::checkedLogNames() const {
  QStringList names;
  const QTableWidget* table = ui_->logsTable;
  for (int row = 0; row < table->rowCount(); ++row) {
    const QTableWidgetItem* name = table->item(row, kNameColumn);
    if (name->checkState() != Qt::Unchecked) names.append(name->text());
  }
  return names;
}

void LogSendingDialog::showMsg(const QString& msg, bool error) {
  if (error)
    dialogs::warning(this, serviceTitle(), msg);
  else
    dialogs::information(this, serviceTitle(), msg);
}

// Checks the selection, then the host, then the port, and stops with one box at the first that
// fails, before any uploader exists.
void LogSendingDialog::sendSelectedLogs() {
  const QStringList names = checkedLogNames();
  if (names.isEmpty()) {
    showNoLogSelected();
    return;
  }
  const logfiles::LogServerAddress server = logfiles::logServerAddress();
  if (server.host.isEmpty()) {
    showMsg(tr("No log server is configured, so no log was sent. Its host name goes into the setting \"%1\", "
               "its port into \"%2\" (%3 when unset).")
                .arg(logfiles::kLogServerHostKey, logfiles::kLogServerPortKey)
                .arg(logfiles::kDefaultLogServerPort),
            true);
    return;
  }
  // Port 0 marks a setting that gives no usable port; the box quotes the setting's own text so
  // that the user can see what to correct.
  if (server.port == 0) {
    showMsg(tr("The setting \"%1\" holds no TCP port: \"%2\". No log was sent.")
                .arg(logfiles::kLogServerPortKey, server.portText),
            true);
    return;
  }

  const QString userFolder = logServerUserFolder();
  // It is created without a parent, because Qt refuses to move an object with a parent to another
  // thread.
  auto* uploader = new UploadFileOverTcp(server.host, server.port);
  // The two lists run in parallel: entry i of one is the local file for entry i of the other, so
  // both must grow together.
  for (const QString& name : names) {
    uploader->localFilePaths.append(logPath(name));
    uploader->remoteFileNames.append(userFolder + "/" + name + ".log");
  }
  // The names are kept because check marks can change during the upload; moveSelectedLogsToSent
  // goes by this list.
  uploadedLogNames_ = names;
  startUpload(uploader);
}

// Wires the uploader to the dialog and to its new thread, then starts it. Slots with the dialog as
// context run on the GUI thread and are cut off when the dialog is deleted; the clean-up has the
// thread object as context and so still runs.
void LogSendingDialog::startUpload(UploadFileOverTcp* uploader) {
  auto* thread = new QThread;
  uploadErrors_.clear();
  uploadSucceeded_ = false;
  connect(uploader, &UploadFileOverTcp::error, this, [this](const QString& text) { uploadErrors_ << text; });
  connect(uploader, &UploadFileOverTcp::success, this, [this] {
    // Set before the box opens: a modal box can run an event loop in which `finished` arrives, and
    // reportUpload then reads this flag.
    uploadSucceeded_ = true;
    showMsg(tr("Logs sent successfully"), false);
  });
  connect(uploader, &UploadFileOverTcp::progress, this, [this](const QString& path, double percent) {
    ui_->progressLabel->setText(tr("Sending: ") + QString::fromStdString(kvr::excerpt(path.toStdString())));
    // The cast cuts off the fraction, so 99.9 shows as 99.
    ui_->progressBar->setValue(static_cast<int>(percent));
  });
  connect(uploader, &UploadFileOverTcp::success, this, &LogSendingDialog::moveSelectedLogsToSent);

  // Cancel touches the uploader from the GUI thread only, and is cut off here,
  // before the uploader's deletion is asked for below: a click can never reach
  // a deleted uploader.
  const QMetaObject::Connection cancel =
      connect(ui_->cancelButton, &QPushButton::clicked, this, [uploader] { uploader->abortRequested = true; });
  connect(uploader, &UploadFileOverTcp::finished, this, [this, cancel] {
    disconnect(cancel);
    showCommands();
    reportUpload();
  });
  // The thread as context: these run on the GUI thread even when the dialog
  // has been closed and deleted during the upload.
  connect(uploader, &UploadFileOverTcp::finished, thread, [uploader, thread] {
    uploader->deleteLater();
    thread->quit();
  });
  // The thread object deletes itself after its run. That also clears the QPointer uploadThread_,
  // which is what turns isSending() false.
  connect(thread, &QThread::finished, thread, &QObject::deleteLater);
  connect(thread, &QThread::started, uploader, &UploadFileOverTcp::sendFiles);

  // The move has to come before the start: sendFiles runs in the thread the uploader belongs to
  // when `started` is emitted.
  uploader->moveToThread(thread);
  uploadThread_ = thread;
  thread->start(QThread::InheritPriority);
  ui_->progressLabel->setText(tr("Sending: "));
  ui_->progressBar->setValue(0);
  ui_->stackedStatusCommand->setCurrentIndex(kStatusPage);
}

void LogSendingDialog::reportUpload() {
  // Every file was acknowledged: a late error (the last answer's time-out)
  // changes nothing of that, which its own box said.
  if (uploadSucceeded_) return;
  // An upload that ended with neither a success nor an error was cancelled, which gets an
  // information box instead of a warning.
  if (!uploadErrors_.isEmpty())
    showMsg(tr("Transfer aborted: %1").arg(uploadErrors_.front()), true);
  else
    showMsg(tr("Transfer aborted"), false);
}

void LogSendingDialog::showCommands() { ui_->stackedStatusCommand->setCurrentIndex(kCommandPage); }

void LogSendingDialog::moveSelectedLogsToSent() {
  const QString sentFolder = logfiles::sentFolderPath();
  // If the folder cannot be made, the renames below fail and are reported one by one.
  QDir().mkpath(sentFolder);
  QTableWidget* table = ui_->logsTable;
  // From the last row up, so that removing a row keeps the rows still to visit in place.
  for (int row = table->rowCount() - 1; row >= 0; --row) {
    const QString name = table->item(row, kNameColumn)->text();
    if (!uploadedLogNames_.contains(name)) continue;
    const QString source = logPath(name);
    const QString destination = sentFolder + "/" + name + ".log";
    // With an error code the rename does not throw, so one log that cannot be moved does not keep
    // the others from being filed.
    boost::system::error_code failure;
    boost::filesystem::rename(source.toStdString(), destination.toStdString(), failure);
    if (failure) {
      KVR_LOG(warning) << "Impossible to rename the file " << kvr::excerpt(source.toStdString()) << " to "
                       << kvr::excerpt(destination.toStdString());
      // The constructor connects this signal to a warning box. The row stays, as the file is still
      // in the logs folder.
      emit error(tr("Impossible to rename the file ") + source + tr(" to ") + destination);
      continue;
    }
    table->removeRow(row);
  }
  // With the list empty, a further call moves nothing until another upload fills it.
  uploadedLogNames_.clear();
}

void LogSendingDialog::saveSelectedLogs() {
  const QString folder =
      dialogs::getExistingDirectory(this, tr("Choose directory to save logs"), QString(), QFileDialog::ShowDirsOnly);
  // An empty path means the user cancelled the choice, so nothing is copied and no box follows.
  if (folder.isEmpty()) return;
  const QStringList names = checkedLogNames();
  // QFile::copy never overwrites: a log already saved there stays as it is.
  for (const QString& name : names) QFile::copy(logPath(name), folder + "/" + name + ".log");
  // The selection is judged only after a folder has been chosen, so this box follows the folder
  // dialog.
  if (names.isEmpty()) showNoLogSelected();
}
