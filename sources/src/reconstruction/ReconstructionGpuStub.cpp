// A build without CUDA: the engine never reaches these (gpuPathAvailable() is
// false), they exist so that the engine links.

#include "ReconstructionGpu.h"

#include "common/core/Errors.h"

namespace recon {

bool gpuPathAvailable() { return false; }

void preprocessOnGpu(Reconstruction&, const std::vector<float>&, const std::vector<float>&) {
  KVR_THROW(std::logic_error, "recon::preprocessOnGpu: this build has no CUDA");
}

void backprojectOnGpu(Reconstruction&) {
  KVR_THROW(std::logic_error, "recon::backprojectOnGpu: this build has no CUDA");
}

}  // namespace recon
