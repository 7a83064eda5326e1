/*
 * Turns camera settings and spectrum bands into the stored parameters and expected signal and
 * noise figures of the noise model. Initialisation checks its input first, then replaces the GPU
 * generator states, copies the band and camera values, and sums the figures last, because these
 * use the blur factor stored just before. The camera values stay in the object as totals over all
 * frames, and the sensor model is packed from them on request.
 */
#include "Noise.h"

#include "common/core/Errors.h"
#include "common/image/ImageFFT.h"
#include "NoiseGpu.h"

#include <cmath>
#include <random>
#include <string>

namespace {

void requireFinite(double value, const char* name) {
  if (!std::isfinite(value))
    KVR_THROW(std::invalid_argument, std::string("Noise.init: the camera's ") + name + " is not a finite number");
}

// The frame count must be at least 1 because it divides the figures when frames are averaged. The
// detector size matters only when GPU states are to be allocated, so a host run accepts 0 x 0.
void checkSettings(const NoiseSettings& s, bool needsStates) {
  if (s.accumulation < 1)
    KVR_THROW(std::invalid_argument,
              "Noise.init: accumulation must be at least 1 frame, got " + std::to_string(s.accumulation));
  requireFinite(s.countsPerElectron, "countsPerElectron");
  requireFinite(s.darkCountOffset, "darkCountOffset");
  requireFinite(s.darkElectronPerSeconds, "darkElectronPerSeconds");
  requireFinite(s.readoutDeviation, "readoutDeviation");
  requireFinite(s.exposureTime, "exposureTime");
  if (needsStates && (s.width <= 0 || s.height <= 0))
    KVR_THROW(std::invalid_argument, "Noise.init: the detector has no pixel (" + std::to_string(s.width) + " x " +
                                         std::to_string(s.height) + ")");
}

}  // namespace

// An empty filter means no blur, and the factor 1 leaves the photon variance as it is. Otherwise
// the image converts the filter to spatial values, whose squares are summed: a PSF spread evenly
// over four pixels, 0.25 each, gives 4 * 0.0625 = 0.25.
float psfNoiseReductionOf(const std::vector<float>& psfFilter) {
  constexpr int n = NoiseSettings::psfFilterSize;
  if (psfFilter.empty()) return 1.0f;
  if (psfFilter.size() != static_cast<size_t>(n * n))
    KVR_THROW(std::invalid_argument, "Noise.init: the PSF filter has " + std::to_string(psfFilter.size()) +
                                         " values instead of " + std::to_string(n * n));
  kvr::Image filter(psfFilter, n, n, true, false);
  float sum = 0.0f;
  for (float v : filter.getReal()) sum += v * v;
  return sum;
}

void registerNoiseMetaType() {
  // The name is what queued connections look up: a signal carrying a NoisePtr
  // is refused unless the typedef itself is registered.
  static const int id = qRegisterMetaType<NoisePtr>("NoisePtr");
  (void)id;
}

Noise::Noise() { registerNoiseMetaType(); }

Noise::~Noise() { releaseGpuStates(); }

// Clearing the pointer lets init and the destructor both call this without freeing the same states
// twice.
void Noise::releaseGpuStates() {
  if (gpuStates != nullptr) noise::gpu::releaseStates(gpuStates);
  gpuStates = nullptr;
  gpuStateCount = 0;
}

void Noise::init(const NoiseSettings& settings, bool gpu, std::vector<SpectrumComponent> components) {
  const bool needsStates = gpu && !settings.disableNoise;
  // Both checks that can throw on bad settings run before any member changes, so a refused call
  // leaves the previous set-up intact.
  checkSettings(settings, needsStates);
  const float psf = psfNoiseReductionOf(settings.psfFilter);
  useGpu = gpu;
  disableNoise = settings.disableNoise;
  componentCount = static_cast<std::int32_t>(components.size());
  // The old states go before new ones are requested; if that request throws, the pointer is null
  // and the count 0.
  releaseGpuStates();
  setBands(components);
  if (needsStates) {
    std::random_device device;
    std::mt19937 engine(device());
    gpuStates = noise::gpu::createStates(settings.width, settings.height, static_cast<uint32_t>(engine()));
    // Widened before the multiplication so that a large detector cannot overflow 32 bits.
    gpuStateCount = static_cast<std::int64_t>(settings.width) * settings.height;
  }
  psfNoiseReduction = psf;
  setCamera(settings);
  computeFigures(settings, components);
}

