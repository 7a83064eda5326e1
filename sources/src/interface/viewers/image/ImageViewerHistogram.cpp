// The viewer's histogram: one worker thread at a time over a copy of the
// shown slice; a request made meanwhile waits for it.

#include <QThread>

#include <cmath>

#include "interface/viewers/image/ImageViewer.h"

void ImageViewer::startHistogramWorker(int binCount, double lowEdge, double highEdge) {
  // The newest request waits; it runs on the image shown when the worker ends,
  // so a quick change of image does not leave the earlier histogram on screen.
  if (runningThread_) {
    pendingHistogram_ = HistogramRequest{binCount, lowEdge, highEdge};
    return;
  }
  if (!image_ || !std::isfinite(lowEdge) || !std::isfinite(highEdge)) {
    emit histogramChanged({});
    return;
  }
  const auto* first = image_->rowPtr<float>(0, 0);
  std::vector<float> values(first, first + image_->sizeX * image_->sizeY);
  auto* worker = new HistogramWorker(std::move(values), binCount, static_cast<float>(lowEdge),
                                     static_cast<float>(highEdge), logDisplay_);
  auto* thread = new QThread;
  runningThread_ = thread;
  worker->moveToThread(thread);
  connect(thread, &QThread::started, worker, &HistogramWorker::start);
  connect(
      worker, &HistogramWorker::histogramGenerated, this,
      [this, image = imagesSet_](std::pair<std::vector<float>, std::vector<long long>> histogram) {
        if (image == imagesSet_) emit histogramChanged(std::move(histogram));
      },
      Qt::QueuedConnection);
  connect(worker, &HistogramWorker::finished, thread, &QThread::quit, Qt::DirectConnection);
  connect(worker, &HistogramWorker::finished, worker, &QObject::deleteLater);
  connect(thread, &QThread::finished, thread, &QObject::deleteLater);
  // Queued to this viewer, so dropped with it.
  connect(worker, &HistogramWorker::finished, this, &ImageViewer::onHistogramWorkerFinished, Qt::QueuedConnection);
  thread->start(QThread::InheritPriority);
}

void ImageViewer::onHistogramWorkerFinished() {
  runningThread_ = nullptr;
  if (!pendingHistogram_) return;
  const HistogramRequest request = *pendingHistogram_;
  pendingHistogram_.reset();
  startHistogramWorker(request.binCount, request.lowEdge, request.highEdge);
}
