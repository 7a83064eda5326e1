// Two-dimensional MTF filter at a detector grid, in FFT sample order.

#include "MTF.h"

#include "common/core/Errors.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// Index k of an FFT of n samples -> signed frequency index (5: 0 1 2 -2 -1).
double fftIndex(std::size_t k, std::size_t n) {
  const std::size_t half = n / 2;
  return static_cast<double>((k + half) % n) - static_cast<double>(half);
}

// Curve value at frequency f by linear interpolation. False beyond the curve
// and when the step gives no position (a zero step makes t NaN or infinite).
bool curveAt(const std::vector<float>& data, double Fs, double f, float& value) {
  const double t = f / Fs;
  if (!(t >= 0.0) || !(t < static_cast<double>(data.size()))) return false;
  const std::size_t h = static_cast<std::size_t>(std::floor(t));
  if (h + 1 == data.size()) {
    value = data[h];
  } else {
    const float slope = data[h + 1] - data[h];
    value = static_cast<float>(static_cast<double>(slope) * (t - static_cast<double>(h)) + data[h]);
  }
  return true;
}

}  // namespace

std::vector<float> MTF::getFilter(std::size_t nx, std::size_t ny, double pixelSizeX, double pixelSizeY) const {
  constexpr std::size_t automatic = std::numeric_limits<std::size_t>::max();
  // The automatic size search never ends for the model curves; no caller needs it.
  if (nx == automatic || ny == automatic) {
    KVR_THROW(std::invalid_argument, "MTF.getFilter: an automatic filter size is not supported, give both sizes.");
  }
  if (data.empty()) return {};
  std::vector<float> filter(nx * ny, 0.0f);
  const double dx = 1.0 / (static_cast<double>(nx) * pixelSizeX);
  const double dy = 1.0 / (static_cast<double>(ny) * pixelSizeY);
  float normaliser = 1.0f;
  for (std::size_t i = 0; i < nx; ++i) {
    const double fx = dx * fftIndex(i, nx);
    for (std::size_t j = 0; j < ny; ++j) {
      const double fy = dy * fftIndex(j, ny);
      float value = 0.0f;
      if (!curveAt(data, Fs, std::sqrt(fx * fx + fy * fy), value)) continue;
      float& entry = filter[i + nx * j];
      entry = value / normaliser;
      if (i == 0 && j == 0) {
        normaliser = entry;
        entry = 1.0f;
      }
    }
  }
  return filter;
}
