// CPU radiograph preprocessing: every projection becomes a line-integral image
// (flat/dark correction, optional Paganin filter, minus logarithm, optional ramp
// filter) written at its place in the processed-projections file.

#include "Reconstruction.h"

#include "common/core/Errors.h"
#include "common/core/Log.h"
#include "common/image/AtomicFile.h"
#include "ParallelFailure.h"
#include "RampFilter.h"
#include "RawFloatFile.h"
#include "ReconstructionFilters.h"
#include "ReconstructionMath.h"

#include <omp.h>

#include <algorithm>
#include <chrono>
#include <optional>

namespace {

const char* const kOperation = "Reconstruction.radioPreprocessingCPU";

// Without phase retrieval the log is taken at once; pixels with no defined
// transmission become 0.
void correctAndTakeLog(std::vector<float>& p, const std::vector<float>& flat, const std::vector<float>& dark) {
  for (size_t k = 0; k < p.size(); ++k) {
    p[k] = recon::minusLogTransmission(recon::flatDarkTransmission(p[k], flat[k], dark[k]),
                                       recon::kMinimumTransmission);
  }
}

// Before the Paganin transform a pixel without defined transmission is taken as
// open beam: a single NaN would otherwise spread over the whole image.
void correctForPaganin(std::vector<float>& p, const std::vector<float>& flat, const std::vector<float>& dark) {
  for (size_t k = 0; k < p.size(); ++k) {
    p[k] = recon::finiteOrOpenBeam(recon::flatDarkTransmission(p[k], flat[k], dark[k]));
  }
}

}  // namespace

void Reconstruction::checkPreprocessingInputs(const std::vector<float>& meanFlat,
                                              const std::vector<float>& meanDark) const {
  const size_t pixels = size_t(width) * size_t(height);
  if (meanFlat.size() != pixels || meanDark.size() != pixels) {
    KVR_THROW(std::invalid_argument, "Reconstruction.preprocessing: mean flat (" + std::to_string(meanFlat.size()) +
                                         ") and mean dark (" + std::to_string(meanDark.size()) +
                                         ") must have the projections' " + std::to_string(pixels) + " pixels");
  }
  if (deltaOverBeta > 0.0f && !(pixelSizeX > 0.0f && pixelSizeY > 0.0f)) {
    KVR_THROW(std::invalid_argument,
              "Reconstruction.preprocessing: phase retrieval needs the pixel size, and the "
              "first projection " +
                  kvr::excerpt(projectionFiles.getPath(0).string()) + " carries none");
  }
}

void Reconstruction::readProjection(int64_t index, float* out) const {
  const MemoryImagePtr image = projectionFiles.readImage(size_t(index));
  if (!image || image->sizeX != uint64_t(width) || image->sizeY != uint64_t(height)) {
    KVR_THROW(std::invalid_argument, "Reconstruction.preprocessing: projection " +
                                         kvr::excerpt(projectionFiles.getPath(size_t(index)).string()) +
                                         " is missing or does not have " + std::to_string(width) + " x " +
                                         std::to_string(height) + " pixels");
  }
  const float* pixels = float32Pixels(*image, projectionFiles.getPath(size_t(index)).string());
  std::copy(pixels, pixels + size_t(width) * size_t(height), out);
}

const float* Reconstruction::float32Pixels(const MemoryImage& image, const std::string& path) {
  if (image.type != ImageDataType::Float32) {
    KVR_THROW(std::invalid_argument, "Reconstruction.preprocessing: " + kvr::excerpt(path) +
                                         " is not a float32 image (type " + std::to_string(int(image.type)) + ")");
  }
  return image.rowPtr<float>(0);
}

int Reconstruction::preprocessingThreadCount() const {
  return int(std::clamp<int64_t>(nProjections, 1, threadCount()));
}

double Reconstruction::preprocessingBytesPerThread() const {
  const double image = double(width) * double(height) * sizeof(float);
  // A projection as processed, and beside it first the image as read, then
  // each filter's work in turn.
  double beside = image;
  if (deltaOverBeta > 0.0f) beside = std::max(beside, double(recon::paganinWorkBytes(int(height), int(width))));
  if (doRampFilter) beside = std::max(beside, double(recon::RowRampFilter(int(width), apodizationStart).workBytes()));
  return image + beside;
}

void Reconstruction::radioPreprocessingCPU(const std::vector<float>& meanFlat, const std::vector<float>& meanDark) {
  const size_t pixels = size_t(width) * size_t(height);
  checkPreprocessingInputs(meanFlat, meanDark);
  const int n = preprocessingThreadCount();
  omp_set_num_threads(n);
  // Written under a temporary name and renamed when complete: the finished file
  // is what tells a later run that preprocessing is done.
  kvr::AtomicFile processed(processedProjectionsPath, kvr::LinkAtTarget::replace);
  const int partial = processed.descriptor(kOperation);
  recon::giveSize(kOperation, partial, processedProjectionsPath, uint64_t(nProjections) * pixels * sizeof(float));
  const auto start = std::chrono::steady_clock::now();
  startProgress(int(nProjections), "Preprocessing radiographs CPU - " + std::to_string(n) + " threads");

  // The filter's gains are made once for the run.
  std::optional<recon::RowRampFilter> ramp;
  if (doRampFilter) ramp.emplace(int(width), apodizationStart);
  recon::ParallelFailure failure;
#pragma omp parallel for schedule(static) num_threads(n)
  for (int64_t i = 0; i < nProjections; ++i) {
    failure.capture([&] {
      if (isCanceled()) return;
      std::vector<float> p(pixels);
      readProjection(i, p.data());
      if (deltaOverBeta > 0.0f) {
        correctForPaganin(p, meanFlat, meanDark);
        paganinFilterCPU(p, int(height), int(width), deltaOverBeta, sampleCameraDist, waveLength, pixelSizeX,
                         pixelSizeY);
      } else {
        correctAndTakeLog(p, meanFlat, meanDark);
      }
      if (ramp) ramp->filter(p.data(), int(height), size_t(width), int(width));
      recon::writeFloatsAt(kOperation, partial, processedProjectionsPath, uint64_t(i) * pixels, p.data(), pixels);
      stepDone();
    });
  }

  if (failure.failed() || isCanceled()) {
    processed.discard();
    failure.rethrow();
    return;
  }
  processed.commit(kOperation);
  processedWritten = true;
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  KVR_LOG(debug) << "Preprocessing radiographs CPU done in " << ms.count() << " ms";
}
