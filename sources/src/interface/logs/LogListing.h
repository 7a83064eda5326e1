#pragma once
// Which logs of the logs folder may be sent, and the first error each holds.
// A log is a ".log" file; the log of a run still going on has its crash dump
// ("<stem>.dump") beside it and is not offered, nor is the log this process is
// writing (after a rotation no dump shares its stem).

#include <QFileInfoList>
#include <QString>

#include <atomic>

namespace logfiles {

// The sendable logs of `folder`, in no particular order; `ownLog` (an
// absolute path, or empty) is left out. None when the folder is missing.
QFileInfoList sendableLogs(const QString& folder, const QString& ownLog);

struct ErrorScan {
  bool opened = false;
  // Empty when the log holds no error line. For the first line holding
  // "Associated stack :" (tested first), "<error>" or "<fatal>": "Read log
  // for details.", or the rest of the line after the first of the two tags.
  QString summary;
};

// Reads until the first error line; stops early, with no summary, once `stop`
// is set.
ErrorScan scanForFirstError(const QString& logPath, const std::atomic<bool>* stop = nullptr);

// What the sending dialog shows of a log in its Errors column: the summary of
// its first error, or "Cannot open this log file." and its path (the failure
// is also logged at warning).
QString errorsColumnText(const QString& logPath, const std::atomic<bool>* stop = nullptr);

}  // namespace logfiles
