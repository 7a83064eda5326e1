/*
 * Works out each radiograph's padded size, margins and batch split from the settings and a sample
 * budget. The ramp filter decides the padded width when it is on, Paganin otherwise; Paganin alone
 * decides the height. The product of the two then sets how many frames share a batch.
 */
#include "GpuPreprocessingPlan.h"

#include <algorithm>
#include <cmath>

namespace recon {

int64_t paddedLength(int64_t n) {
  if (n <= 1024) {
    int64_t p = 1;
    while (p < n) p *= 2;
    return p;
  }
  return (n + 511) / 512 * 512;
}

int64_t rampPaddedLength(int64_t width) { return paddedLength(std::max(2 * width, width + 64)); }

float paganinSize(const PreprocessingSettings& s) {
  const float pi = 3.1415927f;
  return -std::log(0.05f) * std::sqrt(s.sampleCameraDist * pi * s.deltaOverBeta * s.waveLength) /
         std::max(s.pixelSizeX, s.pixelSizeY);
}

GpuPreprocessingPlan planGpuPreprocessing(const PreprocessingSettings& s, int64_t budget) {
  GpuPreprocessingPlan plan;
  plan.ramp = s.doRampFilter;
  plan.paganin = s.deltaOverBeta > 0.0f;
  plan.width = s.width;
  plan.height = s.height;
  if (plan.ramp) {
    plan.padWidth = rampPaddedLength(s.width);
  } else {
    plan.padWidth = plan.paganin ? paddedLength(s.width + 64) : s.width;
  }
  plan.padHeight = plan.paganin ? paddedLength(s.height + 32) : s.height;
  plan.left = (plan.padWidth - s.width) / 2;
  // The right side takes the odd column: 961 in 2048 leaves 1087, split 543 and 544.
  plan.right = plan.padWidth - s.width - plan.left;
  plan.top = (plan.padHeight - s.height) / 2;
  plan.bottom = plan.padHeight - s.height - plan.top;
  // With the default budget, 2^27 / (2048 * 2048) allows 32 frames, so 100 projections become 4
  // batches of 25.
  plan.batches = balancedSplit(s.nProjections, budget / (plan.padWidth * plan.padHeight));
  plan.paganinSize = plan.paganin ? paganinSize(s) : 0.0f;
  return plan;
}

}  // namespace recon
