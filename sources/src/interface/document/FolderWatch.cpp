#include "interface/document/FolderWatch.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>

namespace {

// Each path once, cleaned; empty ones dropped.
QStringList distinctPaths(const QStringList& paths) {
  QStringList out;
  for (const QString& path : paths)
    if (!path.isEmpty() && !out.contains(QDir::cleanPath(path))) out << QDir::cleanPath(path);
  return out;
}

}  // namespace

FolderWatch::FolderWatch(QObject* parent) : QObject(parent), watcher_(this) {
  timer_ = new QTimer(this);
  timer_->setSingleShot(true);
  timer_->setInterval(kCoalesceMs);
  connect(timer_, &QTimer::timeout, this, [this] {
    // A folder made or removed meanwhile is watched, or its parent is.
    rewatch();
    emit changed();
  });
  connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, &FolderWatch::onEvent);
  connect(&watcher_, &QFileSystemWatcher::fileChanged, this, &FolderWatch::onEvent);
}

void FolderWatch::watchFiles(const QStringList& files) {
  wantedFiles_ = distinctPaths(files);
  rewatch();
}

void FolderWatch::watch(const QStringList& folders) {
  wanted_ = distinctPaths(folders);
  rewatch();
}

QStringList FolderWatch::watched() const { return watcher_.directories(); }

// Not restarted by the events that follow: a run that writes without pause
// is still followed every kCoalesceMs.
void FolderWatch::onEvent() {
  if (!timer_->isActive()) timer_->start();
}

void FolderWatch::rewatch() {
  QStringList paths;
  for (const QString& folder : wanted_) {
    // The nearest folder that exists: the one asked for appears in it.
    QString path = folder;
    while (!QFileInfo(path).isDir()) {
      const QString parent = QFileInfo(path).path();
      if (parent == path) break;
      path = parent;
    }
    if (QFileInfo(path).isDir() && !paths.contains(path)) paths << path;
  }
  // A file replaced by a rename is another file under the same name: the
  // files are watched afresh.
  if (!watcher_.files().isEmpty()) watcher_.removePaths(watcher_.files());
  QStringList files;
  for (const QString& file : wantedFiles_)
    if (QFileInfo(file).isFile()) files << file;
  if (!files.isEmpty()) watcher_.addPaths(files);
  const QStringList old = watcher_.directories();
  QStringList gone, added;
  for (const QString& p : old)
    if (!paths.contains(p)) gone << p;
  for (const QString& p : paths)
    if (!old.contains(p)) added << p;
  if (!gone.isEmpty()) watcher_.removePaths(gone);
  if (!added.isEmpty()) watcher_.addPaths(added);
}
