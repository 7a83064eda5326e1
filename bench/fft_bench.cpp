// Forward and inverse FFT of complex images on the host path: the cost the
// renderer pays per energy band when it propagates a wave without a GPU
// (complex samples), and per filter applied to an intensity image (real
// samples), on one thread and on all threads. With FFTW installed the same
// transforms through FFTW (out of place, single precision, planned with
// FFTW_MEASURE outside the timing, unnormalised) run beside them.
//
// Arguments: side, threads (0 = all), real samples (0/1). The host transform
// runs at 1, 4 and 8 threads from 256 x 256 up: to see that more threads never
// make it slower, run it as well beside busy processes, e.g.
//   for i in 1 2 3 4 5 6; do (while :; do :; done) & done   # and kill them after
//
// The separable filter of the phase-contrast propagation is timed as well.
// After the table come the speed-ups from one thread beside the cores that as
// many spinning threads obtain (ThreadRatios.h); --busy=6 runs it all beside
// six busy loops of its own, e.g.
//   fft_bench --busy=6 --benchmark_filter='HostForwardInverse.*side:1024/'
//             --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true

#include "common/image/HostFft.h"
#include "common/image/ImageFFT.h"

#include <benchmark/benchmark.h>
#include <omp.h>

#ifdef PELORIX_BENCH_FFTW
#include <fftw3.h>
#endif

#include <cmath>
#include <vector>

#include "ThreadRatios.h"

namespace {

int threadsOf(const benchmark::State& state) {
  return state.range(1) == 0 ? omp_get_max_threads() : static_cast<int>(state.range(1));
}

std::vector<kiss_fft_cpx> samples(size_t n, bool real) {
  std::vector<kiss_fft_cpx> s(n);
  for (size_t i = 0; i < n; ++i)
    s[i] = kiss_fft_cpx{std::sin(0.001f * static_cast<float>(i)), real ? 0.0f : std::cos(0.0017f * static_cast<float>(i))};
  return s;
}

void report(benchmark::State& state, size_t n, int threads) {
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(n));
  state.counters["threads"] = threads;
}

void BM_HostForwardInverseFFT(benchmark::State& state) {
  const auto side = static_cast<unsigned long long>(state.range(0));
  const int threads = threadsOf(state);
  const bool real = state.range(2) != 0;
  const int saved = omp_get_max_threads();
  omp_set_num_threads(threads);
  kvr::Image image(samples(side * side, real), side, side, false, false);
  for (auto _ : state) {
    image.fft();
    image.ifft();
    // ifft leaves a real image real: the next round takes the same path.
    benchmark::DoNotOptimize(image.hostData);
    benchmark::ClobberMemory();
  }
  omp_set_num_threads(saved);
  report(state, side * side, threads);
}

void sizesAndOneFourEightThreads(benchmark::internal::Benchmark* b) {
  b->ArgNames({"side", "threads", "real"});
  for (int side : {256, 512, 1024, 2048})
    for (int threads : {1, 4, 8})
      for (int real : {0, 1}) b->Args({side, threads, real});
}

// The thread count a size uses settles over its first transforms (HostFft.h),
// as it does early in a renderer run: the warm-up lets it. The CPU column is
// the whole process's: where it grows with the threads much beyond the one-
// thread figure, threads spin or repeat work instead of transforming.
BENCHMARK(BM_HostForwardInverseFFT)
    ->Apply(sizesAndOneFourEightThreads)
    ->MinWarmUpTime(0.5)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// What a phase-contrast band pays instead of the two transforms above: the
// separable filter (rows, then columns, each forward, times unit-modulus
// factors, and back) on complex samples, intensity taken on the way out.
void BM_HostSeparableFilter(benchmark::State& state) {
  const auto side = static_cast<int>(state.range(0));
  const int threads = threadsOf(state);
  const int saved = omp_get_max_threads();
  omp_set_num_threads(threads);
  const size_t n = static_cast<size_t>(side) * static_cast<size_t>(side);
  std::vector<kiss_fft_cpx> factors(static_cast<size_t>(side));
  for (int k = 0; k < side; ++k) factors[static_cast<size_t>(k)] = {std::cos(1e-3f * k * k), std::sin(1e-3f * k * k)};
  const std::vector<kiss_fft_cpx> wave = samples(n, false);
  std::vector<kiss_fft_cpx> image = wave;
  for (auto _ : state) {
    state.PauseTiming();
    image = wave;
    state.ResumeTiming();
    kvr::filterSeparably(image.data(), side, side, factors.data(), factors.data(), kvr::FilteredSamples::intensity);
    benchmark::DoNotOptimize(image.data());
    benchmark::ClobberMemory();
  }
  omp_set_num_threads(saved);
  report(state, n, threads);
}

BENCHMARK(BM_HostSeparableFilter)
    ->ArgNames({"side", "threads"})
    ->ArgsProduct({{1024, 2048}, {1, 4, 8}})
    ->MinWarmUpTime(0.5)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

#ifdef PELORIX_BENCH_FFTW
void BM_FftwForwardInverse(benchmark::State& state) {
  const int side = static_cast<int>(state.range(0));
  const int threads = threadsOf(state);
  const bool real = state.range(2) != 0;
  const size_t n = static_cast<size_t>(side) * side;
  fftwf_plan_with_nthreads(threads);
  auto* data = fftwf_alloc_complex(n);
  auto* spectrum = fftwf_alloc_complex(n);
  auto* values = fftwf_alloc_real(n);
  fftwf_plan forward, inverse;
  if (real) {
    forward = fftwf_plan_dft_r2c_2d(side, side, values, spectrum, FFTW_MEASURE);
    inverse = fftwf_plan_dft_c2r_2d(side, side, spectrum, values, FFTW_MEASURE);
  } else {
    forward = fftwf_plan_dft_2d(side, side, data, spectrum, FFTW_FORWARD, FFTW_MEASURE);
    inverse = fftwf_plan_dft_2d(side, side, spectrum, data, FFTW_BACKWARD, FFTW_MEASURE);
  }
  const std::vector<kiss_fft_cpx> s = samples(n, real);
  for (size_t i = 0; i < n; ++i) {
    data[i][0] = values[i] = s[i].r;
    data[i][1] = s[i].i;
  }
  for (auto _ : state) {
    fftwf_execute(forward);
    fftwf_execute(inverse);
    benchmark::ClobberMemory();
  }
  fftwf_destroy_plan(forward);
  fftwf_destroy_plan(inverse);
  fftwf_free(data);
  fftwf_free(spectrum);
  fftwf_free(values);
  report(state, n, threads);
}

BENCHMARK(BM_FftwForwardInverse)->Apply(sizesAndOneFourEightThreads)->UseRealTime()->Unit(benchmark::kMillisecond);
#endif

}  // namespace

int main(int argc, char** argv) {
#ifdef PELORIX_BENCH_FFTW
  fftwf_init_threads();
#endif
  return bench::runWithThreadRatios(argc, argv);
}
