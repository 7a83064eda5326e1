/*
 * Opens the store anew on each call; QSettings cannot be copied, so returning it by value relies
 * on guaranteed elision.
 */
#include "ProductSettings.h"

#include "common/core/ApplicationConstants.h"

QSettings productSettings() {
  return QSettings(QString::fromStdString(ORGANIZATION_NAME), QString::fromStdString(APPLICATION_NAME));
}
