// A build without CUDA: the engine never reaches these (gpuPathAvailable() is
// false), they exist so that the engine links.

#include "ReconstructionGpu.h"

#include "common/core/Device.h"

namespace recon {

bool gpuPathAvailable() { return false; }

void preprocessOnGpu(Reconstruction&, const std::vector<float>&, const std::vector<float>&) {
  kvr::throwNoCuda("recon::preprocessOnGpu", __FILE__, __LINE__);
}

void backprojectOnGpu(Reconstruction&) {
  kvr::throwNoCuda("recon::backprojectOnGpu", __FILE__, __LINE__);
}

}  // namespace recon
