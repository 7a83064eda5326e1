#include "ChunkCrew.h"

#include "ThreadCount.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

namespace kvr {

namespace {

inline void pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// Polls `ready` for a few microseconds: the chunks still running are short,
// and a job often follows another at once (the passes of a transform), so
// this spares most waits the sleep and the wake-up. Not longer: on a busy
// machine a spinning thread takes the processor from the one it waits for.
template <class Ready>
bool pollFor(Ready ready) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(30);
  while (!ready()) {
    if (std::chrono::steady_clock::now() > until) return false;
    for (int i = 0; i < 16; ++i) pause();
  }
  return true;
}

// One call of shareChunks. Helpers hold it by shared pointer: one that wakes
// after the caller has returned still finds it, sees no chunk left and lets go
// without touching the body.
struct Job {
  Job(int count_, int seats_, void (*body_)(void*, int), void* context_)
      : count(count_), seats(seats_), body(body_), context(context_) {}

  const int count;
  int seats;           // helpers that may still join; guarded by the crew's mutex
  bool woken = false;  // the first helper has woken the others; the same
  void (*const body)(void*, int);  // called only while the caller waits
  void* const context;
  std::atomic<int> next{0};
  std::atomic<int> done{0};
  std::atomic<bool> failed{false};
  std::mutex errorMutex;
  std::exception_ptr error;  // the first one

  std::mutex finishMutex;
  std::condition_variable finished;

  // Takes chunks until none is left. Every chunk taken counts as done, run
  // or skipped after a failure, so the caller's wait always ends.
  void work() {
    for (int c = next.fetch_add(1, std::memory_order_relaxed); c < count;
         c = next.fetch_add(1, std::memory_order_relaxed)) {
      if (!failed.load(std::memory_order_relaxed)) {
        try {
          body(context, c);
        } catch (...) {
          const std::lock_guard<std::mutex> lock(errorMutex);
          if (!failed.exchange(true)) error = std::current_exception();
        }
      }
      if (done.fetch_add(1, std::memory_order_acq_rel) + 1 == count) {
        const std::lock_guard<std::mutex> lock(finishMutex);
        finished.notify_all();
      }
    }
  }

  bool allDone() const { return done.load(std::memory_order_acquire) == count; }

  void waitUntilDone() {
    pollFor([this] { return allDone(); });
    std::unique_lock<std::mutex> lock(finishMutex);
    finished.wait(lock, [this] { return allDone(); });
  }
};

class Crew {
public:
  static Crew& instance() {
    // Never destroyed: helpers may still sleep on it while the process exits.
    static Crew* crew = new Crew;
    return *crew;
  }

  void post(const std::shared_ptr<Job>& job) {
    const int seats = job->seats;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      while (helpers_ < seats) {
        std::thread(&Crew::serve, this).detach();
        ++helpers_;
      }
      jobs_.push_back(job);
      open_.store(true, std::memory_order_release);
    }
    // One helper only, which wakes the others: woken threads tend to take
    // the processor of the thread that woke them, and the caller, which has
    // chunks to run, would lose it once per helper.
    wake_.notify_one();
  }

  void withdraw(const std::shared_ptr<Job>& job) {
    const std::lock_guard<std::mutex> lock(mutex_);
    jobs_.erase(std::remove(jobs_.begin(), jobs_.end(), job), jobs_.end());
    open_.store(!jobs_.empty(), std::memory_order_relaxed);
  }

private:
  void serve() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      if (jobs_.empty()) {
        lock.unlock();
        pollFor([this] { return open_.load(std::memory_order_acquire); });
        lock.lock();
      }
      wake_.wait(lock, [this] { return !jobs_.empty(); });
      std::shared_ptr<Job> job = jobs_.front();
      const int othersToWake = job->woken ? 0 : job->seats - 1;
      job->woken = true;
      if (--job->seats <= 0) jobs_.pop_front();
      open_.store(!jobs_.empty(), std::memory_order_relaxed);
      lock.unlock();
      for (int i = 0; i < othersToWake; ++i) wake_.notify_one();
      job->work();
      job.reset();
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::shared_ptr<Job>> jobs_;  // jobs with seats left
  std::atomic<bool> open_{false};          // jobs_ is not empty
  int helpers_ = 0;
};

}  // namespace

void shareChunks(int count, int threads, void (*body)(void*, int), void* context) {
  if (count <= 0) return;
  const int helpers = std::min({threads, count, maxThreadCount()}) - 1;
  if (helpers <= 0) {
    for (int c = 0; c < count; ++c) body(context, c);
    return;
  }
  const auto job = std::make_shared<Job>(count, helpers, body, context);
  Crew& crew = Crew::instance();
  crew.post(job);
  job->work();
  crew.withdraw(job);
  job->waitUntilDone();
  if (job->failed) std::rethrow_exception(job->error);
}

int threadsForNewTeam() {
  if (omp_get_active_level() >= omp_get_max_active_levels()) return 1;
  return omp_get_max_threads();
}

}  // namespace kvr
