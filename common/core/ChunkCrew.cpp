#include "ChunkCrew.h"

#include "Log.h"
#include "MemoryRoom.h"
#include "ThreadCount.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace kvr {

namespace {

inline void pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// Polls `ready` for a few microseconds (Patience): the chunks still running
// are short, and a job often follows another at once, so this spares most
// waits the sleep and the wake-up. Not longer by default: on a busy machine a
// spinning thread takes the processor from the one it waits for.
template <class Ready>
bool pollFor(Ready ready, int microseconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(microseconds);
  while (!ready()) {
    if (std::chrono::steady_clock::now() > until) return false;
    for (int i = 0; i < 16; ++i) pause();
  }
  return true;
}

// One call of sharePhases. Helpers hold it by shared pointer: one that wakes
// after the caller has returned still finds it, sees that every phase has
// ended and lets go without touching the body.
struct Job {
  Job(const int* counts_, int phases_, int seats_, void (*body_)(void*, int, int), void* context_, Patience patience_)
      : counts(counts_, counts_ + phases_), phases(phases_), seats(seats_), body(body_), context(context_),
        patience(patience_),
        done(new std::atomic<int>[static_cast<size_t>(phases_)]) {
    for (int p = 0; p < phases; ++p) done[p].store(0, std::memory_order_relaxed);
    const int first = firstFrom(0);
    phase.store(first, std::memory_order_relaxed);
    cursor.store(at(first), std::memory_order_relaxed);
  }

  const std::vector<int> counts;
  const int phases;
  int seats;           // helpers that may still join; guarded by the crew's mutex
  bool woken = false;  // the first helper has woken the others; guarded by the same mutex
  void (*const body)(void*, int, int);  // called only while the caller waits
  void* const context;
  const Patience patience;
  // The phase being taken (high half) and its next chunk (low half), in one
  // word, so that a chunk is never taken under the wrong phase.
  std::atomic<std::uint64_t> cursor{0};
  std::unique_ptr<std::atomic<int>[]> done;  // chunks ended, per phase
  std::atomic<int> phase{0};                 // phases once every phase has ended
  std::atomic<bool> failed{false};
  std::mutex errorMutex;
  std::exception_ptr error;  // the first one

  std::mutex phaseMutex;
  std::condition_variable phaseChanged;

  static std::uint64_t at(int p) { return static_cast<std::uint64_t>(p) << 32; }
  int firstFrom(int p) const {
    while (p < phases && counts[static_cast<size_t>(p)] <= 0) ++p;
    return p;
  }

  void run(int p, int c) {
    if (failed.load(std::memory_order_relaxed)) return;
    try {
      body(context, p, c);
    } catch (...) {
      const std::lock_guard<std::mutex> lock(errorMutex);
      if (!failed.exchange(true)) error = std::current_exception();
    }
  }

  // Run by whichever thread ended the last chunk of phase p: the next phase
  // starts at once, without a trip through the caller.
  void advance(int p) {
    const int next = firstFrom(p + 1);
    cursor.store(at(next), std::memory_order_release);
    {
      const std::lock_guard<std::mutex> lock(phaseMutex);
      phase.store(next, std::memory_order_release);
    }
    phaseChanged.notify_all();
  }

  void waitPast(int p) {
    const auto later = [this, p] { return phase.load(std::memory_order_acquire) > p; };
    if (pollFor(later, patience.phaseEndMicroseconds)) return;
    std::unique_lock<std::mutex> lock(phaseMutex);
    phaseChanged.wait(lock, later);
  }

  // Takes chunks, phase after phase, until every phase has ended. Every chunk
  // taken counts as ended, run or skipped after a failure, so the phases
  // always move on.
  void work() {
    for (;;) {
      const std::uint64_t taken = cursor.fetch_add(1, std::memory_order_acq_rel);
      const int p = static_cast<int>(taken >> 32);
      const int c = static_cast<int>(taken & 0xffffffffu);
      if (p >= phases) return;
      if (c >= counts[static_cast<size_t>(p)]) {
        waitPast(p);  // the chunks of p still running end, and p + 1 starts
        continue;
      }
      run(p, c);
      if (done[p].fetch_add(1, std::memory_order_acq_rel) + 1 == counts[static_cast<size_t>(p)]) advance(p);
    }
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
      while (helpers_ < seats && startHelper()) ++helpers_;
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
  // A helper that cannot start (its stack does not fit under a data or
  // address-space limit: EAGAIN) leaves its chunks to the caller and the
  // helpers that run: the work ends as it would, on fewer threads. Said once.
  bool startHelper() {
    try {
      std::thread(&Crew::serve, this).detach();
      return true;
    } catch (const std::system_error& e) {
      if (!refusalSaid_) {
        refusalSaid_ = true;
        const MemoryRoom room = memoryRoom();
        KVR_LOG(info) << "A helper thread could not start (" << e.code().message() << "): "
                      << boundName(room.bound) << " leaves the program " << std::llround(room.free() / 1e6)
                      << " MB of memory, which a thread's stack may not fit in; the work goes on with "
                      << helpers_ + 1 << " thread(s)";
      }
      return false;
    }
  }

  void serve() {
    std::unique_lock<std::mutex> lock(mutex_);
    int patience = Patience().nextJobMicroseconds;  // that of the job served last
    for (;;) {
      if (jobs_.empty()) {
        lock.unlock();
        pollFor([this] { return open_.load(std::memory_order_acquire); }, patience);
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
      patience = job->patience.nextJobMicroseconds;
      job.reset();
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::shared_ptr<Job>> jobs_;  // jobs with seats left
  std::atomic<bool> open_{false};          // jobs_ is not empty
  int helpers_ = 0;
  bool refusalSaid_ = false;
};

}  // namespace

void sharePhases(const int* counts, int phases, int threads, void (*body)(void*, int, int), void* context,
                 Patience patience) {
  const int most = *std::max_element(counts, counts + phases);
  if (most <= 0) return;
  const int helpers = std::min({threads, most, maxThreadCount()}) - 1;
  if (helpers <= 0) {
    for (int p = 0; p < phases; ++p)
      for (int c = 0; c < counts[p]; ++c) body(context, p, c);
    return;
  }
  const auto job = std::make_shared<Job>(counts, phases, helpers, body, context, patience);
  Crew& crew = Crew::instance();
  crew.post(job);
  job->work();  // returns once every phase has ended
  crew.withdraw(job);
  if (job->failed) std::rethrow_exception(job->error);
}

int threadsForNewTeam() {
  if (omp_get_active_level() >= omp_get_max_active_levels()) return 1;
  return omp_get_max_threads();
}

}  // namespace kvr
