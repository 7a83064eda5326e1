#pragma once
// The reconstruction engine: turns one acquisition's projection, reference
// (flat) and dark images into a volume or a slice. One engine per run:
//   1. std::make_shared, set tmpDirectory, setInputs(projections, matrices, flats, darks);
//   2. set Nthreads, useGPU/gpuId, setOutputPrefix, volume sizes and filter settings,
//      setProgressCallback;
//   3. on a worker thread: preprocessing(), then backprojection().
// Another thread may cancel at any time by setting `canceled` under `mutex`,
// or by cancelling the RunControl handed over with useRunControl.
//
// Only the processed-projections file passes from preprocessing to
// back-projection; it and the mean flat/dark caches stay on disk, each with
// the record of what it was made from, so a later run with the same inputs
// skips that work.

#include "common/core/DurationText.h"
#include "common/core/MemoryRoom.h"
#include "common/image/ImageFileUtils.h"
#include "common/image/MadeFrom.h"
#include "common/core/RunControl.h"

#include <glm/glm.hpp>

#include <atomic>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <mutex>
#include <string>
#include <vector>

namespace recon {
struct BatchSplit;
}

class Reconstruction {
public:
  // (fraction of the current sequence in [0, 1], remaining seconds or -1, step text).
  // Called from several threads at once: the callee must be thread-safe.
  using ProgressCallback = std::function<void(float, float, std::string)>;

  std::mutex mutex;
  bool canceled = false;  // only under `mutex`

  ImageFileList projectionFiles;
  ImageFileList referenceFiles;
  ImageFileList darkFiles;
  // One per projection; maps voxel indices (x, y, z, 1) to (u·w, v·w, -, w) in pixels.
  std::vector<glm::mat4> matrices;
  int32_t unusedId = -1;
  std::string outputPrefix;
  std::string tmpDirectory;

  int64_t width = 0;
  int64_t height = 0;
  int64_t nProjections = 0;
  float pixelSizeX = -1.0f;  // metres, of the first projection
  float pixelSizeY = -1.0f;
  std::string processedProjectionsPath;
  // Set once this run's processed projections, or its volume, have taken
  // their names: only then does the file there stand for this run, and its
  // record may be replaced. A cancelled or failed run leaves the files there
  // before, and their records, as they were.
  bool processedWritten = false;
  bool volumeWritten = false;

  int64_t volumeSizeX = 0;
  int64_t volumeSizeY = 0;
  int64_t volumeSizeZ = 0;
  // The volume holds attenuation coefficients in 1/m; its scale needs the
  // detector pixel width seen at the rotation axis (metres: the pixel size over
  // the magnification; must be set) and the scan's angle range (degrees).
  float pixelSizeAtRotationAxis = 0.0f;
  float angleRange = 360.0f;

  bool doRampFilter = true;
  float apodizationStart = 0.2f;
  float minTransmission = 0.001f;  // GPU path only
  float deltaOverBeta = 0.0f;      // <= 0: no phase retrieval
  float sampleCameraDist = 0.0f;   // metres
  float waveLength = 0.0f;         // metres

  int32_t Nthreads = 1;  // -1: omp_get_max_threads()
  bool useGPU = false;
  int32_t gpuId = 0;

  ProgressCallback progressCallback = [](float, float, std::string) {};
  std::atomic<int32_t> stepsDone{0};
  int32_t stepCount = 0;
  int32_t subStepCount = 1;
  std::atomic<int32_t> subStepsDone{0};
  double startTime = 0.0;
  std::string stepMessage;

  Reconstruction() = default;
  Reconstruction(const Reconstruction&) = delete;
  Reconstruction& operator=(const Reconstruction&) = delete;

  // Stores the lists and matrices, then takes W, H and the pixel sizes from the
  // first projection's header and names the processed-projections file in
  // tmpDirectory. Every image's header is read and held to that size here,
  // before any image's pixels: a fault of the last one's header is refused
  // before a run allocates or reads anything.
  void setInputs(ImageFileList projections, std::vector<glm::mat4> projectionMatrices, ImageFileList references,
                 ImageFileList darks);
  void setOutputPrefix(const std::string& prefix) { outputPrefix = prefix; }
  void setProgressCallback(const ProgressCallback& callback) { progressCallback = callback; }
  void setUnusedId(int id) { unusedId = id; }
  void setSubStepCount(int n);
  // From then on the run polls the caller's token instead of `canceled`; the
  // token must outlive the engine's runs.
  void useRunControl(RunControl& control) { control_ = &control; }
  RunControl& runControl() { return *control_; }
  bool isCanceled();

