/*
 * Propagates a complex wave by a Fresnel phase factor on its spectrum and writes its intensity as
 * a grey picture. Both operations work on host vectors obtained from the wave, and the projection
 * stores its result back into it. That result has lost its phase, so the wave must be set anew
 * before another propagation.
 */
#include "WaveScreen.h"

#include "common/core/Errors.h"
#include "common/image/AtomicFile.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QString>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Signed frequency index of FFT bin j of n: 0, 1, ..., then the negative ones.
int frequencyIndex(int j, int n) { return (j + n / 2) % n - n / 2; }

float intensityOf(const kiss_fft_cpx& s) { return s.r * s.r + s.i * s.i; }

}  // namespace

WaveScreen::WaveScreen(int w, int h, bool onGpu) : width(w), height(h), wave(w, h, onGpu, false) {}

void WaveScreen::project(double distanceA, double distanceB, double wavelength, double pixelSizeX,
                         double pixelSizeY) {
  // Distances of 2 and 2 give 1 / (0.5 + 0.5) = 1. A zero distance makes its reciprocal infinite
  // and z zero, which leaves the spectrum unchanged.
  const float z = static_cast<float>(1.0 / (1.0 / distanceB + 1.0 / distanceA));
  const float dfx = static_cast<float>(1.0 / (width * pixelSizeX));
  const float dfy = static_cast<float>(1.0 / (height * pixelSizeY));
  const float scale = static_cast<float>(wavelength) * -3.14159265f * z;
  std::vector<kiss_fft_cpx> spectrum = wave.getFFT();
  for (int i = 0; i < height; ++i) {
    const float fy = static_cast<float>(frequencyIndex(i, height)) * dfy;
    for (int j = 0; j < width; ++j) {
      const float fx = static_cast<float>(frequencyIndex(j, width)) * dfx;
      const float phi = scale * (fx * fx + fy * fy);
      kiss_fft_cpx& s = spectrum[static_cast<size_t>(j + i * width)];
      s = s * kiss_fft_cpx{std::cos(phi), std::sin(phi)};
    }
  }
  // The product must be back in the wave before getData, which then yields the propagated spatial
  // samples to be squared.
  wave.setFFT(spectrum);
  std::vector<kiss_fft_cpx> samples = wave.getData();
  for (kiss_fft_cpx& s : samples) s = kiss_fft_cpx{intensityOf(s), 0.0f};
  wave.setIm(samples);
}

void WaveScreen::saveIntensity(const std::string& path) {
  const std::vector<kiss_fft_cpx> samples = wave.getData();
  double peak = 0.0;
  for (const kiss_fft_cpx& s : samples) peak = std::max(peak, double(intensityOf(s)));
  QImage picture(width, height, QImage::Format_RGB888);
  for (int r = 0; r < height; ++r) {
    // Each row is fetched by scanLine because QImage pads its rows to a multiple of four bytes.
    uchar* row = picture.scanLine(r);
    for (int c = 0; c < width; ++c) {
      // The factor 255.99 puts the peak at 255 rather than 256, and half the peak at
      // floor(127.995) = 127. The test on peak avoids 0 / 0 for a dark wave.
      const double level = peak > 0.0 ? std::floor(intensityOf(samples[size_t(c + r * width)]) * 255.99 / peak) : 0.0;
      const uchar grey = static_cast<uchar>(std::clamp(level, 0.0, 255.0));
      std::fill(row + 3 * c, row + 3 * c + 3, grey);
    }
  }
  // The picture is encoded in memory first, so a failed encoding throws before the target file is
  // touched.
  QByteArray png;
  QBuffer buffer(&png);  // opened by the save
  if (!picture.save(&buffer, "PNG"))
    KVR_THROW(std::runtime_error, "WaveScreen::saveIntensity: cannot encode the picture " + kvr::excerpt(path));
  // A result file: a link at its name is replaced, not written through.
  kvr::writeBytesAtomically(path, "WaveScreen::saveIntensity", png.constData(), std::size_t(png.size()),
                            kvr::LinkAtTarget::replace);
}
