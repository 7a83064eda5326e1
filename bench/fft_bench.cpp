// Forward and inverse FFT of complex images on the host path: the cost the
// renderer pays per energy band when it propagates a wave without a GPU.

#include "common/image/ImageFFT.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

void BM_HostForwardInverseFFT(benchmark::State& state) {
  const auto side = static_cast<unsigned long long>(state.range(0));
  std::vector<float> samples(side * side);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = std::sin(0.001f * static_cast<float>(i));
  kvr::Image image(samples, side, side, false, false);
  for (auto _ : state) {
    image.fft();
    image.ifft();
    benchmark::DoNotOptimize(image.hostData);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(samples.size()));
}

BENCHMARK(BM_HostForwardInverseFFT)->Arg(1024)->Arg(2048)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
