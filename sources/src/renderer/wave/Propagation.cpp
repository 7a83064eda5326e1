#include "Propagation.h"

#include "common/image/ImageFFT.h"

#include <cmath>
#include <string>

namespace {

void propagateOnHost(kiss_fft_cpx* spectrum, const FresnelGrid& g) {
#pragma omp parallel for if (g.width * g.height > (1 << 18))
  for (int y = 0; y < g.height; ++y) {
    kiss_fft_cpx* row = spectrum + static_cast<size_t>(y) * g.width;
    for (int x = 0; x < g.width; ++x) row[x] = fresnelPropagated(row[x], g, x, y);
  }
}

void removeCoherenceOnHost(kiss_fft_cpx* samples, int count) {
#pragma omp parallel for if (count > (1 << 18))
  for (int i = 0; i < count; ++i) samples[i] = coherentIntensity(samples[i]);
}

}  // namespace

void propagateWave(kvr::Image& wave, double d0, double d1, double lambda, double pixelX, double pixelY) {
  const FresnelGrid grid = makeFresnelGrid(wave.width, wave.height, d0, d1, lambda, pixelX, pixelY);
  kiss_fft_cpx* spectrum = wave.getFFTPtr();
  if (wave.onGpu)
    propagateOnGpu(spectrum, grid);
  else
    propagateOnHost(spectrum, grid);
  kiss_fft_cpx* samples = wave.getDataPtr();
  if (wave.onGpu)
    removeCoherenceOnGpu(samples, wave.sampleCount());
  else
    removeCoherenceOnHost(samples, wave.sampleCount());
}
