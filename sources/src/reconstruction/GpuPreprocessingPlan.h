#pragma once
// Sizes of the GPU radiograph preprocessing: how far each radiograph is padded
// before its transforms and how many padded radiographs the device handles at once.

#include "BackprojectionPlan.h"
#include "PreprocessingStackMath.h"

#include <cstdint>

namespace recon {

// Padded samples of one batch on the device (512 MiB of floats).
constexpr int64_t kPreprocessingBudget = int64_t(1) << 27;

// Length of a padded axis of n samples (margins included): the next power of two
// up to 1024 (cheap transforms), a multiple of 512 above (less waste than the
// next power of two on large detectors).
int64_t paddedLength(int64_t n);

// Transform length of a ramp-filtered row of `width` samples, on both paths: at
// least twice the width, so that the filter's circular convolution never folds
// one end of a row onto the other, and at least 32 columns of margin per side.
int64_t rampPaddedLength(int64_t width);

struct GpuPreprocessingPlan {
  bool ramp = false;
  bool paganin = false;
  int64_t width = 0, height = 0;      // W, H of the radiographs
  int64_t padWidth = 0, padHeight = 0;
  int64_t left = 0, right = 0, top = 0, bottom = 0;
  BatchSplit batches;
  float paganinSize = 0.0f;  // pixels; reported only

  bool padsHorizontally() const { return padWidth != width; }
  bool padsVertically() const { return padHeight != height; }
  // Bins of one row's half spectrum.
  int64_t bins() const { return padWidth / 2 + 1; }
  PaddedFrame frame(int64_t pitch) const {
    return PaddedFrame{int(width), int(height), int(left), int(right), int(top), int(bottom), int(pitch)};
  }
};

struct PreprocessingSettings {
  int64_t width = 0, height = 0, nProjections = 0;
  bool doRampFilter = false;
  float deltaOverBeta = 0.0f;
  float sampleCameraDist = 0.0f, waveLength = 0.0f;
  float pixelSizeX = 0.0f, pixelSizeY = 0.0f;
};

// The filter values of the batch processing, shared by the device and its host twin.
struct BatchFilterSettings {
  float minTransmission = 0.001f;
  float apodizationStart = 0.2f;  // clamped as on the CPU path
  float paganinCoef = 0.0f;       // pi z (delta/beta) lambda
  float pixelSizeX = 0.0f, pixelSizeY = 0.0f;
};

// Both filters need a horizontal margin of at least 32 columns per side (the
// transforms are circular), the ramp rows of twice the width; Paganin also 16
// rows above and below.
// `budget`: padded samples per batch.
GpuPreprocessingPlan planGpuPreprocessing(const PreprocessingSettings& settings,
                                          int64_t budget = kPreprocessingBudget);

// Width of the blur of the Paganin filter, in pixels, down to 5 % of its peak.
float paganinSize(const PreprocessingSettings& settings);

}  // namespace recon
