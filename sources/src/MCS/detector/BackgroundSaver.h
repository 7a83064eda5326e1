#pragma once
// Writes files on a thread of its own, off the path of the computation that
// produces them: each save is a job, run one at a time in the order posted,
// except that a job still waiting when a newer one comes is dropped. For files
// rewritten with running sums after every batch, where only the newest
// content matters and a batch need not wait for the disk.

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace mcs {

class BackgroundSaver {
public:
  BackgroundSaver() = default;
  // Waits for the jobs; a failure is logged, not thrown.
  ~BackgroundSaver();
  BackgroundSaver(const BackgroundSaver&) = delete;
  BackgroundSaver& operator=(const BackgroundSaver&) = delete;

  // Queues job in place of any job not yet started. Rethrows, once, the
  // failure of an earlier job (that job's files are then not as they should be).
  void post(std::function<void()> job);
  // Returns when no job runs or waits; rethrows, once, the failure of a job.
  void wait();

private:
  void serve();
  void rethrowFailure(std::unique_lock<std::mutex>& lock);

  std::mutex mutex_;
  std::condition_variable idle_;
  std::function<void()> waiting_;
  bool running_ = false;  // serve() is on its way; it clears this as it ends
  std::exception_ptr failure_;
  std::thread thread_;
};

}  // namespace mcs
