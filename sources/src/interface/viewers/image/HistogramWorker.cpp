#include "interface/viewers/image/HistogramWorker.h"

#include <QMetaType>

#include <cfloat>
#include <algorithm>
#include <cmath>
#include <exception>
#include <new>
#include <limits>
#include <tuple>

#include "common/core/Log.h"
#include "common/core/UserMessage.h"

void registerHistogramMetaType() {
  static const int id = qRegisterMetaType<Histogram>("std::pair<std::vector<float>,std::vector<long long>>");
  (void)id;
}

std::pair<float, float> binningRange(float low, float high) {
  if (low != high) return {low, high};
  // Half the value's magnitude keeps the edges readable around it; zero and
  // subnormal values get a unit range, since a narrower one would give edges
  // that single precision cannot tell apart.
  const double value = low;
  const double half = std::isnormal(low) ? 0.5 * std::fabs(value) : 0.5;
  const double lowEdge = std::max(value - half, -static_cast<double>(FLT_MAX));
  const double highEdge = std::min(value + half, static_cast<double>(FLT_MAX));
  return {static_cast<float>(lowEdge), static_cast<float>(highEdge)};
}

Histogram computeHistogram(const float* values, std::size_t count, int binCount, float low, float high,
                           bool logValues) {
  if (binCount < 1) {
    KVR_LOG(warning) << "A histogram needs at least 1 bin, not " << binCount << "; none is computed.";
    return {};
  }
  if (!std::isfinite(low) || !std::isfinite(high) || low > high) {
    KVR_LOG(warning) << "No histogram is computed over the range " << low << " to " << high
                     << ": its edges must be finite, the low one not above the high one.";
    return {};
  }
  std::tie(low, high) = binningRange(low, high);

  Histogram histogram;
  auto& [edges, counts] = histogram;
  const float span = high - low;
  const auto n = static_cast<float>(binCount);
  edges.resize(static_cast<std::size_t>(binCount) + 1);
  for (int i = 0; i <= binCount; ++i) edges[static_cast<std::size_t>(i)] = span * static_cast<float>(i) / n + low;
  counts.assign(static_cast<std::size_t>(binCount), 0);

  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (std::size_t i = 0; i < count; ++i) {
    float x = values[i];
    if (logValues) x = x > 0.0f ? std::log(x) : nan;
    // The bin stays a float until it is known to lie in [0, N): infinities,
    // NaN and far-off values never reach the integer conversion.
    const float bin = std::floor((x - low) * n / span);
    if (bin >= 0.0f && bin < n)
      ++counts[static_cast<std::size_t>(bin)];
    else if (bin >= n && x <= high)
      ++counts.back();
  }
  return histogram;
}

HistogramWorker::HistogramWorker(std::vector<float> values, int binCount, float lowEdge, float highEdge,
                                 bool logValues)
    : values_(std::move(values)), binCount_(binCount), lowEdge_(lowEdge), highEdge_(highEdge), logValues_(logValues) {}

void HistogramWorker::start() {
  Histogram histogram;
  // Nothing may escape a worker's thread; without memory for the bins the
  // answer is "no histogram".
  try {
    histogram = computeHistogram(values_.data(), values_.size(), binCount_, lowEdge_, highEdge_, logValues_);
  } catch (const std::bad_alloc&) {
    KVR_LOG(error) << "The histogram cannot be computed: no memory is left for its bins.";
  } catch (const std::exception& e) {
    KVR_LOG(error) << "The histogram cannot be computed: " << kvr::messageForUser(e.what());
  }
  emit histogramGenerated(histogram);
  emit finished();
}
