#pragma once
// The separable filter of HostFft.h on eight lines at a time, on processors
// with AVX2 (chosen at run time). Every lane computes what the four-lane path
// computes for its line, operation for operation without fused multiply-adds,
// so both give the same bits.

#include <kiss_fft.h>

namespace kvr::detail {

// Whether this processor runs the eight-lane path.
bool wideLanesAvailable();

// filterSeparably with four lines, and with eight (wideLanesAvailable only),
// on `threads` threads.
void filterSeparablyFourLanes(kiss_fft_cpx* samples, int width, int height, const kiss_fft_cpx* rowFactors,
                              const kiss_fft_cpx* columnFactors, bool intensity, int threads);
void filterSeparablyWide(kiss_fft_cpx* samples, int width, int height, const kiss_fft_cpx* rowFactors,
                         const kiss_fft_cpx* columnFactors, bool intensity, int threads);

}  // namespace kvr::detail
