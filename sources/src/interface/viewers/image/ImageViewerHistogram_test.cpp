// The viewer's histogram: computed off the GUI thread for each image, a
// request made while one runs answered afterwards on the image then shown,
// and no dangling connection when the viewer goes during a run.

#include <QPointer>
#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

#include <limits>
#include <numeric>

#include "interface/viewers/image/ImageViewerTestSupport_test.h"
#include "interface/testing/EventWait.h"

namespace {

using imageviewer::test::makeImage;
using imageviewer::test::waitUntil;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

Histogram histogramAt(const QSignalSpy& spy, int i) { return spy.at(i).at(0).value<Histogram>(); }

long long total(const Histogram& histogram) {
  return std::accumulate(histogram.second.begin(), histogram.second.end(), 0LL);
}

TEST(ImageViewerHistogram, EachImageGetsA256BinHistogramOfItsValues) {
  ImageViewer viewer;
  QSignalSpy histograms(&viewer, &ImageViewer::histogramChanged);
  QSignalSpy requests(&viewer, &ImageViewer::generateHistogram);
  viewer.setImage(makeImage(64, 32, 1e-5), true, true);  // 0 .. 2047
  ASSERT_EQ(requests.count(), 1);
  EXPECT_EQ(requests[0][0].toInt(), 256);
  EXPECT_EQ(requests[0][1].toDouble(), 0.0);
  EXPECT_EQ(requests[0][2].toDouble(), 2047.0);
  ASSERT_TRUE(histograms.wait(kvr::test::kPatientMs));
  const Histogram histogram = histogramAt(histograms, 0);
  ASSERT_EQ(histogram.first.size(), 257u);
  EXPECT_EQ(histogram.first.front(), 0.0f);
  EXPECT_EQ(histogram.first.back(), 2047.0f);
  EXPECT_EQ(total(histogram), 2048);  // the largest value, on the high edge, too
  EXPECT_EQ(histogram.second.back(), 8);
  ASSERT_TRUE(waitUntil([&] { return viewer.runningHistogramThread() == nullptr; }));
}

TEST(ImageViewerHistogram, TheOwnersRequestIsAnsweredOverItsRange) {
  ImageViewer viewer;
  viewer.setImage(makeImage(10, 10, 1e-5), true, true);  // 0 .. 99
  QSignalSpy histograms(&viewer, &ImageViewer::histogramChanged);
  emit viewer.generateHistogram(4, 0.0, 40.0);
  ASSERT_TRUE(waitUntil([&] { return histograms.count() == 2; }));
  // 40 lies on the top edge, which closes the last bin.
  EXPECT_EQ(histogramAt(histograms, 1).second, (std::vector<long long>{10, 10, 10, 11}));
}

TEST(ImageViewerHistogram, ARequestDuringARunIsAnsweredOnTheImageShownWhenItEnds) {
  ImageViewer viewer;
  QSignalSpy histograms(&viewer, &ImageViewer::histogramChanged);
  viewer.setImage(makeImage(256, 256, 1e-5, [](std::size_t, std::size_t) { return 1.0f; }), true, true);
  ASSERT_NE(viewer.runningHistogramThread(), nullptr);
  // The worker's end is announced on this thread, so it still counts as running.
  viewer.setImage(makeImage(8, 8, 1e-5, [](std::size_t c, std::size_t) { return static_cast<float>(c); }), true,
                  true);
  // The histogram of the image no longer shown is dropped: only the new image's comes.
  ASSERT_TRUE(waitUntil([&] { return histograms.count() == 1 && !viewer.runningHistogramThread(); }));
  const Histogram last = histogramAt(histograms, 0);
  ASSERT_EQ(last.first.size(), 257u);
  EXPECT_EQ(last.first.front(), 0.0f);
  EXPECT_EQ(last.first.back(), 7.0f);
  EXPECT_EQ(total(last), 64);
  // Nothing further comes.
  QCoreApplication::processEvents();
  EXPECT_FALSE(histograms.wait(100));
}

TEST(ImageViewerHistogram, AConstantImageFillsOneBin) {
  ImageViewer viewer;
  QSignalSpy histograms(&viewer, &ImageViewer::histogramChanged);
  viewer.setImage(makeImage(16, 16, 1e-5, [](std::size_t, std::size_t) { return 4.0f; }), true, true);
  ASSERT_TRUE(histograms.wait(kvr::test::kPatientMs));
  EXPECT_EQ(total(histogramAt(histograms, 0)), 256);
}

TEST(ImageViewerHistogram, WithoutImageOrFiniteValueTheHistogramIsEmpty) {
  ImageViewer viewer;
  QSignalSpy histograms(&viewer, &ImageViewer::histogramChanged);
  emit viewer.generateHistogram(256, 0.0, 1.0);
  ASSERT_EQ(histograms.count(), 1);
  EXPECT_TRUE(histogramAt(histograms, 0).first.empty());
  EXPECT_TRUE(histogramAt(histograms, 0).second.empty());

  viewer.setImage(makeImage(4, 4, 1e-5, [](std::size_t, std::size_t) { return kNaN; }), true, true);
  ASSERT_TRUE(waitUntil([&] { return histograms.count() == 2; }));
  EXPECT_TRUE(histogramAt(histograms, 1).first.empty());
  EXPECT_EQ(viewer.runningHistogramThread(), nullptr);
}

TEST(ImageViewerHistogram, ARefusedImageClearsTheHistogram) {
  ImageViewer viewer;
  viewer.setImage(makeImage(4, 4, 1e-5), true, true);
  QSignalSpy histograms(&viewer, &ImageViewer::histogramChanged);
  auto image = std::make_shared<MemoryImage>();
  image->type = ImageDataType::UInt16;
  image->sizeX = image->sizeY = image->sizeZ = 4;
  viewer.setImage(image, true, true);
  ASSERT_TRUE(waitUntil([&] { return !histograms.isEmpty() && histogramAt(histograms, histograms.count() - 1).first.empty(); }));
}

TEST(ImageViewerHistogram, LogDisplayBinsTheLogarithms) {
  ImageViewer viewer;
  viewer.setLogDisplay(true);
  QSignalSpy requests(&viewer, &ImageViewer::generateHistogram);
  QSignalSpy histograms(&viewer, &ImageViewer::histogramChanged);
  const float values[] = {-3.0f, 0.0f, 1.0f, 1.0f, 100.0f};
  viewer.setImage(makeImage(5, 1, 1e-5, [&](std::size_t c, std::size_t) { return values[c]; }), true, true);
  ASSERT_EQ(requests.count(), 1);
  EXPECT_EQ(requests[0][1].toDouble(), 0.0);
  EXPECT_NEAR(requests[0][2].toDouble(), std::log(100.0), 1e-6);
  ASSERT_TRUE(histograms.wait(kvr::test::kPatientMs));
  const Histogram histogram = histogramAt(histograms, 0);
  EXPECT_EQ(histogram.second.front(), 2);
  EXPECT_EQ(histogram.second.back(), 1);  // ln 100, on the high edge
  EXPECT_EQ(total(histogram), 3);         // -3 and 0 have no logarithm
}

TEST(ImageViewerHistogram, DestroyingTheViewerDuringARunLeavesNoDanglingConnection) {
  auto* viewer = new ImageViewer;
  viewer->setImage(makeImage(2048, 2048, 1e-5), true, true);  // some 20 ms of binning
  // The worker may finish and be deleted at any time from here on; only its
  // thread, deleted from this thread's event loop, is safe to hold.
  QPointer<QThread> thread = const_cast<QThread*>(viewer->runningHistogramThread());
  ASSERT_FALSE(thread.isNull());
  delete viewer;
  // The worker ends, emits into nothing, and its thread and itself are deleted.
  EXPECT_TRUE(waitUntil([&] { return thread.isNull(); }));
}

}  // namespace
