#pragma once
// Entry points of the CUDA paths of the reconstruction. Plain C++: the engine
// calls them only when gpuPathAvailable() says a device is there.

#include <vector>

class Reconstruction;

namespace recon {

// True in a build with CUDA when at least one device answers.
bool gpuPathAvailable();

// Flat/dark correction, optional Paganin filter, minus logarithm and optional
// ramp filter of every projection on device engine.gpuId.
void preprocessOnGpu(Reconstruction& engine, const std::vector<float>& meanFlat, const std::vector<float>& meanDark);

// Voxel-driven back-projection on device engine.gpuId.
void backprojectOnGpu(Reconstruction& engine);

}  // namespace recon
