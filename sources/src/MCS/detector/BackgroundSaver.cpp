/*
 * Runs posted jobs on one thread that lives only while there is work. post() fills the single
 * waiting slot and starts serve() if none runs; serve() empties the slot until it finds nothing
 * there, and wait() blocks for that. The mutex guards the slot, running_ and the failure, but is
 * released during a job.
 */
#include "MCS/detector/BackgroundSaver.h"

#include <utility>

#include "common/core/Log.h"
#include "common/core/UserMessage.h"

namespace mcs {

BackgroundSaver::~BackgroundSaver() {
  try {
    wait();
  } catch (const std::exception& e) {
    KVR_LOG(error) << "Saving the detector images failed: " << kvr::messageForUser(e.what());
  } catch (...) {
    KVR_LOG(error) << "Saving the detector images failed";
  }
}

void BackgroundSaver::post(std::function<void()> job) {
  std::unique_lock<std::mutex> lock(mutex_);
  waiting_ = std::move(job);
  if (!running_) {
    // The last thread has cleared running_ as its final step under the lock:
    // it is ending, and joins at once.
    if (thread_.joinable()) thread_.join();
    running_ = true;
    thread_ = std::thread(&BackgroundSaver::serve, this);
  }
  // Comes last, so the new job is already queued even when this throws an earlier failure.
  rethrowFailure(lock);
}

void BackgroundSaver::wait() {
  std::unique_lock<std::mutex> lock(mutex_);
  idle_.wait(lock, [this] { return !running_; });
  if (thread_.joinable()) thread_.join();
  rethrowFailure(lock);
}

void BackgroundSaver::rethrowFailure(std::unique_lock<std::mutex>&) {
  if (!failure_) return;
  std::exception_ptr failure = std::exchange(failure_, nullptr);
  std::rethrow_exception(failure);
}

void BackgroundSaver::serve() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (waiting_) {
    std::function<void()> job = std::exchange(waiting_, nullptr);
    lock.unlock();
    std::exception_ptr failure;
    try {
      job();
    } catch (...) {
      failure = std::current_exception();
    }
    lock.lock();
    // A later failure replaces one not yet reported.
    if (failure) failure_ = failure;
  }
  running_ = false;
  idle_.notify_all();
}

}  // namespace mcs
