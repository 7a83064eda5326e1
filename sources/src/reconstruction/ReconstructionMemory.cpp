/*
 * Estimates the host memory that each step of a reconstruction holds at its peak, and words the
 * message for a run that does not fit. memorySteps chooses the steps for the engine's settings,
 * and each step lists its parts with a byte count and a description. memoryRefusal then compares
 * the steps one at a time with the room left; they are not added together. Thread stacks and
 * arenas depend on the kind of limit, so the steps must be built for the same bound as the room
 * they are compared with.
 */
#include "ReconstructionMemory.h"

#include "BackprojectionKernelCPU.h"
#include "BackprojectionPlan.h"
#include "BatchPipeline.h"
#include "common/core/NumericUtils.h"
#include "common/core/ThreadCount.h"
#include "GpuPreprocessingPlan.h"
#include "GpuPreprocessingRun.h"
#include "Reconstruction.h"
#include "ReconstructionGpu.h"

#include <algorithm>

namespace recon {

namespace {

std::string text(double bytes) { return bytesText(bytes).toStdString(); }

std::string sides(int64_t x, int64_t y) { return std::to_string(x) + " x " + std::to_string(y); }

std::string threadsText(int threads) {
  return std::to_string(threads) + (threads == 1 ? " thread" : " threads");
}

// Converts to double before multiplying, so a large image cannot overflow an integer product. An
// image of 2000 x 1000 pixels counts 8,000,000 bytes.
double imageBytes(const Reconstruction& e) { return double(e.width) * double(e.height) * sizeof(float); }

std::string pixels(const Reconstruction& e) { return sides(e.width, e.height) + " pixels"; }

// Asking for the GPU is not enough: without a device the CPU path runs, and its larger set of host
// buffers has to be counted.
bool onDevice(const Reconstruction& e) { return e.useGPU && gpuPathAvailable(); }

// `working` threads that allocate, and beside them the idle threads of the
// engine's OpenMP pool, which an earlier loop of all threadCount() started
// and which keep their stacks.
void addReservation(StepMemory& step, int working, int idle, kvr::MemoryBound bound) {
  // Four working and two idle threads give one part, described as the stacks and malloc arenas of
  // 4 threads and the stacks of 2 threads that allocate nothing.
  const double reserved =
      double(working) * kvr::threadReservation(bound) + double(idle) * kvr::threadStackReservation(bound);
  // A bound under which threads reserve nothing gets no part, which keeps a zero entry out of the
  // message.
  if (!(reserved > 0)) return;
  std::string what = working > 0 ? "the stacks and malloc arenas of " + threadsText(working) : "";
  if (idle > 0)
    what += (what.empty() ? "the stacks of " : " and the stacks of ") + threadsText(idle) + " that allocate nothing";
  step.parts.push_back({what, reserved});
}

MemoryPart meanImages(const Reconstruction& e) {
  return {"the mean reference and dark images of " + pixels(e), 2 * imageBytes(e)};
}

// The machine's own memory cannot be raised, so that bound never gets the advice to raise the
// limit. The images of the mean step do not shrink with fewer threads, so threads are not
// mentioned there.
std::string advice(const kvr::MemoryRoom& room, Step step) {
  const bool machine = room.bound == kvr::MemoryBound::machine;
  if (step == Step::meanImages)
    return machine ? "Close other programs, or use a machine with more memory." : "Raise the limit.";
  return "Use fewer threads (" + threadCountSetting() + ")" + (step == Step::backprojection ? " or a smaller volume" : "") +
         (machine ? "." : ", or raise the limit.");
}

// "the data limit of the process (ulimit -d) allows the program 1 GB, of which
// it holds 96 MB already"
std::string roomText(const kvr::MemoryRoom& room) {
  // For a control group the used amount covers other processes too, and the wording must not blame
  // this program for all of it. A used amount of zero is left out.
  std::string said = kvr::boundName(room.bound) + " allows the program " + text(room.limit);
  if (room.used > 0)
    said += room.bound == kvr::MemoryBound::controlGroup
                ? ", of which the group's processes (this one among them) hold " + text(room.used) + " already"
                : ", of which it holds " + text(room.used) + " already";
  return said;
}

}  // namespace

double StepMemory::bytes() const {
  double sum = 0;
  for (const MemoryPart& part : parts) sum += part.bytes;
  return sum;
}

// The names complete the phrase "of memory for" in memoryRefusal. A new Step needs a case here, or
// its name comes out empty.
std::string StepMemory::name() const {
  switch (step) {
    case Step::meanImages: return "the mean images";
    case Step::preprocessing: return "the preprocessing";
    case Step::stack: return "the preprocessing on the device";
    case Step::backprojection: return "the back-projection";
  }
  return {};
}

// The means are summed image by image, the flat's mean held while the dark
// images are read.
StepMemory meanImagesStep(const Reconstruction& e, kvr::MemoryBound bound) {
  // Three images at the peak: two means and the one being read. At 8 MB an image that is 24 MB,
  // whatever the number of projections.
  StepMemory step{Step::meanImages, {meanImages(e), {"an image of " + pixels(e) + " as read", imageBytes(e)}}};
  addReservation(step, 0, e.threadCount(), bound);
  return step;
}

StepMemory preprocessingStep(const Reconstruction& e, kvr::MemoryBound bound) {
  // This count can differ from threadCount(); the threads left over are passed on below as idle
  // ones, which cost their stacks only.
  const int threads = e.preprocessingThreadCount();
  // Affects the description only; the bytes come from preprocessingBytesPerThread(). With both
  // filters on, the phase retrieval is the one named.
  const std::string filters = e.deltaOverBeta > 0.0f ? ", or the phase retrieval's Fourier transforms and their plan"
                              : e.doRampFilter       ? ", or the ramp filter's rows"
                                                     : "";
  StepMemory step{Step::preprocessing,
                  {meanImages(e),
                   {threadsText(threads) + " each holding a projection of " + pixels(e) +
                        " as processed, and the image as read" + filters,
                    double(threads) * e.preprocessingBytesPerThread()}}};
  addReservation(step, threads, e.threadCount() - threads, bound);
  return step;
}

StepMemory stackStep(const Reconstruction& e, kvr::MemoryBound bound, int64_t budget) {
  // The budget shapes the plan, and through it the batch size, the batch count and the number of
  // readers counted below.
  const GpuPreprocessingPlan plan = planGpuPreprocessing(preprocessingSettings(e), budget);
  // A short run never fills the pipeline: with a single planned batch, one is counted and not
  // kBatchesHeld.
  const int64_t batches = std::min(BatchPipeline::kBatchesHeld, plan.batches.count);
  const int readers = loaderThreads(e, plan);
  StepMemory step{Step::stack,
                  {meanImages(e),
                   {"up to " + std::to_string(batches) + " batches of " + std::to_string(plan.batches.size) +
                        " projections on their way to and from the device",
                    double(batches) * double(plan.batches.size) * imageBytes(e)},
                   {threadsText(readers) + " each reading a projection of " + pixels(e) + " into them",
                    double(readers) * imageBytes(e)}}};
  // The pipeline's own threads count as working beside the readers, but are not taken off the idle
  // pool. The clamp keeps the idle count from going negative when there are more readers than pool
  // threads.
  addReservation(step, readers + BatchPipeline::kThreadsOfItsOwn, std::max(0, e.threadCount() - readers), bound);
  return step;
}

// The slab size comes from sliceBatches on both paths. What is held beside it differs: the device
// path takes the larger of two buffers, the CPU path adds its buffers up.
StepMemory backprojectionStep(const Reconstruction& e, kvr::MemoryBound bound) {
  const int threads = e.threadCount();
  const BatchSplit slabs = sliceBatches(e.volumeSizeX, e.volumeSizeY, e.volumeSizeZ);
  const MemoryPart slab{"a slab of " + std::to_string(slabs.size) + " slices of " +
                            sides(e.volumeSizeX, e.volumeSizeY) + " voxels",
                        double(slabs.size) * double(e.volumeSizeX) * double(e.volumeSizeY) * sizeof(float)};
  // The rows a slab reaches: at most every row of the detector.
  if (onDevice(e)) {
    // The slab is on the device; its host copy is taken once the batches'
    // rows are freed.
    const BatchSplit batches = projectionBatchesGPU(e.width, e.height, e.nProjections);
    const MemoryPart rows{"the rows of a batch of " + std::to_string(batches.size) + " processed projections of " +
                              pixels(e),
                          double(batches.size) * imageBytes(e)};
    // The two buffers never coexist, so the peak is the larger one: rows of 3 GB and a slab of 2
    // GB need 3 GB, not 5. If the slab were copied while the rows are still held, this would have
    // to become a sum.
    StepMemory step{Step::backprojection, {rows.bytes > slab.bytes ? rows : slab}};
    addReservation(step, 0, threads, bound);
    return step;
  }
  const BatchSplit batches = projectionBatchesCPU(e.width, e.height, e.nProjections);
  StepMemory step{Step::backprojection,
                  {slab,
                   // The batch in column order, and the rows of one projection as read.
                   {std::to_string(batches.size + 1) + " sets of rows of processed projections of " + pixels(e) +
                        " (a batch of " + std::to_string(batches.size) + " and one being read)",
                    double(batches.size + 1) * imageBytes(e)},
                   {"the partial sums of " + threadsText(threads),
                    double(slabSumsBytes(slabs.size, e.volumeSizeX, e.volumeSizeY, threads))}}};
  // Every thread works here, so none is counted as idle.
  addReservation(step, threads, 0, bound);
  return step;
}

std::vector<StepMemory> memorySteps(const Reconstruction& e, bool preprocessing, kvr::MemoryBound bound) {
  std::vector<StepMemory> steps;
  // Without an image size nothing can be estimated. The empty list makes memoryRefusal return an
  // empty text, so the run is not refused on these grounds.
  if (e.width < 1 || e.height < 1) return steps;
  if (preprocessing) {
    steps.push_back(meanImagesStep(e, bound));
    steps.push_back(onDevice(e) ? stackStep(e, bound) : preprocessingStep(e, bound));
  }
  // A volume without a size is refused by the back-projection's own check.
  if (e.volumeSizeX > 0 && e.volumeSizeY > 0 && e.volumeSizeZ > 0 && e.nProjections > 0)
    steps.push_back(backprojectionStep(e, bound));
  return steps;
}

// Returns an empty text when every step fits or no bound is known, otherwise the message for the
// first step that does not fit. Later steps are then not reported, even if they need more.
std::string memoryRefusal(const std::vector<StepMemory>& steps, const kvr::MemoryRoom& room) {
  if (room.bound == kvr::MemoryBound::none) return {};
  for (const StepMemory& step : steps) {
    // A step that needs exactly the free amount still passes.
    if (step.bytes() <= room.free()) continue;
    std::string parts;
    for (const MemoryPart& part : step.parts) parts += (parts.empty() ? "" : ", ") + text(part.bytes) + " for " + part.what;
    return "The reconstruction needs " + text(step.bytes()) + " of memory for " + step.name() + " (" + parts + "); " +
           roomText(room) + ". " + advice(room, step.step);
  }
  return {};
}

// Measures the room afresh, so the used amount is that at the time of the call. The failing step
// is not known here; passing the back-projection gives the widest advice, fewer threads or a
// smaller volume.
std::string outOfMemoryText(const Reconstruction& e) {
  const kvr::MemoryRoom room = kvr::memoryRoom();
  std::string said = "The reconstruction of " + std::to_string(e.nProjections) + " projections of " + pixels(e) +
                     " ran out of memory";
  if (room.bound != kvr::MemoryBound::none) said += ": " + roomText(room);
  return said + ". " + advice(room, Step::backprojection);
}

}  // namespace recon
