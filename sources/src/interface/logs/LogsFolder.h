#pragma once
// The folders the logs live in: "logs" in the per-user application-data
// folder (interface/app/AppDataDirectory.h), where each run writes its log,
// and "sent" inside it, where logs go once the log server has them.

#include <QString>

namespace logfiles {

QString logsFolderPath();
QString sentFolderPath();

// The log this process is writing now as a clean absolute path; empty when it
// writes none (no file sink, as in tests).
QString currentLogPath();

}  // namespace logfiles
