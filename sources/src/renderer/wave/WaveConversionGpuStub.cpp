// The GPU step of the wave conversion in a build without CUDA. No GPU image
// can exist in such a build, so this only keeps the link whole.

#include "common/core/Device.h"
#include "WaveConversionGpu.h"

namespace kvr {

void convertToWaveOnGpu(const float*, float2*, int, float, float) {
  throwNoCuda("ProjectionScreen::convertToWave", __FILE__, __LINE__);
}

}  // namespace kvr
