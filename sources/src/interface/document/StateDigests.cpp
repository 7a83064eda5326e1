#include "interface/document/StateDigests.h"

#include "common/core/Log.h"
#include "common/core/UserMessage.h"

#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#ifdef __linux__
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <exception>
#include <optional>
#include <utility>

namespace document {

namespace {

// The digests yield to the window's thread: taken beside the redraw an edit
// brings, at the same priority they held its longest stretch of a 5000-part
// scene 0.1 s longer on a busy machine. Five steps of nice give the window
// three times their share of a core they both want; the lowest priority
// (nice 19, a seventieth of a share) would starve them beside a run on every
// core, and the start of a reconstruction waits for them. Linux sets a
// thread's priority by its nice value alone (Qt's priorities other than idle
// leave it as it is), and never lowers it again without privileges: the
// thread is the digests' own, lowered once from the one that started it.
constexpr int kYieldSteps = 5;

void yieldToTheWindow() {
  thread_local bool lowered = false;
  if (std::exchange(lowered, true)) return;
#ifdef __linux__
  const auto thread = static_cast<id_t>(syscall(SYS_gettid));
  errno = 0;
  const int nice = getpriority(PRIO_PROCESS, thread);
  if (errno == 0) setpriority(PRIO_PROCESS, thread, std::min(nice + kYieldSteps, 19));
#else
  QThread::currentThread()->setPriority(QThread::LowPriority);
#endif
}

}  // namespace

const setup::SetUpDigests* takenDigests(const DigestsFuture& digests) {
  if (!digests.valid() || digests.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return nullptr;
  try {
    return &digests.get();
  } catch (const std::exception&) {
    // Dropped unkept: nothing asks after those.
    return nullptr;
  }
}

struct StateDigests::Job {
  std::optional<World> world;
  std::promise<setup::SetUpDigests> promise;
  bool kept = false;
};

StateDigests::StateDigests(QObject* parent) : QObject(parent) {
  pool_.setMaxThreadCount(1);
  connect(&watcher_, &QFutureWatcherBase::finished, this, &StateDigests::finishRunning);
}

StateDigests::~StateDigests() { watcher_.waitForFinished(); }

void StateDigests::take(World world) {
  ++state_;
  currentJob_.reset();
  dropUnkept();
  auto job = std::make_shared<Job>();
  job->world = std::move(world);
  current_ = job->promise.get_future().share();
  currentJob_ = job;
  waiting_.push_back(std::move(job));
  if (!running_) startNext();
}

DigestsFuture StateDigests::keep() {
  if (currentJob_) currentJob_->kept = true;
  return current_;
}

void StateDigests::adopt(DigestsFuture digests) {
  ++state_;
  current_ = std::move(digests);
  currentJob_.reset();
  dropUnkept();
}

void StateDigests::forget() {
  ++state_;
  current_ = DigestsFuture();
  currentJob_.reset();
  dropUnkept();
}

void StateDigests::dropUnkept() {
  waiting_.erase(std::remove_if(waiting_.begin(), waiting_.end(),
                                [](const std::shared_ptr<Job>& job) { return !job->kept; }),
                 waiting_.end());
}

// A set-up whose digests cannot be taken has empty ones, which no record
// holds: its results count as another set-up's, and nothing waits for them.
void StateDigests::startNext() {
  if (waiting_.empty()) return;
  running_ = std::move(waiting_.front());
  waiting_.pop_front();
  watcher_.setFuture(QtConcurrent::run(&pool_, [job = running_, take = take_] {
    yieldToTheWindow();
    setup::SetUpDigests digests;
    try {
      digests = take(*job->world);
    } catch (const std::exception& e) {
      KVR_LOG(warning) << "The set-up's digests could not be taken: " << kvr::messageForUser(e.what());
    }
    // The copy goes now; the job may be kept a while.
    job->world.reset();
    job->promise.set_value(std::move(digests));
  }));
}

void StateDigests::finishRunning() {
  if (!running_ || !watcher_.isFinished()) return;
  running_.reset();
  startNext();
  emit taken();
}

}  // namespace document
