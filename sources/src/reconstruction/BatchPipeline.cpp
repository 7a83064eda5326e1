#include "BatchPipeline.h"

#include "common/core/Log.h"
#include "StepTimes.h"

#include <chrono>
#include <thread>

namespace recon {

namespace {

const char* const kStartTexts[] = {"\tLoading started for batch:", "\tProcessing started for batch:",
                                   "\tSaving started for batch:"};

// Joins a role's thread on every way out of run(), exceptions included.
struct Joiner {
  std::thread& thread;
  ~Joiner() {
    if (thread.joinable()) thread.join();
  }
};

}  // namespace

BatchPipeline::BatchPipeline(int64_t batchCount, std::function<bool()> isCanceled)
    : batchCount_(batchCount),
      isCanceled_(std::move(isCanceled)),
      loaded_(size_t(batchCount), 0),
      processed_(size_t(batchCount), 0),
      saved_(size_t(batchCount), 0) {}

bool BatchPipeline::stopping() const { return failed_.load() || (isCanceled_ && isCanceled_()); }

void BatchPipeline::run(const Roles& roles) {
  std::thread loader, saver;
  {
    Joiner joinLoader{loader}, joinSaver{saver};
    try {
      loader = std::thread([this, &roles] { runRole(Load, roles.load); });
      saver = std::thread([this, &roles] { runRole(Save, roles.save); });
    } catch (...) {
      fail(std::current_exception());  // releases a role already started
    }
    if (!failed_) runRole(Process, roles.process, roles.prepareProcess);
  }
  if (firstError_) std::rethrow_exception(firstError_);
}

void BatchPipeline::runRole(Role role, const Stage& stage, const std::function<void()>& prepare) noexcept {
  try {
    if (prepare) prepare();
    for (int64_t b = 0; b < batchCount_; ++b) {
      const Stopwatch waiting;
      if (!waitFor(role, b) || stopping()) return;
      KVR_LOG(debug) << kStartTexts[role] << b << " after waiting " << waiting.ms() << " ms";
      if (!stage(b)) return;
      markDone(role, b);
    }
  } catch (...) {
    fail(std::current_exception());
  }
}

bool BatchPipeline::ready(Role role, int64_t batch) const {
  switch (role) {
    case Load:
      // The batch before it back from the device, and room for it among the
      // batches held: the saver frees them as it goes, and a saver slower
      // than the device would otherwise leave every batch in memory.
      return batch == 0 || (processed_[size_t(batch - 1)] && (batch < kBatchesHeld || saved_[size_t(batch - kBatchesHeld)]));
    case Process:
      return loaded_[size_t(batch)];
    default:
      return processed_[size_t(batch)];
  }
}

// Polls every 10 ms as well as on each change: the cancel flag lives in the
// engine and signals nobody. It is read with the pipeline's lock released.
bool BatchPipeline::waitFor(Role role, int64_t batch) {
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      if (ready(role, batch)) return true;
      if (failed_) return false;
      changed_.wait_for(lock, std::chrono::milliseconds(10));
      if (ready(role, batch)) return true;
    }
    if (stopping()) return false;
  }
}

void BatchPipeline::markDone(Role role, int64_t batch) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (role == Load) loaded_[size_t(batch)] = 1;
    if (role == Process) processed_[size_t(batch)] = 1;
    if (role == Save) saved_[size_t(batch)] = 1;
  }
  changed_.notify_all();
}

void BatchPipeline::fail(std::exception_ptr error) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!firstError_) firstError_ = error;
    failed_ = true;
  }
  changed_.notify_all();
}

}  // namespace recon
