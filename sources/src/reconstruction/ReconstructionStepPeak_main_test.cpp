// Runs one step of a reconstruction (ReconstructionStepPeak_test.h) and
// prints how far its resident memory peaked above what the program held
// before it, and what it held then: "peak <bytes> before <bytes>", or what
// the step threw.
// Usage: recon_step_peak <folder> <step> <side> <projections> <threads> <volume>

#include "GpuPreprocessingRun.h"
#include "ReconstructionStepPeak_test.h"

#include "common/testsupport/LimitedChild.h"

#include "BatchPipeline.h"

#include <algorithm>
#include <condition_variable>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>

namespace {

// From here on VmHWM counts from what the program holds now.
void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

void runStep(Reconstruction& e, const recon::test::PeakRun& run) {
  if (run.step == "means" || run.step == "stack") {
    // As the preprocessing does when it asks for its memory.
    kvr::returnLargeBlocksWhenFreed();
    boost::filesystem::create_directories(e.tmpDirectory);
    std::vector<float> flat, dark;
    if (!e.meanImages(flat, dark)) throw std::runtime_error("cancelled");
    // A saver slower than the device and the disk's reads, as a slow disk
    // makes it: it holds the first batch (it reports a batch before it frees
    // it) until the loader has filled every room the pipeline has, the batch
    // after the ones held loaded and sent through the stand-in device, or
    // every batch of a shorter series. Waited for, not timed: a busy machine
    // only makes it later.
    struct Rooms {
      std::mutex mutex;
      std::condition_variable changed;
      int64_t lastProcessed = -1;
      int imagesProcessed = 0;
      bool filled(int projections) const {
        return lastProcessed >= recon::BatchPipeline::kBatchesHeld - 1 || imagesProcessed >= projections;
      }
    };
    auto rooms = std::make_shared<Rooms>();
    bool held = false;
    e.setProgressCallback([rooms, held, projections = run.projections](float fraction, float, std::string) mutable {
      if (held || !(fraction > 0.0f)) return;
      held = true;
      std::unique_lock<std::mutex> lock(rooms->mutex);
      rooms->changed.wait(lock, [&] { return rooms->filled(projections); });
    });
    if (run.step == "stack")
      recon::preprocessInBatches(
          e, "stand-in",
          [rooms](const recon::GpuPreprocessingPlan&, recon::StepTimes&) -> recon::BatchProcess {
            return [rooms](int64_t batch, float*, int count) {
              const std::lock_guard<std::mutex> lock(rooms->mutex);
              rooms->lastProcessed = std::max(rooms->lastProcessed, batch);
              rooms->imagesProcessed += count;
              rooms->changed.notify_all();
              return true;
            };
          },
          recon::test::stackBudget(e));
  } else if (run.step == "backprojection") {
    e.backprojection();
  } else {
    e.preprocessing();
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 7) {
    std::cout << "usage: recon_step_peak <folder> <step> <side> <projections> <threads> <volume>\n";
    return 2;
  }
  const recon::test::PeakRun run{argv[2], std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]),
                                 std::atoi(argv[6])};
  try {
    const std::shared_ptr<Reconstruction> e = recon::test::peakEngine(argv[1], run);
    resetPeak();
    const std::uint64_t before = kvr::test::statusBytes("VmRSS");
    runStep(*e, run);
    const std::uint64_t peak = kvr::test::statusBytes("VmHWM");
    std::cout << "peak " << (peak > before ? peak - before : 0) << " before " << before << std::flush;
  } catch (const std::exception& error) {
    std::cout << error.what() << std::flush;
  }
  return 0;
}
