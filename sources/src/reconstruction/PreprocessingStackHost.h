#pragma once
// Host twins of the GPU preprocessing kernels: the same per-sample functions
// over the same pitched stack layout, with KISS FFT in place of cuFFT. They let
// tests check the device path's arithmetic and stand in for the device where
// there is none.

#include "GpuPreprocessingPlan.h"

#include <vector>

namespace recon::host {

void flatDarkCorrection(float* stack, const PaddedFrame& f, int nImages, const float* flat, const float* dark);
// rows = stack rows to pad (padded height x images).
void horizontalPaddingHoldValue(float* stack, const PaddedFrame& f, int rows);
void paddingHoldValue(float* stack, const PaddedFrame& f, int nImages);
void removeTopBottomMargins(float* stack, const PaddedFrame& f, int nImages);
// Over all padded columns of `height` rows per image.
void minusLog(float* stack, const PaddedFrame& f, int nImages, float minTransmission);
// Paganin filter of every padded frame.
void paganinFilter(float* stack, const PaddedFrame& f, int nImages, const BatchFilterSettings& s);
// Zeros in the margins of `rows` stack rows.
void horizontalPaddingZero(float* stack, const PaddedFrame& f, int rows);
// Ramp filter of `rows` padded rows, their margins zeroed first; the frame's
// padded width must be rampPaddedLength of its width.
void rampFilter(float* stack, const PaddedFrame& f, int rows, float apodizationStart);

// The whole batch as the device does it: `images` holds `count` raw W x H
// radiographs on entry and their processed versions on return.
class BatchProcessor {
public:
  BatchProcessor(const GpuPreprocessingPlan& plan, const BatchFilterSettings& settings, std::vector<float> flat,
                 std::vector<float> dark);
  void process(float* images, int count);

private:
  GpuPreprocessingPlan plan_;
  BatchFilterSettings settings_;
  std::vector<float> flat_, dark_;
  std::vector<float> stack_;
};

}  // namespace recon::host
