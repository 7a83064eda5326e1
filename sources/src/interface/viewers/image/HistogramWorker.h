#pragma once
// The histogram of the shown image, computed on a thread of its own over a
// private copy of the values, so that the viewer may take another image while
// it runs.

#include <QObject>

#include <cstddef>
#include <utility>
#include <vector>

// N + 1 ascending bin edges and N counts; two empty lists mean "no histogram".
using Histogram = std::pair<std::vector<float>, std::vector<long long>>;

// Registers Histogram under the name its signals carry, so that it travels in
// queued connections. Any number of calls.
void registerHistogramMetaType();

// The range a histogram of [low, high) is binned over: the range itself, or,
// when low equals high (a constant image), a range around that value wide
// enough for strictly ascending edges that holds it inside.
std::pair<float, float> binningRange(float low, float high);

// The work of HistogramWorker::start, callable on any thread. Edge i is
// (high - low) * i / N + low; a value goes to bin floor((x - low) * N / (high - low))
// when that lies in [0, N), and a value up to high that the rounding puts at
// N goes to the last bin: the top edge closes the last bin, so the largest
// value shown (the viewer bins over the image's own range) is counted. NaN
// and infinite values are left out; with logValues each value is replaced by
// its natural logarithm first (values <= 0 are left out). No bins, a reversed
// or non-finite range give an empty histogram.
Histogram computeHistogram(const float* values, std::size_t count, int binCount, float low, float high,
                           bool logValues);

class HistogramWorker : public QObject {
  Q_OBJECT

public:
  HistogramWorker(std::vector<float> values, int binCount, float lowEdge, float highEdge, bool logValues);

public slots:
  void start();

signals:
  void histogramGenerated(std::pair<std::vector<float>,std::vector<long long>> histogram);
  void finished();

private:
  std::vector<float> values_;
  int binCount_;
  float lowEdge_;
  float highEdge_;
  bool logValues_;
};
