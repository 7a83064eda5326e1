// CPU back-projection: the volume is built slab by slab under the memory
// budget; for each slab only the detector rows it can reach are read, batch by
// batch of projections, turned to column order for the voxel loops
// (BackprojectionKernelCPU.h), and summed on OpenMP threads.

#include "Reconstruction.h"

#include "AttenuationScale.h"
#include "BackprojectionKernelCPU.h"
#include "BackprojectionPlan.h"
#include "common/core/Errors.h"
#include "common/core/Log.h"
#include "RawFloatFile.h"

#include <boost/filesystem.hpp>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>

namespace {

const char* const kOperation = "Reconstruction.backprojection";

}  // namespace

void Reconstruction::logBackprojectionGeometry() const {
  KVR_LOG(debug) << "\tsampleCameraDist:" << sixDecimals(sampleCameraDist);
  KVR_LOG(debug) << "\twaveLength:" << sixDecimals(waveLength);
  KVR_LOG(debug) << "\tpixelSizeX:" << sixDecimals(pixelSizeX);
  KVR_LOG(debug) << "\tpixelSizeY:" << sixDecimals(pixelSizeY);
  KVR_LOG(debug) << "\tvolumeSizeX:" << volumeSizeX;
  KVR_LOG(debug) << "\tvolumeSizeY:" << volumeSizeY;
}

// Runs on both the CPU and GPU paths before the slab memory is taken or the volume is opened, so a
// refused run leaves an earlier volume as it was. It tests the sizes first, then the matrices,
// then the values that volumeScale works from.
void Reconstruction::checkBackprojectionInputs() const {
  if (volumeSizeX < 1 || volumeSizeY < 1 || volumeSizeZ < 1 || width < 1 || height < 1 || nProjections < 1) {
    KVR_THROW(std::invalid_argument, std::string(kOperation) + ": volume " + std::to_string(volumeSizeX) + " x " +
                                         std::to_string(volumeSizeY) + " x " + std::to_string(volumeSizeZ) +
                                         " or projections " + std::to_string(width) + " x " +
                                         std::to_string(height) + " x " + std::to_string(nProjections) +
                                         " is empty");
  }
  // The batches index matrices by projection number, so a shorter list would be read past its end.
  // A longer list passes, and the surplus is never looked at.
  if (int64_t(matrices.size()) < nProjections) {
    KVR_THROW(std::invalid_argument, std::string(kOperation) + ": " + std::to_string(matrices.size()) +
                                         " matrices for " + std::to_string(nProjections) + " projections");
  }
  // Negated tests: NaN is refused as well.
  if (!(pixelSizeAtRotationAxis > 0.0f && std::isfinite(pixelSizeAtRotationAxis))) {
    KVR_THROW(std::invalid_argument, std::string(kOperation) + ": the pixel size at the rotation axis (" +
                                         std::to_string(pixelSizeAtRotationAxis) +
                                         " m) must be set to a positive value to give the volume in 1/m");
  }
  // An angle range of 0 would give a scale of 0 and turn the whole volume into zeros without an
  // error.
  if (!(angleRange > 0.0f && std::isfinite(angleRange))) {
    KVR_THROW(std::invalid_argument, std::string(kOperation) + ": the scan's angle range (" +
                                         std::to_string(angleRange) + " degrees) must be positive");
  }
}

float Reconstruction::volumeScale() const {
  return recon::attenuationScale(nProjections, angleRange, pixelSizeAtRotationAxis);
}

