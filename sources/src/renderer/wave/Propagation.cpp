/*
 * Turns an exit wave into its detector intensity in place, by phase factors applied in the
 * frequency domain. A host image goes through one separable filter fed with the factors of each
 * axis, while a device image takes two steps in a fixed order.
 */
#include "Propagation.h"

#include "common/image/HostFft.h"
#include "common/image/ImageFFT.h"

#include <cmath>
#include <string>

std::vector<kiss_fft_cpx> fresnelAxisFactors(const FresnelGrid& g, int n, float df) {
  const double scale = static_cast<double>(g.lambda) * -3.14159265358979323846 * static_cast<double>(g.z);
  std::vector<kiss_fft_cpx> factors(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    const double f = fftFrequencyIndex(i, n) * static_cast<double>(df);
    const double phi = scale * f * f;
    factors[static_cast<size_t>(i)] = {static_cast<float>(std::cos(phi)), static_cast<float>(std::sin(phi))};
  }
  return factors;
}

void propagateWave(kvr::Image& wave, double d0, double d1, double lambda, double pixelX, double pixelY) {
  const FresnelGrid grid = makeFresnelGrid(wave.width, wave.height, d0, d1, lambda, pixelX, pixelY);
  if (!wave.onGpu) {
    // Rows then columns, each line propagated while in cache, the intensity taken on the way out.
    const std::vector<kiss_fft_cpx> rows = fresnelAxisFactors(grid, grid.width, grid.dfx);
    const std::vector<kiss_fft_cpx> columns = fresnelAxisFactors(grid, grid.height, grid.dfy);
    kvr::filterSeparably(wave.getDataPtr(), wave.width, wave.height, rows.data(), columns.data(),
                         kvr::FilteredSamples::intensity);
    return;
  }
  // getFFTPtr supplies the spectrum and getDataPtr the spatial samples, so the squaring has to
  // come second: |psi|^2 is wanted in the detector plane, not of the spectrum.
  propagateOnGpu(wave.getFFTPtr(), grid);
  removeCoherenceOnGpu(wave.getDataPtr(), wave.sampleCount());
}
