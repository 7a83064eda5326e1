#pragma once
// CPU filters of the radiograph preprocessing. Images are row-major float
// vectors of rows x cols samples.

#include <cstddef>
#include <vector>

// Paganin single-material phase retrieval, then minus logarithm: the image holds
// transmissions on entry and attenuation line integrals on return. Distance,
// wavelength and pixel sizes in metres.
void paganinFilterCPU(std::vector<float>& image, int rows, int cols, float deltaOverBeta, float distance,
                      float waveLength, float pixelSizeX, float pixelSizeY);

// Ramp filter along every row, in place: rows zero-padded to at least twice
// their width, the discrete Ram-Lak kernel with its zero-frequency term, the
// apodization's raised-cosine roll-off on top (RampFilter.h).
void rampFilterCPU(std::vector<float>& image, int rows, int cols, float apodizationStart);

namespace recon {

// The linear part of paganinFilterCPU: multiplies the image's spectrum by
// 1 / (1 + pi z (delta/beta) lambda |f|^2) without shifting the image.
void paganinLowPass(std::vector<float>& image, int rows, int cols, float deltaOverBeta, float distance,
                    float waveLength, float pixelSizeX, float pixelSizeY);

// What paganinLowPass (and paganinFilterCPU) holds at once besides the image
// of rows x cols: its complex buffers and a transform's configuration, whose
// scratch is as large as one of them.
std::size_t paganinWorkBytes(int rows, int cols);

}  // namespace recon
