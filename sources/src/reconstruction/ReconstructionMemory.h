#pragma once
// What a reconstruction holds in memory at the peak of each of its steps,
// told from the sizes its images' headers and its settings give, so that it
// is asked of the room the process has (kvr::memoryRoom: the machine, the
// limits of the process, its control group) before any of it is taken. A
// step that does not fit is refused with words naming what needs how much,
// instead of failing half-way with "std::bad_alloc" or being ended by the
// kernel.

#include "common/core/MemoryRoom.h"
#include "GpuPreprocessingPlan.h"

#include <cstdint>
#include <string>
#include <vector>

class Reconstruction;

namespace recon {

// One thing a step holds at once: "the mean reference and dark images of
// 4096 x 4096 pixels", 128 MiB.
struct MemoryPart {
  std::string what;
  double bytes = 0;
};

// The steps of a run, in their order. Each holds what the code that runs it
// allocates, counted by that code's own functions (the filters' work, the
// FFT configurations, the pipeline's batches, the back-projection's sums):
// what it holds at its peak, the threads it starts with work to do.
enum class Step {
  meanImages,     // the mean reference and dark images, made on the calling thread
  preprocessing,  // the CPU preprocessing: each thread's projection and its filters
  stack,          // the device path: the batches in host memory and their readers
  backprojection  // a slab of the volume and the rows of a batch of projections
};

struct StepMemory {
  Step step = Step::meanImages;
  std::vector<MemoryPart> parts;
  double bytes() const;
  std::string name() const;  // "the preprocessing", "the back-projection"
};

// Each step's parts under `bound`, with what its threads reserve there
// (kvr::threadReservation).
StepMemory meanImagesStep(const Reconstruction& engine, kvr::MemoryBound bound);
StepMemory preprocessingStep(const Reconstruction& engine, kvr::MemoryBound bound);
// `budget`: the padded samples of a batch (preprocessInBatches').
StepMemory stackStep(const Reconstruction& engine, kvr::MemoryBound bound, int64_t budget = kPreprocessingBudget);
StepMemory backprojectionStep(const Reconstruction& engine, kvr::MemoryBound bound);

// The steps still to run: the mean images and the preprocessing (on the CPU,
// or the stack of the device path) when `preprocessing`, then the
// back-projection once the volume has a size. The steps run one after the
// other: the most one of them holds is what the run needs.
std::vector<StepMemory> memorySteps(const Reconstruction& engine, bool preprocessing, kvr::MemoryBound bound);

// Why the first step that does not fit `room` cannot run: "The reconstruction
// needs 1.2 GB of memory for the preprocessing (134 MB for the mean reference
// and dark images of 4096 x 4096 pixels, ...); the data limit of the process
// (ulimit -d) allows the program 1 GB, of which it holds 96 MB already. Use
// fewer threads (Nthreads), or raise the limit." Empty when every step fits
// or no bound is known.
std::string memoryRefusal(const std::vector<StepMemory>& steps, const kvr::MemoryRoom& room);

// For an allocation that failed all the same: the size of the series and
// what the tightest bound allows now, and what to do.
std::string outOfMemoryText(const Reconstruction& engine);

}  // namespace recon
