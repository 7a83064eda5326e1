#pragma once
// The ramp filter of the radiograph preprocessing, the same on the CPU path, the
// device path and the device's host twin. Rows are zero-padded to
// rampPaddedLength and filtered with the discrete Ram-Lak kernel, in units of
// the detector pixel, with the apodization's cosine roll-off on top. Its gains
// are the spectrum of the kernel cut to one transform period, so the
// zero-frequency term (a small positive gain, not the 0 of a sampled ramp) is
// kept: without it every filtered row loses its constant part, which for an
// object filling much of the detector shifts the whole volume down.
//
// A filtered row is the line integrals convolved with that kernel; the
// back-projected sum of such rows times attenuationScale (AttenuationScale.h)
// is the attenuation coefficient in 1/m.

#include <cstddef>
#include <vector>

namespace recon {

// The kernel's taps: 1/4 at 0, -1/(pi^2 n^2) at odd n, 0 at even n. Its spectrum
// is |f|, f in cycles per pixel, up to the Nyquist frequency.
double ramLakTap(int n);

// Gain of bin j (0 <= j <= paddedWidth / 2; bin paddedWidth - j has the same) of
// the filter for rows of `width` samples padded to `paddedWidth`, with the
// transform pair's normalisation 1 / paddedWidth folded in.
float rampFilterGain(int j, int paddedWidth, int width, float apodizationStart);

// The gains of bins 0 ... paddedWidth / 2, for the device's half spectra and the
// CPU's full ones alike.
std::vector<float> rampFilterGains(int paddedWidth, int width, float apodizationStart);

// The filter of the CPU path and of the host twin, over KISS FFT.
class RowRampFilter {
public:
  // Rows of `width` samples, padded to rampPaddedLength(width).
  RowRampFilter(int width, float apodizationStart);

  int width() const { return width_; }
  int paddedWidth() const { return paddedWidth_; }

  // Filters `rows` rows, `stride` floats apart, in place. Each row's first
  // `samples` values (width, or paddedWidth for rows that already carry their
  // zero margins) enter the transform, the rest of it being zeros, and are
  // replaced by the filtered values.
  void filter(float* data, int rows, size_t stride, int samples) const;

  // What a call of filter holds at once besides the rows it filters: its
  // transforms' configurations and two padded rows of complex samples.
  size_t workBytes() const;

private:
  int width_, paddedWidth_;
  std::vector<float> gains_;
};

}  // namespace recon
