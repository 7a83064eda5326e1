/*
 * Multiplies each sample of a wave in place by the absorption and phase shift of the path length
 * held for the same pixel, on the host or on the GPU.
 */
#include "common/image/ImageFFT.h"
#include "renderer/casting/ProjectionScreen.h"
#include "WaveConversion.h"
#include "WaveConversionGpu.h"

#include "common/core/Errors.h"

#include <string>

void ProjectionScreen::convertToWave(kvr::Image& wave, float attenuation, float phase) const {
  // Samples and path lengths are paired by one linear index, so both sides must agree: 17 x 19
  // against 19 x 17 has equal counts but would pair the wrong pixels.
  if (wave.width != width || wave.height != height)
    KVR_THROW(std::invalid_argument, "ProjectionScreen::convertToWave: wave of " + std::to_string(wave.width) +
                                         " x " + std::to_string(wave.height) + " samples for a screen of " +
                                         std::to_string(width) + " x " + std::to_string(height) + " pixels");
  kiss_fft_cpx* samples = wave.getDataPtr();
  const int count = static_cast<int>(pixelCount());
  if (wave.onGpu) {
    kvr::convertToWaveOnGpu(pathLengths.data(), reinterpret_cast<float2*>(samples), count, attenuation, phase);
    return;
  }
  for (int i = 0; i < count; ++i)
    samples[i] = kvr::transmitSample(samples[i], pathLengths[static_cast<size_t>(i)], attenuation, phase);
}
