/*
 * Each call returns a new QSettings; objects with equal names share values.
 */
#include "interface/shell/ShellSettings.h"

#include "common/core/ApplicationConstants.h"

QSettings shellSettings() {
  return QSettings(QString::fromStdString(ORGANIZATION_NAME), QString::fromStdString(APPLICATION_NAME));
}
