/*
 * Returns the first candidate that exists, with its ".." left in the path, not resolved.
 */
#include "interface/app/ResourcesFolder.h"

#include <QDir>

QString findResourcesFolder(const QString& applicationFolder) {
  for (const char* relative : {"/../resources", "/../../resources"}) {
    const QString candidate = applicationFolder + relative;
    if (QDir(candidate).exists()) return candidate;
  }
  return QString();
}
