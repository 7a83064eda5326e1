/*
 * Filters one projection in place on the CPU, stored row by row in a flat vector. Phase retrieval
 * goes through a 2D Fourier transform: the spectrum is multiplied by a real gain, transformed back
 * and rescaled, and the logarithm is taken afterwards. Ramp filtering is handed to a row filter.
 * Both paths first check that the vector's length matches the given rows and columns.
 */
#include "ReconstructionFilters.h"

#include "common/core/Errors.h"
#include "ReconstructionMath.h"

#include "KissFftConfig.h"
#include "RampFilter.h"

#include <string>

namespace {

using recon::kiss::allocate2D;

void checkImageShape(const char* operation, const std::vector<float>& image, int rows, int cols) {
  // The signs are tested before the product, since -2 rows and -3 columns would otherwise multiply
  // to 6 and match an image of 6 samples.
  if (rows <= 0 || cols <= 0 || image.size() != size_t(rows) * size_t(cols)) {
    KVR_THROW(std::invalid_argument, std::string(operation) + ": image of " + std::to_string(image.size()) +
                                         " samples does not have " + std::to_string(rows) + " rows of " +
                                         std::to_string(cols) + " columns");
  }
}

std::vector<kiss_fft_cpx> toComplex(const float* values, size_t n) {
  std::vector<kiss_fft_cpx> out(n);
  for (size_t k = 0; k < n; ++k) out[k] = {values[k], 0.0f};
  return out;
}

}  // namespace

namespace recon {

void paganinLowPass(std::vector<float>& image, int rows, int cols, float deltaOverBeta, float distance,
                    float waveLength, float pixelSizeX, float pixelSizeY) {
  checkImageShape("paganinFilterCPU", image, rows, cols);
  std::vector<kiss_fft_cpx> spectrum = toComplex(image.data(), image.size());
  std::vector<kiss_fft_cpx> work(spectrum.size());
  kiss_fftnd(allocate2D("paganinFilterCPU", rows, cols, false).get(), spectrum.data(), work.data());
  const float coef = paganinCoefficient(distance, deltaOverBeta, waveLength);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      // The gain is real, so scaling both parts alike changes a frequency's amplitude but not its
      // phase.
      const float g = paganinGain(r, rows, c, cols, coef, pixelSizeX, pixelSizeY);
      kiss_fft_cpx& bin = work[size_t(r) * cols + c];
      bin.r *= g;
      bin.i *= g;
    }
  }
  kiss_fftnd(allocate2D("paganinFilterCPU", rows, cols, true).get(), work.data(), spectrum.data());
  // KissFFT does not normalise, so a forward and inverse pair multiplies each sample by the sample
  // count: a 4 x 8 image comes back 32 times too large.
  const float scale = float(rows) * float(cols);
  for (size_t k = 0; k < image.size(); ++k) image[k] = spectrum[k].r / scale;
}

std::size_t paganinWorkBytes(int rows, int cols) {
  // The spectrum and its work buffer live through both transforms; each
  // transform's configuration only through its own call.
  return 2 * std::size_t(rows) * std::size_t(cols) * sizeof(kiss_fft_cpx) + kiss::configBytes2D(rows, cols);
}

}  // namespace recon

void paganinFilterCPU(std::vector<float>& image, int rows, int cols, float deltaOverBeta, float distance,
                      float waveLength, float pixelSizeX, float pixelSizeY) {
  recon::paganinLowPass(image, rows, cols, deltaOverBeta, distance, waveLength, pixelSizeX, pixelSizeY);
  // The low pass works on transmission values, so the logarithm must come after it; the floor
  // passed here bounds values that are too small for a logarithm.
  for (float& v : image) v = recon::minusLogTransmission(v, recon::kMinimumTransmission);
}

void rampFilterCPU(std::vector<float>& image, int rows, int cols, float apodizationStart) {
  checkImageShape("rampFilterCPU", image, rows, cols);
  // Rows lie back to back, so the stride from one row to the next equals the column count.
  recon::RowRampFilter(cols, apodizationStart).filter(image.data(), rows, size_t(cols), cols);
}
