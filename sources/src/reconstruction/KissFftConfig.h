#pragma once
// KISS FFT configurations owned by unique pointers (the library allocates them
// with malloc). The float build of KISS FFT: VTK bundles a double one, which
// common/mesh keeps to itself by linking VTK privately.

#include "common/core/Errors.h"

#include <kiss_fft.h>
#include <kiss_fftnd.h>

#include <cstddef>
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

// The bytes allocate1D and allocate2D take for a configuration, as the library
// counts them (its twiddles and, for the 2-D one, a scratch of rows x cols
// complex samples): asked of the library, which allocates nothing when given
// no memory.
inline std::size_t configBytes1D(int n) {
  std::size_t bytes = 0;
  kiss_fft_alloc(n, 0, nullptr, &bytes);
  return bytes;
}

inline std::size_t configBytes2D(int rows, int cols) {
  const int dims[2] = {rows, cols};
  std::size_t bytes = 0;
  kiss_fftnd_alloc(dims, 2, 0, nullptr, &bytes);
  return bytes;
}

}  // namespace recon::kiss
