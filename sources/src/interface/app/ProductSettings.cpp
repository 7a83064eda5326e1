#include "ProductSettings.h"

#include "ApplicationConstants.h"

QSettings productSettings() {
  return QSettings(QString::fromStdString(ORGANIZATION_NAME), QString::fromStdString(APPLICATION_NAME));
}
