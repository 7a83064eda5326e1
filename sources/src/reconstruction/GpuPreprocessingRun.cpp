/*
 * Drives a preprocessing run from the host side: it plans the batches, opens the output under a
 * temporary name and moves each batch through load, process and save. PreprocessingRun ties these
 * pipeline roles to one host buffer per batch. The processing function comes from the caller's
 * factory and works in place, so the saver writes the same buffer the loader filled. A failure or
 * a cancel skips the commit, so only a complete run is renamed to the final path.
 */
#include "GpuPreprocessingRun.h"

#include "common/image/AtomicFile.h"
#include "BatchPipeline.h"
#include "common/core/Errors.h"
#include "common/core/Log.h"
#include "ParallelFailure.h"
#include "RawFloatFile.h"
#include "Reconstruction.h"

#include <omp.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace recon {

namespace {

const char* const kOperation = "Reconstruction.radioPreprocessingGPU";

// One run: the host buffers of the batches pass from the loader to the
// processor to the saver, which alone frees them.
class PreprocessingRun {
public:
  PreprocessingRun(Reconstruction& engine, const GpuPreprocessingPlan& plan, int partial)
      : engine_(engine),
        plan_(plan),
        partial_(partial),
        imageSize_(size_t(plan.width) * size_t(plan.height)),
        buffers_(size_t(plan.batches.count)),
        pipeline_(plan.batches.count, [&engine] { return engine.isCanceled(); }) {}

  void run(const BatchProcessFactory& makeProcess) {
    // Stays empty until prepareProcess fills it. The roles hold this local by reference, so the
    // pipeline has to be finished with them when its run() returns.
    BatchProcess process;
    BatchPipeline::Roles roles;
    roles.load = [this](int64_t b) { return load(b); };
    roles.save = [this](int64_t b) { return save(b); };
    roles.prepareProcess = [&] { process = makeProcess(plan_, times_); };
    roles.process = [&](int64_t b) { return process(b, buffers_[size_t(b)].data(), int(plan_.batches.sizeOf(b))); };
    pipeline_.run(roles);
  }

  StepTimes& times() { return times_; }

private:
  bool load(int64_t b) {
    Stopwatch clock;
    const int64_t first = plan_.batches.first(b), count = plan_.batches.sizeOf(b);
    std::vector<float>& buffer = buffers_[size_t(b)];
    // Allocated here and not in the constructor, so that host memory is held only for batches
    // under way.
    buffer.resize(size_t(count) * imageSize_);
    logBatchStep(times_, "Image stack allocated", "Image stack allocation", b, clock.ms());
    clock.restart();
    ParallelFailure failure;
#pragma omp parallel for schedule(static, 1) num_threads(loaderThreads(engine_, plan_))
    for (int64_t i = 0; i < count; ++i) {
      // An exception must not leave an OpenMP loop, so it is kept here and thrown again after the
      // loop.
      failure.capture([&] {
        // An OpenMP loop cannot be left early; once the pipeline is stopping, the remaining
        // iterations just skip their read.
        if (!pipeline_.stopping()) engine_.readProjection(first + i, buffer.data() + size_t(i) * imageSize_);
      });
    }
    failure.rethrow();
    // Some images may have been skipped, so the buffer must not go on to the processor.
    if (pipeline_.stopping()) return false;
    logBatchStep(times_, "Images loaded", "Image loading", b, clock.ms());
    return true;
  }

  bool save(int64_t b) {
    Stopwatch clock;
    std::vector<float>& buffer = buffers_[size_t(b)];
    // The offset counts samples from the start of the file: with 12 x 5 images in batches of 3,
    // batch 2 begins at 6 * 60 = 360.
    writeFloatsAt(kOperation, partial_, engine_.processedProjectionsPath, uint64_t(plan_.batches.first(b)) * imageSize_,
                  buffer.data(), buffer.size());
    logBatchStep(times_, "Processed images saved", "Image saving", b, clock.ms());
    // Its room is taken again only once it is freed, and the loader waits
    // for that: a slow progress sink slows the loader, never adds a batch.
    engine_.stepDone();
    // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
    std::vector<float>().swap(buffer);
    return true;
  }

  Reconstruction& engine_;
  const GpuPreprocessingPlan plan_;
  const int partial_;  // the descriptor of the processed projections' temporary file
  const size_t imageSize_;
  // One slot per batch, empty before its load and after its save.
  std::vector<std::vector<float>> buffers_;
  StepTimes times_;
  BatchPipeline pipeline_;
};

}  // namespace

