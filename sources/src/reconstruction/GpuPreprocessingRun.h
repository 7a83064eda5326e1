#pragma once
// The GPU radiograph preprocessing apart from the device itself: batch plan,
// output file, the loader / processor / saver pipeline, progress, run-time table
// and clean-up. The device work comes in through a factory, so the same run can
// be driven by a stand-in where no device exists.

#include "GpuPreprocessingPlan.h"
#include "StepTimes.h"

#include <functional>
#include <string>

class Reconstruction;

namespace recon {

// Processes `count` raw W x H radiographs of a batch in place; false when it
// stopped for a cancel (the batch is then not saved).
using BatchProcess = std::function<bool(int64_t batch, float* images, int count)>;
// Makes the device resources of a run, on the processing thread, before its
// first batch; they are released with the returned function, on the same thread.
using BatchProcessFactory = std::function<BatchProcess(const GpuPreprocessingPlan& plan, StepTimes& times)>;

PreprocessingSettings preprocessingSettings(const Reconstruction& engine);

// The threads that read a batch's radiographs into host memory, each holding
// one radiograph as read: one for each radiograph of a batch at most.
int loaderThreads(const Reconstruction& engine, const GpuPreprocessingPlan& plan);
BatchFilterSettings batchFilterSettings(const Reconstruction& engine);

// Runs the preprocessing of every projection into the processed-projections
// file. `deviceText` names the device in the progress message; `budget` is
// the padded samples per batch. A cancelled or failed run leaves no
// processed-projections file.
void preprocessInBatches(Reconstruction& engine, const std::string& deviceText, const BatchProcessFactory& makeProcess,
                         int64_t budget = kPreprocessingBudget);

// The batch layout lines the processor logs once its memory is allocated.
void logBatchLayout(const GpuPreprocessingPlan& plan, int64_t pitch, float waveLength);

// "\t<what> for batch <b> in <ms> ms", and the time added to the table under `step`.
void logBatchStep(StepTimes& times, const char* what, const char* step, int64_t batch, double ms);

}  // namespace recon
