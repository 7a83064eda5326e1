// The Fresnel propagation's device steps in a build without CUDA: no GPU image
// can exist in such a build, so these only keep the link whole.

#include "common/core/Device.h"
#include "Propagation.h"

void propagateOnGpu(kiss_fft_cpx*, const FresnelGrid&) { kvr::throwNoCuda("propagateWave", __FILE__, __LINE__); }
void removeCoherenceOnGpu(kiss_fft_cpx*, int) { kvr::throwNoCuda("propagateWave", __FILE__, __LINE__); }
