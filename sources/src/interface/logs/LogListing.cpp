/*
 * Selects a folder's log files by name and by what lies beside them, and reads a log line by line
 * up to its first error to get a text for display. The stop flag is polled before each line, so
 * another thread can cut a long read short.
 */
#include "LogListing.h"

#include "common/core/Log.h"
#include "common/core/UserMessage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace logfiles {

QFileInfoList sendableLogs(const QString& folder, const QString& ownLog) {
  QFileInfoList logs;
  const QDir dir(folder);
  for (const QFileInfo& entry : dir.entryInfoList(QDir::Files)) {
    const QString name = entry.fileName();
    if (!entry.isFile() || !name.endsWith(QLatin1String(".log"))) continue;
    // Chopping 4 characters drops ".log": run.log is left out when run.dump exists beside it.
    if (dir.exists(name.chopped(4) + ".dump")) continue;
    // Compared as text, so ownLog matches only as an absolute path.
    if (!ownLog.isEmpty() && entry.absoluteFilePath() == ownLog) continue;
    logs.append(entry);
  }
  return logs;
}

ErrorScan scanForFirstError(const QString& logPath, const std::atomic<bool>* stop) {
  ErrorScan scan;
  QFile file(logPath);
  if (!file.open(QIODevice::ReadOnly)) return scan;
  scan.opened = true;
  while (!file.atEnd()) {
    // A stopped scan returns opened with an empty summary, just like a log without errors.
    if (stop && stop->load(std::memory_order_relaxed)) break;
    QByteArray line = file.readLine();
    if (line.endsWith('\n')) line.chop(1);
    if (line.contains("Associated stack :")) {
      scan.summary = QCoreApplication::translate("LogSendingDialog", "Read log for details.");
      break;
    }
    // A failure the program could not handle is logged at fatal severity,
    // its stack at debug only: the fatal line is the error to show.
    int error = line.indexOf("<error>");
    const int fatal = line.indexOf("<fatal>");
    if (error < 0 || (fatal >= 0 && fatal < error)) error = fatal;
    if (error >= 0) {
      // Both tags are 7 characters long, so one offset serves either: a tag at 20 gives the text
      // from 27.
      scan.summary = QString::fromUtf8(line.mid(error + 7));
      break;
    }
  }
  return scan;
}

QString errorsColumnText(const QString& logPath, const std::atomic<bool>* stop) {
  const ErrorScan scan = scanForFirstError(logPath, stop);
  if (scan.opened) return scan.summary;
  KVR_LOG(warning) << "Cannot open the log file: " << kvr::excerpt(logPath.toStdString());
  return QCoreApplication::translate("LogSendingDialog", "Cannot open this log file.") + logPath;
}

}  // namespace logfiles
