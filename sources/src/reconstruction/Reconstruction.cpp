#include "Reconstruction.h"

#include "common/core/Errors.h"
#include "common/core/Log.h"
#include "ReconstructionMemory.h"

#include <omp.h>

#include <algorithm>
#include <cstdio>

void Reconstruction::setInputs(ImageFileList projections, std::vector<glm::mat4> projectionMatrices,
                               ImageFileList references, ImageFileList darks) {
  projectionFiles = std::move(projections);
  matrices = std::move(projectionMatrices);
  referenceFiles = std::move(references);
  darkFiles = std::move(darks);
  if (projectionFiles.size() == 0) {
    KVR_THROW(std::invalid_argument, "Reconstruction.setInputs: the projection list is empty");
  }
  projectionFiles.expected = {};  // the first projection sets the size
  // Its header alone: what every image of the run must hold is known before
  // any pixel is read, and each image is held to it, and to the memory left,
  // before its own.
  const std::optional<ImageHeader> first = projectionFiles.header(0);
  if (!first) {
    KVR_THROW(std::invalid_argument, "Reconstruction.setInputs: cannot read the first projection " +
                                         kvr::excerpt(projectionFiles.getPath(0).string()));
  }
  width = int64_t(first->sizeX);
  height = int64_t(first->sizeY);
  // The rest of the series must match the first projection: a file of
  // another size is refused before its pixels are allocated.
  const std::string firstName = projectionFiles.getPath(0).filename().string();
  const ExpectedImageSize seriesSize{first->sizeX, first->sizeY, true,
                                     "the size of the first projection, " + firstName};
  for (ImageFileList* list : {&projectionFiles, &referenceFiles, &darkFiles}) list->expected = seriesSize;
  readEveryHeader();
  pixelSizeX = float(first->pixelSizeX);
  pixelSizeY = float(first->pixelSizeY);
  nProjections = int64_t(projectionFiles.size());
  char name[96];
  std::snprintf(name, sizeof name, "/processedProjs_%lldx%lldx%lld.raw", static_cast<long long>(width),
                static_cast<long long>(height), static_cast<long long>(nProjections));
  processedProjectionsPath = tmpDirectory + name;
}

void Reconstruction::readEveryHeader() const {
  for (size_t i = 0; i < projectionFiles.size(); ++i) {
    // A projection is never skipped: one that cannot be read fails the run.
    if (!projectionFiles.header(i))
      KVR_THROW(std::invalid_argument, "Reconstruction.setInputs: projection " +
                                           kvr::excerpt(projectionFiles.getPath(i).string()) +
                                           " is not an image the reconstruction reads");
  }
  // A reference or dark image of no known kind is skipped, with a warning,
  // when the mean images are made.
  for (const ImageFileList* list : {&referenceFiles, &darkFiles})
    for (size_t i = 0; i < list->size(); ++i) list->header(i);
}

void Reconstruction::checkMemory(bool preprocessing, const kvr::MemoryRoom& room) const {
  // What the steps hold is counted by their buffers: a freed image must not
  // stay in a thread's heap beside the next one's.
  kvr::returnLargeBlocksWhenFreed();
  const std::string refusal = recon::memoryRefusal(recon::memorySteps(*this, preprocessing, room.bound), room);
  if (!refusal.empty()) KVR_THROW(std::runtime_error, refusal);
}

void Reconstruction::setSubStepCount(int n) {
  subStepCount = n;
  subStepsDone = 0;
}

bool Reconstruction::isCanceled() { return control_->isCancelled(); }

int Reconstruction::threadCount() const { return Nthreads == -1 ? omp_get_max_threads() : std::max(1, Nthreads); }

std::string Reconstruction::volumePath() const {
  return kvr::image::rawFileName(outputPrefix, uint64_t(volumeSizeX), uint64_t(volumeSizeY), uint64_t(volumeSizeZ));
}

void Reconstruction::startProgress(int steps, const std::string& message) {
  stepCount = steps;
  stepMessage = message;
  stepsDone = 0;
  startTime = omp_get_wtime();
  progressCallback(0.0f, -1.0f, stepMessage);
}

void Reconstruction::reportProgress(float fraction) {
  const float elapsed = float(omp_get_wtime() - startTime);
  progressCallback(fraction, elapsed / fraction - elapsed, stepMessage);
}

void Reconstruction::stepDone() {
  const int32_t done = ++stepsDone;
  reportProgress(float(done) / float(stepCount));
}

void Reconstruction::subStepDone() {
  const int32_t subDone = ++subStepsDone;
  reportProgress((float(subDone) / float(subStepCount) + float(stepsDone.load())) / float(stepCount));
}

void Reconstruction::backprojection() {
  if (isCanceled()) return;
  checkMemory(false, kvr::memoryRoom());
  if (useGPU) {
    backprojectionGPU();
  } else {
    backprojectionCPU();
  }
}
