#include "Propagation.h"

#include "common/image/ImageFFT.h"

#include <cmath>
#include <string>

// The phase depends on fx^2 + fy^2 alone, and bins x and width - x (y and
// height - y) have opposite frequencies, hence bit-identical phases: each
// factor serves up to four bins, a quarter of the cosines and sines.
void propagateOnHost(kiss_fft_cpx* spectrum, const FresnelGrid& g) {
#pragma omp parallel for if (g.width * g.height > (1 << 18))
  for (int y = 0; y <= g.height / 2; ++y) {
    const int rows[2] = {y, (g.height - y) % g.height};
    const int rowCount = rows[1] == y ? 1 : 2;
    for (int x = 0; x <= g.width / 2; ++x) {
      const int columns[2] = {x, (g.width - x) % g.width};
      const int columnCount = columns[1] == x ? 1 : 2;
      const kiss_fft_cpx factor = fresnelFactor<kiss_fft_cpx>(g, x, y);
      for (int r = 0; r < rowCount; ++r)
        for (int c = 0; c < columnCount; ++c) {
          kiss_fft_cpx& s = spectrum[static_cast<size_t>(rows[r]) * g.width + columns[c]];
          s = kvr::complexProduct(s, factor);
        }
    }
  }
}

namespace {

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
