/*
 * Recreates a folder tree by walking it recursively and placing what it finds at the same relative
 * path under the target. The first failure ends the walk and leaves what was already copied in
 * place.
 */
#include "interface/testing/FolderCopy.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace kvr::test {

bool copyFolder(const QString& from, const QString& to) {
  if (!QFileInfo(from).isDir() || !QDir().mkpath(to)) return false;
  QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString source = it.next();
    const QString target = to + "/" + QDir(from).relativeFilePath(source);
    // QFile::copy does not overwrite, so a file already present at the target makes the copy fail.
    const bool copied = it.fileInfo().isDir() ? QDir().mkpath(target) : QFile::copy(source, target);
    if (!copied) return false;
  }
  return true;
}

}  // namespace kvr::test
