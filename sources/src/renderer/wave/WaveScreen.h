#pragma once
// A detector-sized complex wave with a Fresnel projection and a picture of
// its intensity; a stand-alone tool for trying wave propagation, not used by
// the renderer's runs.

#include "common/image/ImageFFT.h"

#include <cstdint>
#include <string>

class WaveScreen {
public:
  int32_t width;
  int32_t height;
  kvr::Image wave;

  // A zero wave on the host or on the current GPU.
  WaveScreen(int width, int height, bool onGpu);

  // Propagates the wave over the reduced distance 1 / (1/distanceA +
  // 1/distanceB) by the Fresnel propagator exp(-i pi lambda z (fx^2 + fy^2)),
  // then replaces every sample by its intensity (|psi|^2, 0). The same
  // computation for a wave on the GPU, through host copies.
  void project(double distanceA, double distanceB, double wavelength, double pixelSizeX, double pixelSizeY);

  // 8-bit grey PNG of |psi|^2 scaled so that its maximum is white; all black
  // for a wave without intensity. Throws std::runtime_error when the file
  // cannot be written.
  void saveIntensity(const std::string& path);
};