// Adds one batch of projections to the D slices of the slab that starts at z0.
// Returns false when cancelled.
bool Reconstruction::backprojectBatch(std::vector<float>& slab, int64_t z0, int64_t depth, int64_t p0,
                                      int64_t count) {
  // The bounds start inside out, lower above upper, so the first projection of the slab's box can
  // set both.
  glm::vec2 minUV(recon::kNoBound), maxUV(-recon::kNoBound);
  const glm::vec3 low(0.0f, 0.0f, float(z0));
  // Corners are voxel indices, both ends included: a slab with z0 = 10 and depth 5 spans z 10 to
  // 14.
  const glm::vec3 high(float(volumeSizeX - 1), float(volumeSizeY - 1), float(z0 + depth - 1));
  for (int64_t p = p0; p < p0 + count; ++p) updateProjectedBounds(matrices[size_t(p)], low, high, minUV, maxUV);
  const recon::RowWindow window = recon::rowWindow(minUV, maxUV, height);
  // A batch that misses the detector adds nothing yet counts as done; false here would be taken
  // for a cancel and end writeSlabs early.
  if (!window.reached) return true;

  const size_t rowValues = size_t(window.nRows) * size_t(width);
  std::vector<float> rows(rowValues * size_t(count), 0.0f), read(rowValues);
  for (int64_t k = 0; k < count; ++k) {
    if (isCanceled()) return false;
    // Counted in values, not bytes, and widened to 64 bits before multiplying. With width 8,
    // height 6, projection 2 and first row 3 it is 8 * (6 * 2 + 3) = 120.
    const uint64_t offset = uint64_t(width) * (uint64_t(height) * uint64_t(p0 + k) + uint64_t(window.firstRow));
    recon::readFloatsAt(kOperation, processedProjectionsPath, offset, rowValues, read.data());
    recon::toColumnOrder(read.data(), int(width), int(window.nRows), rows.data() + size_t(k) * rowValues);
  }
  // Starts at p0, so matrix k belongs to the k-th block of rows. The batch below holds raw
  // pointers, so this vector and rows must live until backprojectSlab returns.
  const std::vector<recon::ProjectionMatrix> batchMatrices =
      recon::toProjectionMatrices(matrices, size_t(p0), size_t(count));
  recon::RowBatch batch;
  batch.values = rows.data();
  batch.matrices = batchMatrices.data();
  batch.count = int(count);
  batch.width = int(width);
  batch.firstRow = int(window.firstRow);
  batch.nRows = int(window.nRows);
  recon::SlabControl control;
  control.keepGoing = [this] { return !isCanceled(); };
  // One step per slice and batch, the unit of the total given to startProgress: 3 batches over 100
  // slices make 300.
  control.sliceDone = [this] { stepDone(); };
  return recon::backprojectSlab(batch, z0, depth, volumeSizeX, volumeSizeY, slab.data(), control);
}

void Reconstruction::backprojectionCPU() {
  if (!boost::filesystem::exists(processedProjectionsPath)) {
    KVR_THROW(std::runtime_error, "Backprojection couldn't be run, no preprocessed projections found.");
  }
  checkBackprojectionInputs();
  const int n = threadCount();
  omp_set_num_threads(n);
  const recon::BatchSplit slabs = recon::sliceBatches(volumeSizeX, volumeSizeY, volumeSizeZ);
  const recon::BatchSplit batches = recon::projectionBatchesCPU(width, height, nProjections);
  KVR_LOG(debug) << "========== CPU reconstruction - Backprojection ============";
  KVR_LOG(debug) << "\tNumber of projection batches:" << batches.count << " Batch size:" << batches.size;
  KVR_LOG(debug) << "\tNumber of slice batches:" << slabs.count << " Batch size:" << slabs.size;
  logBackprojectionGeometry();
  KVR_LOG(debug) << "\tNthreads:" << n;

  const size_t sliceValues = size_t(volumeSizeX) * size_t(volumeSizeY);
  // Sized for a full slab and used again for the others; a shorter slab fills just the front of
  // it.
  std::vector<float> slab(size_t(slabs.size) * sliceValues);
  startProgress(int(batches.count * volumeSizeZ), "Backprojection CPU - " + std::to_string(n) + " threads");
  // writeSlabs returns quietly on a cancel, so the second callback is what tells the writer that
  // the stream is incomplete.
  volumeWritten = recon::writeVolumeAtomically(
      kOperation, volumePath(), [&](std::ostream& out) { writeSlabs(slabs, batches, slab, out); },
      [this] { return isCanceled(); });
}

void Reconstruction::writeSlabs(const recon::BatchSplit& slabs, const recon::BatchSplit& batches,
                                std::vector<float>& slab, std::ostream& out) {
  const size_t sliceValues = size_t(volumeSizeX) * size_t(volumeSizeY);
  const float scale = volumeScale();
  for (int64_t b = 0; b < slabs.count; ++b) {
    if (isCanceled()) return;
    const int64_t z0 = slabs.first(b), depth = slabs.sizeOf(b);
    // The batches add to what is there, so sums left by the previous slab must go first.
    std::fill(slab.begin(), slab.end(), 0.0f);
    for (int64_t j = 0; j < batches.count; ++j) {
      if (!backprojectBatch(slab, z0, depth, batches.first(j), batches.sizeOf(j))) return;
    }
    if (isCanceled()) return;
    // Comes after the last batch: inside the loop above, the sums of earlier batches would be
    // scaled again with each later one.
    recon::scaleToAttenuation(slab.data(), size_t(depth) * sliceValues, scale);
    // Slabs follow one another in z, so appending them gives the file its slice order without
    // seeking.
    out.write(reinterpret_cast<const char*>(slab.data()), std::streamsize(size_t(depth) * sliceValues * 4));
    if (!out)
      KVR_THROW(std::runtime_error,
                std::string(kOperation) + ": cannot write the volume " + kvr::excerpt(volumePath()));
  }
}