int loaderThreads(const Reconstruction& engine, const GpuPreprocessingPlan& plan) {
  // A batch of 3 on 8 threads uses 3 loaders. std::clamp requires threadCount() to be at least 1.
  return int(std::clamp<int64_t>(plan.batches.size, 1, engine.threadCount()));
}

PreprocessingSettings preprocessingSettings(const Reconstruction& e) {
  PreprocessingSettings s;
  s.width = e.width;
  s.height = e.height;
  s.nProjections = e.nProjections;
  s.doRampFilter = e.doRampFilter;
  s.deltaOverBeta = e.deltaOverBeta;
  s.sampleCameraDist = e.sampleCameraDist;
  s.waveLength = e.waveLength;
  s.pixelSizeX = e.pixelSizeX;
  s.pixelSizeY = e.pixelSizeY;
  return s;
}

BatchFilterSettings batchFilterSettings(const Reconstruction& e) {
  BatchFilterSettings s;
  s.minTransmission = e.minTransmission;
  s.apodizationStart = e.apodizationStart;
  s.paganinCoef = paganinCoefficient(e.sampleCameraDist, e.deltaOverBeta, e.waveLength);
  s.pixelSizeX = e.pixelSizeX;
  s.pixelSizeY = e.pixelSizeY;
  return s;
}

void logBatchLayout(const GpuPreprocessingPlan& plan, int64_t pitch, float waveLength) {
  KVR_LOG(debug) << "\tLeft margin:" << plan.left << " Right margin:" << plan.right;
  KVR_LOG(debug) << "\tTop margin:" << plan.top << " Bottom margin:" << plan.bottom;
  KVR_LOG(debug) << "\tNumber of batches:" << plan.batches.count << " Batch size:" << plan.batches.size;
  KVR_LOG(debug) << "\tNx2:" << plan.padWidth << " Pitch:" << pitch;
  KVR_LOG(debug) << "\twaveLength:" << sixDecimals(waveLength);
  KVR_LOG(debug) << "\tpaganinSize:" << sixDecimals(plan.paganinSize);
}

void logBatchStep(StepTimes& times, const char* what, const char* step, int64_t batch, double ms) {
  KVR_LOG(debug) << "\t" << what << " for batch " << batch << " in " << ms << " ms";
  times.add(step, ms);
}

void preprocessInBatches(Reconstruction& engine, const std::string& deviceText, const BatchProcessFactory& makeProcess,
                         int64_t budget) {
  KVR_LOG(debug) << "========== GPU reconstruction - Preprocessing ============";
  const Stopwatch total;
  const GpuPreprocessingPlan plan = planGpuPreprocessing(preprocessingSettings(engine), budget);
  // Written under a temporary name and renamed when complete: the finished file
  // is what tells a later run that preprocessing is done.
  kvr::AtomicFile processed(engine.processedProjectionsPath, kvr::LinkAtTarget::replace);
  const int partial = processed.descriptor(kOperation);
  // The file gets its full size first, since the batches are then written at their own offsets.
  // The 64-bit casts keep the product from overflowing int.
  giveSize(kOperation, partial, engine.processedProjectionsPath,
           uint64_t(engine.width) * uint64_t(engine.height) * uint64_t(engine.nProjections) * sizeof(float));
  // One progress step per batch, matched by the stepDone() call in save().
  engine.startProgress(int(plan.batches.count), "Preprocessing radiographs GPU - " + deviceText);
  PreprocessingRun run(engine, plan, partial);
  // Covers the planning, the creation and sizing of the file and the set-up of the run.
  run.times().add("Initialization", total.ms());
  try {
    run.run(makeProcess);
  } catch (...) {
    // The timings gathered up to the failure are logged before the exception goes on to the
    // caller.
    run.times().logSummary();
    throw;
  }
  // A cancel is not an error: the pipeline returns normally and the flag decides here whether the
  // file is kept.
  if (engine.isCanceled()) {
    processed.discard();
  } else {
    processed.commit(kOperation);
    // Set after the commit, so a commit that throws leaves the flag untouched.
    engine.processedWritten = true;
  }
  run.times().logSummary();
  KVR_LOG(debug) << "Preprocessing radiographs GPU done in " << total.ms() << " ms";
}

}  // namespace recon
