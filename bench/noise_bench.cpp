// The host path of the noise model on a 1024 x 1024 detector: one band's
// photon noise and the camera model, the per-image cost of a CPU render.
// The renderer gives each thread its own noise model and image, so the
// threaded cases run one model per thread on an image of its own.
//
// Arguments: threads, then the band's detected X-rays per pixel at unit
// intensity (2000: an ordinary dose; 3: a low dose of a finely sampled
// spectrum, drawn from the Poisson law itself).

#include "common/image/ImageFFT.h"
#include "renderer/noise/Noise.h"

#include <benchmark/benchmark.h>
#include <omp.h>

#include <memory>
#include <vector>

namespace {

constexpr int side = 1024;
constexpr float intensity = 0.7f;
constexpr float efficiency = 20.0f;

struct ThreadWork {
  std::unique_ptr<Noise> model = std::make_unique<Noise>();
  kvr::Image image{std::vector<float>(side * side, 0.0f), side, side, false, false};
};

std::vector<ThreadWork> workFor(int threads, float flux) {
  std::vector<ThreadWork> work(static_cast<size_t>(threads));
  NoiseSettings s;
  s.width = side;
  s.height = side;
  s.darkElectronPerSeconds = 50.0;
  s.readoutDeviation = 5.0;
  SpectrumComponent band;
  band.detectedFlux = flux;
  band.efficiency = efficiency;
  for (ThreadWork& w : work) w.model->init(s, false, {band});
  return work;
}

// Times `step` on every thread's image at once, after `fill` has reset it.
template <typename Step>
void runThreads(benchmark::State& state, kiss_fft_cpx fill, Step step) {
  const int threads = static_cast<int>(state.range(0));
  std::vector<ThreadWork> work = workFor(threads, static_cast<float>(state.range(1)));
  for (auto _ : state) {
    state.PauseTiming();
    for (ThreadWork& w : work) w.image.fill(fill);
    state.ResumeTiming();
#pragma omp parallel for num_threads(threads) schedule(static, 1)
    for (int t = 0; t < threads; ++t) step(work[static_cast<size_t>(t)]);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * threads * side * side);
}

void BM_HostNoisyIntensity(benchmark::State& state) {
  runThreads(state, {intensity, 0.0f}, [](ThreadWork& w) { w.model->convertToNoisyIntensity(0, w.image); });
}

// Electrons of a pixel of the band's dose, through the camera model.
void BM_HostSensorImage(benchmark::State& state) {
  const float electrons = intensity * static_cast<float>(state.range(1)) * efficiency;
  runThreads(state, {electrons, 0.0f}, [](ThreadWork& w) { w.model->computeSensorImage(w.image); });
}

void doses(benchmark::internal::Benchmark* b) {
  for (int threads : {1, 8})
    for (int flux : {2000, 30, 3}) b->Args({threads, flux});
  b->ArgNames({"threads", "xrays"})->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_HostNoisyIntensity)->Apply(doses);
BENCHMARK(BM_HostSensorImage)->Apply(doses);

}  // namespace

BENCHMARK_MAIN();
