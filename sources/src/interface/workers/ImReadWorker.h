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
#include "runs/PreviewRecord.h"

#include <functional>

class ImReadWorker : public QObject {
  Q_OBJECT

public:
  static constexpr bool endsWithError = false;
  static constexpr bool deletesItself = true;

  // `path`: the image's path without its extension, or a merged ".raw" file.
  explicit ImReadWorker(QString path, QObject* parent = nullptr);
  ~ImReadWorker() override;

  static bool namesMergedImage(const QString& path) { return path.endsWith(".raw"); }
  // A stored preview is read only when its record says it was made from the
  // set-up on show: the question (the set-up's digest, which takes time in
  // proportion to the set-up) is taken and the record read here, with the
  // image, so that neither holds the window (a record may name a pipe or a
  // device). Otherwise stale(why) comes in place of imLoaded, and nothing is
  // read.
  void setPreviewCheck(std::function<runs::PreviewQuestion()> question) { previewCheck_ = std::move(question); }

signals:
  void error(QString message);
  void imLoaded(MemoryImagePtr image);
  void stale(QString reason);
  void finished();

public slots:
  void start();

private:
  QString path_;
  std::function<runs::PreviewQuestion()> previewCheck_;
};