  // Mean flat and dark images, then flat/dark correction, optional Paganin
  // filter, minus logarithm and optional ramp filter of every projection.
  // A stack made before from the same inputs and settings is reused.
  void preprocessing();
  // Its first step: the mean flat and dark images, made or reloaded; false
  // when cancelled.
  bool meanImages(std::vector<float>& meanFlat, std::vector<float>& meanDark);
  // What the preprocessed stack is made from: the input files as they are
  // now and the settings; recorded beside the stack (kvr::MadeFrom).
  kvr::MadeFrom preprocessingSources() const;
  std::string preprocessingKeyPath() const;
  // Voxel-driven back-projection of the processed projections into
  // outputPrefix + "_XxYxZ.raw".
  void backprojection();

  void startProgress(int steps, const std::string& message);
  void stepDone();
  void subStepDone();

  // Volume and projection sizes set, one matrix per projection, the scale's
  // geometry set.
  void checkBackprojectionInputs() const;
  // Factor from the back-projected sum to attenuation in 1/m (AttenuationScale.h).
  float volumeScale() const;
  // The geometry lines of the back-projection's settings block.
  void logBackprojectionGeometry() const;

  // Throws std::runtime_error naming what needs how much (recon::memoryRefusal)
  // when the steps to come, the preprocessing too when `preprocessing`, need
  // more memory than `room` leaves. The preprocessing and the back-projection
  // ask kvr::memoryRoom() so before they allocate; from then on large blocks
  // go back to the system when freed (kvr::returnLargeBlocksWhenFreed).
  void checkMemory(bool preprocessing, const kvr::MemoryRoom& room) const;

  // Thread count of the CPU loops: Nthreads, or every available thread for -1.
  int threadCount() const;
  // The threads the CPU preprocessing starts: one projection each at least.
  int preprocessingThreadCount() const;
  // What each of them holds at once, in bytes: a projection as processed,
  // beside the image as read or the work of a filter (the phase retrieval's
  // transforms, the ramp filter's rows), whichever is largest.
  double preprocessingBytesPerThread() const;
  std::string volumePath() const;
  // Every file a run may write, records aside: the mean reference and dark
  // images, the preprocessed stack, the volume. Once setInputs and the
  // output prefix and sizes are set.
  std::vector<std::string> filesWritten() const;

  // Both means must hold W x H values, and phase retrieval needs the pixel size.
  void checkPreprocessingInputs(const std::vector<float>& meanFlat, const std::vector<float>& meanDark) const;
  // Copies the W x H float32 pixels of projection `index` to `out`; throws
  // std::invalid_argument for an unreadable image or one of another size.
  void readProjection(int64_t index, float* out) const;

  // The GPU variants run on device gpuId; when no device answers, or the build
  // has no CUDA, they run the CPU variants and log a warning saying so.
  void radioPreprocessingCPU(const std::vector<float>& meanFlat, const std::vector<float>& meanDark);
  void radioPreprocessingGPU(const std::vector<float>& meanFlat, const std::vector<float>& meanDark);
  void backprojectionCPU();
  void backprojectionGPU();

private:
  kvr::RecordCheck preprocessingDone(const kvr::MadeFrom& sources) const;
  RunControl ownControl_{mutex, canceled};
  RunControl* control_ = &ownControl_;

  // The pixels of an image the engine reads as float32 (the renderer's files);
  // std::invalid_argument for any other voxel type, which would be read past its end.
  static const float* float32Pixels(const MemoryImage& image, const std::string& path);
  // setInputs' reading of every header, after the first projection's.
  void readEveryHeader() const;
  // false when cancelled while computing (nothing is written then).
  bool meanImage(const ImageFileList& files, bool isFlat, std::vector<float>& mean);
  void reportProgress(float fraction);
  void writeSlabs(const recon::BatchSplit& slabs, const recon::BatchSplit& batches, std::vector<float>& slab,
                  std::ostream& out);
  bool backprojectBatch(std::vector<float>& slab, int64_t z0, int64_t depth, int64_t p0, int64_t count);
};
