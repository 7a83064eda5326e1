#pragma once
// The open project's result folders as another program leaves them: the
// console program writes a series, the file manager deletes or replaces an
// image. The folders are watched, and a burst of events (a run writing
// thousands of images) becomes one changed() a short time after its first
// event, so that whoever lists the folders again does so a few times a
// second at most. A folder that does not exist yet is seen through its parent
// and watched from its creation on.

#include <QFileSystemWatcher>
#include <QObject>
#include <QStringList>

class QTimer;

class FolderWatch : public QObject {
  Q_OBJECT

public:
  // How long after the first event of a burst changed() comes.
  static constexpr int kCoalesceMs = 300;

  explicit FolderWatch(QObject* parent = nullptr);

  // Watches these folders (empty entries are ignored) instead of the ones before.
  void watch(const QStringList& folders);
  // Watches these files too, instead of the ones before: a file rewritten in
  // place (an image on show copied over) changes no folder.
  void watchFiles(const QStringList& files);
  // The folders asked for; some may not exist.
  const QStringList& folders() const { return wanted_; }
  // The paths watched now: the folders that exist, the parents of the others.
  QStringList watched() const;

signals:
  // Something in the folders changed since the last changed().
  void changed();

private:
  void onEvent();
  void rewatch();

  QFileSystemWatcher watcher_;
  QStringList wanted_;
  QStringList wantedFiles_;
  QTimer* timer_ = nullptr;
};
