#pragma once
// GPU step of ProjectionScreen::convertToWave behind a plain C++ interface.
// The stub of a build without CUDA fails with the device message.

struct float2;

namespace kvr {

// Uploads count path lengths from the host, runs convertToWave_kernel on the
// current device's default stream over deviceWave and frees the upload.
void convertToWaveOnGpu(const float* hostPathLengths, float2* deviceWave, int count, float attenuation,
                        float phase);

}  // namespace kvr
