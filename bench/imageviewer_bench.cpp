// What showing a radiograph costs: the GUI thread's time in
// ImageViewer::setImage (cells filled, value range scanned, the slice copied
// for the histogram worker) and the worker's time binning the histogram.

#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "interface/viewers/image/HistogramWorker.h"
#include "interface/viewers/image/ImageViewer.h"

namespace {

// A ramp with a ripple, in counts, with pixels of 10 µm.
MemoryImagePtr radiograph(std::size_t side) {
  MemoryImagePtr image = allocateMemoryImage(ImageDataType::Float32, side, side, 1);
  image->pixelSizeX = image->pixelSizeY = 1e-5;
  auto* values = image->rowPtr<float>(0, 0);
  // The ramp restarts on each row while the ripple runs on: at side 2048, i = 2048 gives 1000 + 0
  // + 200 sin(2.048), about 1178.
  for (std::size_t i = 0; i < side * side; ++i)
    values[i] = 1000.0f + static_cast<float>(i % side) + 200.0f * std::sin(0.001f * static_cast<float>(i));
  return image;
}

// Keeps the event loop turning while it polls, so it needs an application object and must run on
// the GUI thread.
void waitForTheHistogram(const ImageViewer& viewer) {
  while (viewer.runningHistogramThread()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

void BM_SetImage(benchmark::State& state) {
  const auto side = static_cast<std::size_t>(state.range(0));
  const MemoryImagePtr image = radiograph(side);
  ImageViewer viewer;
  viewer.resize(800, 600);
  viewer.show();
  // The first display stays outside the timing; the loop times only repeats on a viewer that
  // already holds the image.
  viewer.setImage(image, true, true);
  for (auto _ : state) {
    state.PauseTiming();
    // The histogram started by the previous setImage ends here, untimed, so that it neither
    // overlaps the next timed call nor adds to its figure.
    waitForTheHistogram(viewer);
    state.ResumeTiming();
    viewer.setImage(image, false, false);
  }
  // The last round's histogram may still be running, and the viewer is destroyed on return.
  waitForTheHistogram(viewer);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(side * side));
}

void BM_Histogram(benchmark::State& state) {
  const auto side = static_cast<std::size_t>(state.range(0));
  const MemoryImagePtr image = radiograph(side);
  const auto* values = image->rowPtr<float>(0, 0);
  // The range is scanned once, before the loop, so the figure covers the binning alone.
  const auto [low, high] = image->getMinMaxValues();
  for (auto _ : state) {
    Histogram histogram = computeHistogram(values, side * side, 256, static_cast<float>(low),
                                           static_cast<float>(high), state.range(1) != 0);
    benchmark::DoNotOptimize(histogram.second.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(side * side));
}

BENCHMARK(BM_SetImage)->Arg(2048)->Arg(4096)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Histogram)->Args({2048, 0})->Args({4096, 0})->Args({4096, 1})->Unit(benchmark::kMillisecond);

}  // namespace
