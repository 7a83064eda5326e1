#include "AppDataDirectory.h"

#include <QStandardPaths>

boost::filesystem::path getAppDataDirectory(const std::string& organisation, const std::string& application) {
  // The generic location needs no application names, so this holds before
  // QCoreApplication is created.
  const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  return boost::filesystem::path(data.toStdString()) / organisation / application;
}
