#include "RampFilter.h"

#include "GpuPreprocessingPlan.h"
#include "KissFftConfig.h"
#include "ReconstructionMath.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace recon {

namespace {

const char* const kOperation = "rampFilterCPU";
const double kPi = 3.141592653589793;

// Spectrum at bin j of the kernel cut to one period of n samples (taps
// -n/2 < k <= n/2), in double precision: near the zero frequency the gain is
// a small difference of large tap sums.
double ramLakResponse(int j, int n) {
  double sum = ramLakTap(0);
  for (int k = 1; 2 * k < n; ++k) {
    const double tap = ramLakTap(k);
    if (tap != 0.0) sum += 2.0 * tap * std::cos(2.0 * kPi * double((int64_t(j) * k) % n) / double(n));
  }
  if (n % 2 == 0) sum += ramLakTap(n / 2) * ((j % 2 == 0) ? 1.0 : -1.0);
  return sum;
}

}  // namespace

double ramLakTap(int n) {
  if (n == 0) return 0.25;
  if (n % 2 == 0) return 0.0;
  return -1.0 / (kPi * kPi * double(n) * double(n));
}

// The roll-off is placed in the unpadded row's frequency unit (bin j of the
// padded transform is frequency j * width / paddedWidth of the row), so the
// filter does not depend on the padding.
float rampFilterGain(int j, int paddedWidth, int width, float apodizationStart) {
  const float a = clampApodizationStart(apodizationStart);
  const float e = float(double(j) * double(width) / double(paddedWidth));
  const float window = rampWindow(e, rampCutoffBin(width, a), rampRollOff(width, a));
  return float(ramLakResponse(j, paddedWidth) * double(window) / double(paddedWidth));
}

std::vector<float> rampFilterGains(int paddedWidth, int width, float apodizationStart) {
  std::vector<float> gains(size_t(paddedWidth / 2 + 1));
  for (int j = 0; j <= paddedWidth / 2; ++j) gains[size_t(j)] = rampFilterGain(j, paddedWidth, width, apodizationStart);
  return gains;
}

RowRampFilter::RowRampFilter(int width, float apodizationStart)
    : width_(width), paddedWidth_(int(rampPaddedLength(width))),
      gains_(rampFilterGains(paddedWidth_, width, apodizationStart)) {}

size_t RowRampFilter::workBytes() const {
  return 2 * kiss::configBytes1D(paddedWidth_) + 2 * size_t(paddedWidth_) * sizeof(kiss_fft_cpx);
}

// The gains are real and even, so a transform carries two rows at once, one as
// the real and one as the imaginary part, and they come back apart.
void RowRampFilter::filter(float* data, int rows, size_t stride, int samples) const {
  const int n = paddedWidth_;
  const kiss::FftConfig forward = kiss::allocate1D(kOperation, n, false);
  const kiss::FftConfig inverse = kiss::allocate1D(kOperation, n, true);
  std::vector<kiss_fft_cpx> values(static_cast<size_t>(n)), spectrum(static_cast<size_t>(n));
  for (int r = 0; r < rows; r += 2) {
    float* first = data + size_t(r) * stride;
    float* second = r + 1 < rows ? first + stride : nullptr;
    std::fill(values.begin(), values.end(), kiss_fft_cpx{0.0f, 0.0f});
    for (int x = 0; x < samples; ++x) values[size_t(x)] = {first[x], second ? second[x] : 0.0f};
    kiss_fft(forward.get(), values.data(), spectrum.data());
    for (int j = 0; j < n; ++j) {
      const float g = gains_[size_t(std::min(j, n - j))];
      spectrum[size_t(j)].r *= g;
      spectrum[size_t(j)].i *= g;
    }
    kiss_fft(inverse.get(), spectrum.data(), values.data());
    for (int x = 0; x < samples; ++x) {
      first[x] = values[size_t(x)].r;
      if (second) second[x] = values[size_t(x)].i;
    }
  }
}

}  // namespace recon
