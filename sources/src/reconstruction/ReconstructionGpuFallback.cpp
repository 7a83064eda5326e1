// Stand-ins for the GPU paths until a build carries them: the run goes on on the
// CPU and the log says so.

#include "Reconstruction.h"

#include "Log.h"

void Reconstruction::radioPreprocessingGPU(const std::vector<float>& meanFlat, const std::vector<float>& meanDark) {
  KVR_LOG(warning) << "GPU radiograph preprocessing is not available in this build; using the CPU";
  radioPreprocessingCPU(meanFlat, meanDark);
}

void Reconstruction::backprojectionGPU() {
  KVR_LOG(warning) << "GPU back-projection is not available in this build; using the CPU";
  backprojectionCPU();
}