// With no band the per-band vectors keep what they held.
void Noise::setBands(const std::vector<SpectrumComponent>& components) {
  if (components.empty()) return;
  componentEfficiency.resize(components.size());
  componentFlux.resize(components.size());
  for (size_t i = 0; i < components.size(); ++i) {
    componentEfficiency[i] = components[i].efficiency;
    componentFlux[i] = components[i].detectedFlux;
  }
}

void Noise::setCamera(const NoiseSettings& s) {
  countsPerElectron = static_cast<float>(s.countsPerElectron);
  darkOffset = static_cast<float>(static_cast<double>(s.accumulation) * s.darkCountOffset);
  darkCurrent = static_cast<float>(s.exposureTime * s.darkElectronPerSeconds * static_cast<double>(s.accumulation));
  readoutDeviation = static_cast<float>(s.readoutDeviation);
  averageAccumulation = s.averageAccumulation;
  accumulation = s.accumulation;
  maxCount = static_cast<float>(s.maxCount);
  // A sum of frames saturates at the sum of the frame limits, so 4 frames of 4095 give 16380; an
  // averaged image keeps the limit of one frame.
  if (!averageAccumulation) maxCount = static_cast<float>(accumulation) * maxCount;
}

// Variances follow the images: the X-ray photon noise is drawn per band and
// then blurred (variance times the PSF's sum of squares), the electron noise
// is Poisson, dark electrons are Poisson too, every frame adds its own
// readout noise, and the gain turns electrons into counts. An averaged image is the frame sum divided
// by the frame count, so its variance is divided by the count squared.
void Noise::computeFigures(const NoiseSettings& s, const std::vector<SpectrumComponent>& components) {
  rawFlux = filteredFlux = detectedFlux = electronFlux = counts = 0.0f;
  double photonVariance = 0.0, electronVariance = 0.0;
  for (const SpectrumComponent& band : components) {
    rawFlux += band.rawFlux;
    filteredFlux += band.filteredFlux;
    detectedFlux += band.detectedFlux;
    electronFlux += band.electronFlux;
    counts += band.counts;
    photonVariance += band.detectedFlux;
    // With factor 0.25, 900 detected photons, efficiency 1.5 and 1350 electrons, the band adds
    // 0.25 * 900 * 2.25 + 1350 = 1856.25.
    electronVariance +=
        psfNoiseReduction * band.detectedFlux * (band.efficiency * band.efficiency) + band.electronFlux;
  }
  const double darkElectrons = s.exposureTime * s.darkElectronPerSeconds * s.accumulation;
  const double gain = s.countsPerElectron;
  // Independent frames add variances, not deviations: 5 electrons over 4 frames give 100, a
  // deviation of 10.
  const double readoutVariance = s.readoutDeviation * s.readoutDeviation * s.accumulation;
  const double countsVariance = gain * gain * (electronVariance + darkElectrons + readoutVariance);

  const double frames = s.averageAccumulation ? s.accumulation : 1.0;
  // The roots must be taken while the fluxes are still frame sums. A sum of 400 over 4 averaged
  // frames gives 20 / 4 = 5, whereas the root of the mean 100 would give 10.
  rawFluxNoise = static_cast<float>(std::sqrt(static_cast<double>(rawFlux)) / frames);
  filteredFluxNoise = static_cast<float>(std::sqrt(static_cast<double>(filteredFlux)) / frames);
  detectedFluxNoise = static_cast<float>(std::sqrt(photonVariance) / frames);
  electronNoise = static_cast<float>(std::sqrt(electronVariance) / frames);
  countsNoise = static_cast<float>(std::sqrt(countsVariance) / frames);
  if (s.averageAccumulation) {
    const float n = static_cast<float>(s.accumulation);
    rawFlux /= n;
    filteredFlux /= n;
    detectedFlux /= n;
    electronFlux /= n;
    counts /= n;
  }
}

noise::SensorModel Noise::sensorModel() const {
  // The dark values cover all frames, so an averaged image needs the frame count as divisor, and a
  // summed one needs 1.
  const float divisor = averageAccumulation ? static_cast<float>(accumulation) : 1.0f;
  return noise::SensorModel{countsPerElectron, darkCurrent, readoutDeviation, darkOffset,
                            maxCount,          divisor,     static_cast<float>(accumulation)};
}
