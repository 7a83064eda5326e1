#include "ReconstructionMemory.h"

#include "BackprojectionKernelCPU.h"
#include "BackprojectionPlan.h"
#include "common/core/NumericUtils.h"
#include "common/core/ThreadCount.h"
#include "GpuPreprocessingPlan.h"
#include "GpuPreprocessingRun.h"
#include "Reconstruction.h"
#include "ReconstructionGpu.h"

#include <algorithm>

namespace recon {

namespace {

// The pipeline of the device path holds at most this many batches in host
// memory (BatchPipeline.h), and runs a loader and a saver thread besides the
// engine's.
constexpr double kBatchesInHost = 3;
constexpr int kPipelineThreads = 2;

std::string text(double bytes) { return bytesText(bytes).toStdString(); }

std::string sides(int64_t x, int64_t y) { return std::to_string(x) + " x " + std::to_string(y); }

std::string threadsText(int threads) {
  return std::to_string(threads) + (threads == 1 ? " thread" : " threads");
}

void addReservation(StepMemory& step, int threads, kvr::MemoryBound bound) {
  const double reserved = double(threads) * kvr::threadReservation(bound);
  if (reserved > 0) step.parts.push_back({"the stacks and malloc arenas of " + threadsText(threads), reserved});
}

StepMemory preprocessingStep(const Reconstruction& e, kvr::MemoryBound bound) {
  const double image = double(e.width) * double(e.height) * sizeof(float);
  const int threads = e.threadCount();
  const std::string size = sides(e.width, e.height) + " pixels";
  StepMemory step{"the preprocessing", {{"the mean reference and dark images of " + size, 2 * image}}};
  if (e.useGPU && gpuPathAvailable()) {
    const GpuPreprocessingPlan plan = planGpuPreprocessing(preprocessingSettings(e));
    const double batches = std::min<double>(kBatchesInHost, double(plan.batches.count));
    step.parts.push_back({"up to " + std::to_string(int(batches)) + " batches of " +
                              std::to_string(plan.batches.size) + " projections on their way to and from the device",
                          batches * double(plan.batches.size) * image});
    step.parts.push_back({threadsText(threads) + " each reading a projection of " + size + " into them",
                          double(threads) * image});
    addReservation(step, threads + kPipelineThreads, bound);
    return step;
  }
  // As read, and as processed; the phase retrieval transforms it in complex
  // values, twice.
  const bool paganin = e.deltaOverBeta > 0.0f;
  step.parts.push_back({threadsText(threads) + " each holding a projection of " + size + " as read and as processed" +
                            (paganin ? ", and its two Fourier transforms for the phase retrieval" : ""),
                        double(threads) * image * (paganin ? 6 : 2)});
  addReservation(step, threads, bound);
  return step;
}

StepMemory backprojectionStep(const Reconstruction& e, kvr::MemoryBound bound) {
  const double image = double(e.width) * double(e.height) * sizeof(float);
  const int threads = e.threadCount();
  const BatchSplit slabs = sliceBatches(e.volumeSizeX, e.volumeSizeY, e.volumeSizeZ);
  const double slice = double(e.volumeSizeX) * double(e.volumeSizeY) * sizeof(float);
  StepMemory step{"the back-projection",
                  {{"a slab of " + std::to_string(slabs.size) + " slices of " + sides(e.volumeSizeX, e.volumeSizeY) +
                        " voxels",
                    double(slabs.size) * slice}}};
  const bool device = e.useGPU && gpuPathAvailable();
  // The rows a slab reaches: at most every row of the detector.
  const BatchSplit batches = device ? projectionBatchesGPU(e.width, e.height, e.nProjections)
                                    : projectionBatchesCPU(e.width, e.height, e.nProjections);
  const std::string size = sides(e.width, e.height) + " pixels";
  if (device) {
    step.parts.push_back({"the rows of a batch of " + std::to_string(batches.size) + " processed projections of " + size,
                          double(batches.size) * image});
  } else {
    // The batch in column order, and the rows of one projection as read.
    step.parts.push_back({std::to_string(batches.size + 1) + " sets of rows of processed projections of " + size +
                              " (a batch of " + std::to_string(batches.size) + " and one being read)",
                          double(batches.size + 1) * image});
  }
  if (!device) {
    // Each thread sums a band of slices of a block of rows (TileShape).
    const TileShape shape;
    const double sums = double(shape.blockRows) * double(shape.bandSlices) * double(e.volumeSizeX) * sizeof(float);
    step.parts.push_back({"the partial sums of " + threadsText(threads), double(threads) * sums});
  }
  addReservation(step, threads, bound);
  return step;
}

// "the data limit of the process (ulimit -d) allows the program 1 GB, of which
// it holds 96 MB already"
std::string roomText(const kvr::MemoryRoom& room) {
  std::string said = kvr::boundName(room.bound) + " allows the program " + text(room.limit);
  if (room.used > 0)
    said += room.bound == kvr::MemoryBound::controlGroup
                ? ", of which the group's processes (this one among them) hold " + text(room.used) + " already"
                : ", of which it holds " + text(room.used) + " already";
  return said;
}

std::string advice(const kvr::MemoryRoom& room, bool volume) {
  return "Use fewer threads (" + threadCountSetting() + ")" + (volume ? " or a smaller volume" : "") +
         (room.bound == kvr::MemoryBound::machine ? "." : ", or raise the limit.");
}

}  // namespace

double StepMemory::bytes() const {
  double sum = 0;
  for (const MemoryPart& part : parts) sum += part.bytes;
  return sum;
}

std::vector<StepMemory> memorySteps(const Reconstruction& e, bool preprocessing, kvr::MemoryBound bound) {
  std::vector<StepMemory> steps;
  if (e.width < 1 || e.height < 1) return steps;
  if (preprocessing) steps.push_back(preprocessingStep(e, bound));
  // A volume without a size is refused by the back-projection's own check.
  if (e.volumeSizeX > 0 && e.volumeSizeY > 0 && e.volumeSizeZ > 0 && e.nProjections > 0)
    steps.push_back(backprojectionStep(e, bound));
  return steps;
}

std::string memoryRefusal(const std::vector<StepMemory>& steps, const kvr::MemoryRoom& room) {
  if (room.bound == kvr::MemoryBound::none) return {};
  for (const StepMemory& step : steps) {
    if (step.bytes() <= room.free()) continue;
    std::string parts;
    for (const MemoryPart& part : step.parts) parts += (parts.empty() ? "" : ", ") + text(part.bytes) + " for " + part.what;
    return "The reconstruction needs " + text(step.bytes()) + " of memory for " + step.step + " (" + parts + "); " +
           roomText(room) + ". " + advice(room, step.step == "the back-projection");
  }
  return {};
}

std::string outOfMemoryText(const Reconstruction& e) {
  const kvr::MemoryRoom room = kvr::memoryRoom();
  std::string said = "The reconstruction of " + std::to_string(e.nProjections) + " projections of " +
                     sides(e.width, e.height) + " pixels ran out of memory";
  if (room.bound != kvr::MemoryBound::none) said += ": " + roomText(room);
  return said + ". " + advice(room, true);
}

}  // namespace recon
