#pragma once
// Reads one radiograph for display on a worker thread: the TIFF file of the
// path when there is one, else its EDF file; a path ending in ".raw" is a
// merged projection with scatter, read as it is named.
//
// Emits imLoaded, or error with a text to show in place of the image, and
// finished last in every case; finished deletes the worker.

#include <QObject>
#include <QString>

#include "common/image/MemoryImage.h"

class ImReadWorker : public QObject {
  Q_OBJECT

public:
  static constexpr bool endsWithError = false;
  static constexpr bool deletesItself = true;

  // `path`: the image's path without its extension, or a merged ".raw" file.
  explicit ImReadWorker(QString path, QObject* parent = nullptr);
  ~ImReadWorker() override;

  static bool namesMergedImage(const QString& path) { return path.endsWith(".raw"); }

signals:
  void error(QString message);
  void imLoaded(MemoryImagePtr image);
  void finished();

public slots:
  void start();

private:
  QString path_;
};
