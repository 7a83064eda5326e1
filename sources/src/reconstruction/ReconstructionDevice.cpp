// Choice between the GPU and the CPU path: the GPU is used when the build has
// CUDA and a device answers; otherwise the run goes on on the CPU and says so.

#include "Reconstruction.h"

#include "common/core/Device.h"
#include "common/core/Log.h"
#include "ReconstructionGpu.h"

namespace {

bool gpuUsable(const char* step) {
  if (recon::gpuPathAvailable()) return true;
  KVR_LOG(warning) << "Reconstruction: " << step << " asked for the GPU, but "
                   << (kvr::cudaCompiledIn() ? "no CUDA device is available" : "this build has no CUDA")
                   << "; running it on the CPU";
  return false;
}

}  // namespace

void Reconstruction::radioPreprocessingGPU(const std::vector<float>& meanFlat, const std::vector<float>& meanDark) {
  if (!gpuUsable("the radiograph preprocessing")) {
    radioPreprocessingCPU(meanFlat, meanDark);
    return;
  }
  checkPreprocessingInputs(meanFlat, meanDark);
  recon::preprocessOnGpu(*this, meanFlat, meanDark);
}

void Reconstruction::backprojectionGPU() {
  if (!gpuUsable("the back-projection")) {
    backprojectionCPU();
    return;
  }
  recon::backprojectOnGpu(*this);
}
