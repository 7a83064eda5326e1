#pragma once
// The three-role pipeline of the GPU preprocessing: a loader reads the images
// of a batch into host memory, a processor sends them through the device and
// back, a saver writes them to the file. Batch b is loaded only once batch b - 1
// is back from the device and batch b - 3 is saved, so at most three batches
// are in host memory and reading overlaps the saving of earlier batches.
//
// Nothing waits forever: a wait ends when its batch is ready, when the run is
// cancelled, or when another role has failed; a failure in any role stops the
// other two, and run() rethrows it once all three have ended.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <vector>

namespace recon {

class BatchPipeline {
public:
  // A role's work on one batch; false when it stopped for a cancel.
  using Stage = std::function<bool(int64_t batch)>;
  struct Roles {
    Stage load, process, save;
    // Run by the processor before it waits for batch 0 (device set-up
    // overlaps the loading of the first batch); may be empty.
    std::function<void()> prepareProcess;
  };

  // Batches in host memory at once: one being loaded, one on the device or
  // waiting to be saved, one being saved.
  static constexpr int64_t kBatchesHeld = 3;
  // The threads run() starts besides the caller's: the loader's and the saver's.
  static constexpr int kThreadsOfItsOwn = 2;

  BatchPipeline(int64_t batchCount, std::function<bool()> isCanceled);
  BatchPipeline(const BatchPipeline&) = delete;
  BatchPipeline& operator=(const BatchPipeline&) = delete;

  // Loader and saver on threads of their own, the processor on the calling
  // thread (where the device was made current). Returns when all three ended.
  void run(const Roles& roles);

  // True once the run was cancelled or a role failed: long stages poll it.
  bool stopping() const;

private:
  enum Role { Load = 0, Process = 1, Save = 2 };

  void runRole(Role role, const Stage& stage, const std::function<void()>& prepare = {}) noexcept;
  bool ready(Role role, int64_t batch) const;
  bool waitFor(Role role, int64_t batch);
  void markDone(Role role, int64_t batch);
  void fail(std::exception_ptr error);

  const int64_t batchCount_;
  const std::function<bool()> isCanceled_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<char> loaded_, processed_, saved_;
  std::atomic<bool> failed_{false};
  std::exception_ptr firstError_;
};

}  // namespace recon
