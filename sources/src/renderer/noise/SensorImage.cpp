// The two image operations of the noise model. Preconditions and the
// noise-free scaling are settled once here; the GPU path replaces only the
// per-pixel loop by a kernel over the same per-pixel functions.

#include "common/core/Errors.h"
#include "common/image/ImageFFT.h"
#include "Noise.h"
#include "NoiseGpu.h"

#include <string>

// Turns one band's intensity image into electrons, and an image of electrons into camera counts,
// both in place. Each operation first has the image checked: it must lie where useGpu says the
// model works, and a noisy GPU run needs a random state for every sample. With disableNoise the
// result is plain image arithmetic that draws no random number. Otherwise the GPU kernel draws
// from gpuStates, or the host loop from the member random.
void Noise::checkImage(const kvr::Image& image, const char* function) const {
  if (image.onGpu != useGpu)
    KVR_THROW(std::invalid_argument, std::string(function) + ": the image is on the " +
                                         (image.onGpu ? "GPU" : "host") + " but the noise model works on the " +
                                         (useGpu ? "GPU" : "host"));
  if (useGpu && !disableNoise && image.sampleCount() > gpuStateCount)
    KVR_THROW(std::invalid_argument, std::string(function) + ": the image of " + std::to_string(image.width) +
                                         " x " + std::to_string(image.height) + " pixels exceeds the " +
                                         std::to_string(gpuStateCount) + " random states of the detector");
}

void Noise::convertToNoisyIntensity(int componentIndex, kvr::Image& image) {
  const char* function = "Noise.convertToNoisyIntensity";
  checkImage(image, function);
  if (componentIndex < 0 || componentIndex >= componentCount)
    KVR_THROW(std::invalid_argument, std::string(function) + ": energy band " + std::to_string(componentIndex) +
                                         " does not exist (" + std::to_string(componentCount) + " bands)");
  const float flux = componentFlux[componentIndex];
  const float efficiency = componentEfficiency[componentIndex];
  if (disableNoise) {
    // The factor has no imaginary part, so this is a pure scale: at flux 900 and efficiency 1.5 an
    // intensity of 0.25 becomes 337.5.
    image *= kiss_fft_cpx{flux * efficiency, 0.0f};
    return;
  }
  kiss_fft_cpx* data = image.getDataPtr();
  if (useGpu) {
    noise::gpu::noisyIntensity(data, gpuStates, image.width, image.height, flux, efficiency);
    return;
  }
  const int n = image.sampleCount();
  // Only the real part is replaced. The generator moves on from pixel to pixel, so equal
  // intensities still give different electrons.
  for (int i = 0; i < n; ++i) data[i].r = noise::noisyElectrons(data[i].r, flux, efficiency, random);
}

void Noise::computeSensorImage(kvr::Image& image) {
  checkImage(image, "Noise.computeSensorImage");
  if (disableNoise) {
    // Scale and offset only: no dark current and no saturation.
    image *= kiss_fft_cpx{countsPerElectron, 0.0f};
    // Added after the gain and before the division, so averaging divides the offset too: with
    // darkOffset 400 and 4 averaged frames, zero electrons give 100.
    image += kiss_fft_cpx{darkOffset, 0.0f};
    if (averageAccumulation) image *= kiss_fft_cpx{1.0f / static_cast<float>(accumulation), 0.0f};
    return;
  }
  const noise::SensorModel model = sensorModel();
  kiss_fft_cpx* data = image.getDataPtr();
  if (useGpu) {
    noise::gpu::sensorImage(data, gpuStates, image.width, image.height, model);
    return;
  }
  const int n = image.sampleCount();
  for (int i = 0; i < n; ++i) data[i].r = noise::sensorPixel(data[i].r, model, random, true);
}
