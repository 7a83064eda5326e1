#pragma once
// KISS FFT configurations owned by unique pointers (the library allocates them
// with malloc). The float build of KISS FFT: VTK bundles a double one, which
// common/mesh keeps to itself by linking VTK privately.

#include "common/core/Errors.h"

#include <kiss_fft.h>
#include <kiss_fftnd.h>

#include <cstdlib>
#include <memory>
#include <string>

static_assert(sizeof(kiss_fft_scalar) == 4, "the reconstruction needs the float build of KISS FFT");

namespace recon::kiss {

struct FreeConfig {
  void operator()(void* cfg) const { std::free(cfg); }
};
using FftConfig = std::unique_ptr<kiss_fft_state, FreeConfig>;
using FftNdConfig = std::unique_ptr<kiss_fftnd_state, FreeConfig>;

inline FftConfig allocate1D(const char* operation, int n, bool inverse) {
  FftConfig cfg(kiss_fft_alloc(n, inverse ? 1 : 0, nullptr, nullptr));
  if (!cfg) KVR_THROW(std::runtime_error, std::string(operation) + ": KISS FFT allocation failed");
  return cfg;
}

inline FftNdConfig allocate2D(const char* operation, int rows, int cols, bool inverse) {
  const int dims[2] = {rows, cols};
  FftNdConfig cfg(kiss_fftnd_alloc(dims, 2, inverse ? 1 : 0, nullptr, nullptr));
  if (!cfg) KVR_THROW(std::runtime_error, std::string(operation) + ": KISS FFT allocation failed");
  return cfg;
}

}  // namespace recon::kiss
