#include "LogViewerDialog.h"

#include "LogsFolder.h"
#include "ui_LogViewerForm.h"

#include "common/core/Log.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QScrollBar>
#include <QTextCursor>
#include <QTimer>

namespace {

constexpr int kPassIntervalMs = 500;

}  // namespace

QString newestLogIn(const QString& folder) {
  const QFileInfoList logs = QDir(folder).entryInfoList({QStringLiteral("*.log")}, QDir::Files, QDir::Name);
  QFileInfo newest;
  qint64 newestTime = 0;
  for (const QFileInfo& log : logs) {
    if (!log.isFile()) continue;
    // In name order, so that of two logs of the same second the later name wins.
    const qint64 time = log.lastModified().toSecsSinceEpoch();
    if (newest.filePath().isEmpty() || time >= newestTime) {
      newest = log;
      newestTime = time;
    }
  }
  return newest.filePath().isEmpty() ? QString() : newest.absoluteFilePath();
}

LogViewerDialog::LogViewerDialog(QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint),
      ui_(std::make_unique<Ui::LogViewerForm>()) {
  ui_->setupUi(this);
  // Written first, so that the newest log is this run's.
  KVR_LOG(info) << "Opening log viewer dialog";
  const QString folder = logfiles::logsFolderPath();
  tail_ = LogTail(newestLogIn(folder));
  KVR_LOG(info) << "Log file viewed is: " << tail_.path().toStdString();

  ui_->plainTextEdit->setReadOnly(true);
  if (tail_.path().isEmpty())
    ui_->plainTextEdit->setPlainText(tr("No log file was found in the folder %1").arg(QDir::toNativeSeparators(folder)));
  else
    loadLog();

  auto* timer = new QTimer(this);
  connect(timer, &QTimer::timeout, this, &LogViewerDialog::loadLog);
  timer->start(kPassIntervalMs);
}

LogViewerDialog::~LogViewerDialog() = default;

void LogViewerDialog::loadLog() {
  if (!tail_.path().isEmpty()) appendNewLogLines(tail_, *ui_->plainTextEdit);
}

bool appendNewLogLines(LogTail& tail, QPlainTextEdit& view) {
  QScrollBar* scrollBar = view.verticalScrollBar();
  const int value = scrollBar->value();
  const bool atBottom = value == scrollBar->maximum();
  bool appended = false;
  const bool opened = tail.readNewLines([&](int number, const QByteArray& line) {
    view.moveCursor(QTextCursor::End);
    view.appendHtml(logLineHtml(number, line));
    appended = true;
  });
  // Follow the log only while the user has not scrolled up to read.
  if (appended) scrollBar->setValue(atBottom ? scrollBar->maximum() : value);
  return opened;
}
