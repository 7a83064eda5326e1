/*
 * Turns the application-data folder and the log sink's file path into Qt strings, with the sent
 * folder built on the logs folder so that both follow the same root.
 */
#include "LogsFolder.h"

#include "common/core/ApplicationConstants.h"
#include "interface/app/AppDataDirectory.h"
#include "interface/app/LogSinks.h"

#include <QDir>
#include <QFileInfo>

namespace logfiles {

QString logsFolderPath() {
  const auto folder = getAppDataDirectory(ORGANIZATION_NAME, APPLICATION_NAME) / "logs";
  return QDir::cleanPath(QString::fromStdString(folder.string()));
}

QString sentFolderPath() { return logsFolderPath() + "/sent"; }

QString currentLogPath() {
  const auto path = currentLogFile();
  if (path.empty()) return {};
  return QFileInfo(QString::fromStdString(path.string())).absoluteFilePath();
}

}  // namespace logfiles
