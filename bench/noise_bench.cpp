// The host path of the noise model on a 1024 x 1024 detector: one band's
// photon noise and the camera model, the per-image cost of a CPU render.

#include "common/image/ImageFFT.h"
#include "renderer/noise/Noise.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int side = 1024;

Noise& hostModel() {
  static Noise model;
  static bool ready = false;
  if (!ready) {
    NoiseSettings s;
    s.width = side;
    s.height = side;
    s.darkElectronPerSeconds = 50.0;
    s.readoutDeviation = 5.0;
    SpectrumComponent band;
    band.detectedFlux = 2000.0f;
    band.efficiency = 20.0f;
    model.init(s, false, {band});
    ready = true;
  }
  return model;
}

void BM_HostNoisyIntensity(benchmark::State& state) {
  Noise& model = hostModel();
  kvr::Image image(std::vector<float>(side * side, 0.7f), side, side, false, false);
  for (auto _ : state) {
    state.PauseTiming();
    image.fill({0.7f, 0.0f});
    state.ResumeTiming();
    model.convertToNoisyIntensity(0, image);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * side * side);
}

void BM_HostSensorImage(benchmark::State& state) {
  Noise& model = hostModel();
  kvr::Image image(std::vector<float>(side * side, 0.0f), side, side, false, false);
  for (auto _ : state) {
    state.PauseTiming();
    image.fill({28000.0f, 0.0f});
    state.ResumeTiming();
    model.computeSensorImage(image);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * side * side);
}

BENCHMARK(BM_HostNoisyIntensity)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HostSensorImage)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
