// Energy bands of the detected spectrum. The renderer traces one monochromatic
// pass per band at the band's mean wavelength instead of every energy sample.

#include "world/elements/ElementConstants.h"
#include "Spectrum.h"
#include "world/World.h"

namespace {

// Cumulative detected signal, 1 at the last sample (NaN everywhere when there
// is no signal at all, which then makes no band).
std::vector<float> cumulativeShare(const std::vector<float>& detected) {
  std::vector<float> c(detected.size());
  c[0] = detected[0];
  for (std::size_t i = 1; i < c.size(); ++i) c[i] = detected[i] + c[i - 1];
  const float total = c.back();
  for (float& value : c) value = value / total;
  return c;
}

// Regular sampling: bands of equal numbers of samples between the 0.1 % and
// 99.9 % points of the detected signal; the tails join the first and last bands.
void makeRegular(std::vector<float>& c) {
  const int n = int(c.size());
  int first = 0;
  while (first < n && !(c[first] >= 0.001f)) ++first;
  if (first == n) first = 0;
  int last = n - 1;
  while (last >= 0 && !(c[last] <= 0.999f)) --last;
  if (last < 0) last = n - 1;
  for (int l = 0; l < n; ++l) {
    if (l < first)
      c[l] = 0.f;
    else if (l > last)
      c[l] = 1.0f;
    else  // a single sample between the two points goes to the first band
      c[l] = last > first ? float(l - first) / float(last - first) : 0.f;
  }
}

struct BandSums {
  double source = 0, filtered = 0, absorbed = 0, absorbedEnergy = 0, detected = 0;
};

}  // namespace

void Spectrum::computeComponents(const World& world) {
  components.clear();
  const std::size_t n = sourceSpectrum.size();
  if (n <= 1) return;
  const std::vector<float> filtered = getFilteredSourceSpectrum();
  const std::vector<float> detected = getDetectedSpectrum();
  std::vector<float> c = cumulativeShare(detected);
  const int count = world.components;
  if (world.componentsStrategy == "Linear" && count > 1) makeRegular(c);

  const float step = c[n - 1] / float(count);
  const float exposure = getPixelExposureFactor(world);
  const float collection = getLensCollectionEfficiency(world);
  const float conversion = getElectronConversion(world);
  std::size_t j = 0;
  for (int k = 0; k < count; ++k) {
    const std::size_t start = j;
    // The last band takes every remaining sample: (k + 1) * step can round
    // below the top of the curve and would leave the brightest samples out.
    const bool lastBand = k == count - 1;
    while (j < n && (lastBand || float(k + 1) * step >= c[j])) ++j;
    if (start == j) continue;

    BandSums sums;
    for (std::size_t i = start; i < j; ++i) {
      sums.source += sourceSpectrum[i];
      sums.filtered += filtered[i];
      sums.absorbed += float(filtered[i] * scintillatorAbsorption[i]);
      sums.absorbedEnergy += float(filtered[i] * scintillatorAbsorption[i] * energies[i]);
      sums.detected += detected[i];
    }
    if (sums.detected == 0.0) continue;

    SpectrumComponent band;
    const double meanEnergy = sums.absorbedEnergy / sums.absorbed;
    band.wavelength = float(elements::wavelengthFromEV(meanEnergy));
    band.rawFlux = float(exposure * sums.source);
    band.filteredFlux = float(exposure * sums.filtered);
    band.detectedFlux = float(exposure * sums.absorbed);
    const double electrons = exposure * sums.detected * collection * conversion;
    band.electronFlux = float(electrons);
    band.counts = float(electrons * world.detector.screen.countsPerElectron);
    band.efficiency = band.electronFlux / band.detectedFlux;
    band.meanEnergy = float(meanEnergy);
    band.startEnergy = energies[start];
    band.stopEnergy = energies[j - 1];
    components.push_back(band);
  }
}

float sumComponentCounts(const std::vector<SpectrumComponent>& components) {
  float sum = 0.f;
  for (const SpectrumComponent& band : components) sum += band.counts;
  return sum;
}
