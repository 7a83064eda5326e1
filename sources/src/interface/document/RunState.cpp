#include "interface/document/RunState.h"

#include "common/core/ApplicationConstants.h"
#include "common/core/FolderLock.h"
#include "common/core/Log.h"
#include "common/core/UserMessage.h"
#include "interface/document/FailureText.h"

#include <QDeadlineTimer>
#include <QThread>
#include <QTimer>

#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <utility>

// The mark itself. Test-and-set happen under one lock; a removal sleeps on
// the condition until the work's mark goes (or, under that mark, until no
// other removal deletes).
struct RunState::Folders {
  using Removal = std::pair<std::string, ResultKind>;

  std::mutex mutex;
  std::condition_variable idle;
  Work work = Work::None;
  // The mark of the work that holds the folders; 0 when none.
  std::uint64_t workMark = 0;
  std::uint64_t lastMark = 0;
  bool removing = false;
  // Removals asked for that have not taken the folders yet, in the order
  // they were asked for, each with the mark of the work it is part of (0 for
  // none). They take the folders in that order, but that the removals of
  // what is made from other results go before those of what it is made from
  // (volumes and caches before the merged series, that before the
  // radiographs): their records vouch for them as this project's only while
  // the images they name are there.
  std::vector<std::pair<Removal, std::uint64_t>> waiting;

  // False when that removal waits already.
  bool ask(const Removal& removal, std::uint64_t mark) {
    std::lock_guard<std::mutex> lock(mutex);
    return askLocked(removal, mark);
  }
  // The removals that wait from now on, all asked before any may take the
  // folders; those waiting already are left out.
  std::vector<Removal> askAll(const std::vector<Removal>& removals) {
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<Removal> asked;
    for (const Removal& removal : removals)
      if (askLocked(removal, 0)) asked.push_back(removal);
    return asked;
  }
  bool askLocked(const Removal& removal, std::uint64_t mark) {
    if (std::any_of(waiting.begin(), waiting.end(), [&removal](const auto& w) { return w.first == removal; }))
      return false;
    waiting.emplace_back(removal, mark);
    return true;
  }
  // The removal begins: it lists the folder after this, so whatever a request
  // coalesced into it was meant to delete, it deletes.
  void acquire(const Removal& removal) {
    std::unique_lock<std::mutex> lock(mutex);
    idle.wait(lock, [this, &removal] { return !removing && nextToGo() == removal; });
    removing = true;
    waiting.erase(std::find_if(waiting.begin(), waiting.end(), [&removal](const auto& w) { return w.first == removal; }));
  }
  // The first removal asked for that may take the folders now: none while
  // work holds them, but those under its mark.
  std::optional<Removal> nextToGo() const {
    std::optional<Removal> next;
    for (const auto& [removal, mark] : waiting)
      if ((workMark == 0 || workMark == mark) &&
          (!next || RunState::madeLater(removal.second) < RunState::madeLater(next->second)))
        next = removal;
    return next;
  }
  void releaseRemoval() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      removing = false;
    }
    idle.notify_all();
  }
  // The new work's mark, or 0 when the folders are held.
  std::uint64_t tryAcquireForWork(Work what) {
    std::lock_guard<std::mutex> lock(mutex);
    if (removing || workMark != 0) return 0;
    work = what;
    workMark = ++lastMark;
    return workMark;
  }
  void releaseWork(std::uint64_t mark) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      if (workMark != mark) return;
      work = Work::None;
      workMark = 0;
    }
    idle.notify_all();
  }
  Work heldBy() {
    std::lock_guard<std::mutex> lock(mutex);
    return work;
  }
};

// A removal's counts, written by its thread and read by the GUI's timer.
struct RunState::Progress {
  std::atomic<std::size_t> done{0};
  std::atomic<std::size_t> total{0};
};

namespace {
constexpr unsigned long kRemovalWaitMs = 5000;
constexpr int kProgressIntervalMs = 100;

// Releases the folders on every path out of a removal.
class Hold {
public:
  Hold(RunState::Folders& folders, const RunState::Folders::Removal& removal);
  ~Hold();
  Hold(const Hold&) = delete;
  Hold& operator=(const Hold&) = delete;

private:
  RunState::Folders& folders_;
};

// What a removal hands back to the GUI thread.
struct Outcome {
  RemovalReport report;
  QString error;
};

// The folder locked for a removal, so that no other program's run starts
// writing it meanwhile; a run of another process that holds it keeps its
// files and the removal is refused, naming it. This program's own runs are
// kept apart by the folders' mark, and a folder that cannot be locked (read
// only, no locks on its file system) is left to the removal to report.
std::unique_ptr<kvr::FolderLock> lockForRemoval(const std::string& folder) {
  boost::system::error_code ignored;
  if (folder.empty() || !boost::filesystem::is_directory(folder, ignored)) return nullptr;
  try {
    return std::make_unique<kvr::FolderLock>(folder, APPLICATION_NAME);
  } catch (const kvr::FolderInUse& e) {
    if (e.holder().isThisProcess()) return nullptr;
    throw std::runtime_error("Nothing is deleted in " + kvr::excerpt(folder) + ": another run writes into it (" +
                             e.holder().text() + ")");
  } catch (const std::runtime_error& e) {
    KVR_LOG(warning) << e.what();
    return nullptr;
  }
}

QStringList failureLines(const Outcome& outcome) {
  QStringList lines;
  const QString folder = QString::fromStdString(outcome.report.folder);
  if (!outcome.error.isEmpty()) lines << folder + ": " + outcome.error;
  if (!outcome.report.listingError.empty())
    lines << folder + ": " + QString::fromStdString(outcome.report.listingError);
  for (const std::string& file : outcome.report.failed) lines << QString::fromStdString(file);
  return lines;
}
}  // namespace

Hold::Hold(RunState::Folders& folders, const RunState::Folders::Removal& removal) : folders_(folders) {
  folders_.acquire(removal);
}
Hold::~Hold() { folders_.releaseRemoval(); }

RunState::RunMark& RunState::RunMark::operator=(RunMark&& other) noexcept {
  if (this != &other) {
    release();
    folders_ = std::move(other.folders_);
    id_ = other.id_;
  }
  return *this;
}

void RunState::RunMark::release() {
  if (!folders_) return;
  folders_->releaseWork(id_);
  folders_.reset();
}

RunState::RunState(QObject* parent)
    : QObject(parent),
      folders_(std::make_shared<Folders>()),
      listedRemoval_([](const std::vector<runs::Vouched>& files, const RemovalProgress& progress) {
        return runs::removeVouched(files, progress);
      }) {
  progressTimer_ = new QTimer(this);
  progressTimer_->setInterval(kProgressIntervalMs);
  connect(progressTimer_, &QTimer::timeout, this, &RunState::publishProgress);
}

RunState::~RunState() {
  if (!waitForRemovals(kRemovalWaitMs))
    KVR_LOG(warning) << "A removal of result files was still running when the project closed";
}

// The volumes and the preprocessed stacks are made from the merged series or
// the radiographs, the merged series from the radiographs.
int RunState::madeLater(ResultKind kind) {
  switch (kind) {
    case ResultKind::Reconstructions:
    case ResultKind::Temporary:
      return 0;
    case ResultKind::Scatter:
      return 1;
    case ResultKind::Projections:
    case ResultKind::Preview:
      break;
  }
  return 2;
}

RunState::RunMark RunState::tryStart(Work work) {
  // A removal asked for may not have taken the folders yet: it goes first.
  if (removalsRunning_ > 0) return RunMark();
  const std::uint64_t mark = folders_->tryAcquireForWork(work);
  return mark == 0 ? RunMark() : RunMark(folders_, mark);
}

RunState::Work RunState::work() const { return folders_->heldBy(); }

bool RunState::remove(ResultKind kind, const std::string& folder, const RunMark* under) {
  return startRemoval(kind, folder, jobFor(kind, folder), under);
}

int RunState::remove(std::vector<Asked> removals) {
  std::stable_sort(removals.begin(), removals.end(),
                   [](const Asked& a, const Asked& b) { return madeLater(a.kind) < madeLater(b.kind); });
  std::vector<Folders::Removal> wanted;
  for (const Asked& removal : removals) wanted.emplace_back(removal.folder, removal.kind);
  // Each removal's job is made before any is asked: the project's folders as they are named now.
  std::vector<Job> jobs;
  for (const Asked& removal : removals) jobs.push_back(jobFor(removal.kind, removal.folder));
  const std::vector<Folders::Removal> asked = folders_->askAll(wanted);
  for (std::size_t i = 0; i < wanted.size(); ++i)
    if (std::find(asked.begin(), asked.end(), wanted[i]) != asked.end())
      launchRemoval(wanted[i].second, wanted[i].first, std::move(jobs[i]), 0);
  return int(asked.size());
}

RunState::Job RunState::jobFor(ResultKind kind, const std::string& folder) const {
  if (!removal_)
    return [removal = listedRemoval_, list = vouchedNow(kind, folder)](const RemovalProgress& progress) {
      return removal(list(), progress);
    };
  return [removal = removal_, folder, kind](const RemovalProgress& progress) { return removal(folder, kind, progress); };
}

// The folders are resolved now, as the project names them at the moment of
// the request; the records are read on the removal's thread.
RunState::List RunState::vouchedNow(ResultKind kind, const std::string& folder) const {
  try {
    const runs::ProjectFolders folders = project_ ? project_() : runs::ProjectFolders::allIn(folder);
    return [folders, kind] { return runs::vouchedFor(folders, kind); };
  } catch (const std::exception& e) {
    return [why = std::string(e.what())]() -> std::vector<runs::Vouched> { throw std::runtime_error(why); };
  }
}

bool RunState::removeListed(ResultKind kind, const std::string& folder, List list, const RunMark* under) {
  return startRemoval(kind, folder,
                      [removal = listedRemoval_, list = std::move(list)](const RemovalProgress& progress) {
                        return removal(list(), progress);
                      },
                      under);
}

bool RunState::startRemoval(ResultKind kind, const std::string& folder, Job job, const RunMark* under) {
  const std::uint64_t mark = under && under->folders_ == folders_ ? under->id_ : 0;
  if (!folders_->ask({folder, kind}, mark)) return false;
  launchRemoval(kind, folder, std::move(job), mark);
  return true;
}

void RunState::launchRemoval(ResultKind kind, const std::string& folder, Job job, std::uint64_t mark) {
  if (removalsRunning_ == 0) {
    failures_.clear();
    progress_.clear();
  }
  auto outcome = std::make_shared<Outcome>();
  auto progress = std::make_shared<Progress>();
  // The thread reads nothing of this object: the project may be closed while it waits.
  QThread* thread = QThread::create([folders = folders_, job = std::move(job), folder, kind, mark, outcome, progress] {
    Hold hold(*folders, {folder, kind});
    std::unique_ptr<kvr::FolderLock> lock;
    outcome->error = document::failureOf([&] {
                       // Under a run's mark the run holds the lock itself.
                       if (mark == 0) lock = lockForRemoval(folder);
                       outcome->report = job([progress](std::size_t done, std::size_t total) {
                         progress->total = total;
                         progress->done = done;
                       });
                     }).value_or(QString());
    outcome->report.folder = folder;
  });
  connect(thread, &QThread::finished, thread, &QObject::deleteLater);
  const QString name = QString::fromStdString(folder);
  // Told on this thread once the removal's thread has ended.
  connect(thread, &QThread::finished, this, [this, kind, folder, name, outcome] {
    if (!outcome->error.isEmpty()) KVR_LOG(error) << outcome->error.toStdString();
    failures_ << failureLines(*outcome);
    removing_.erase(removing_.find({kind, folder}));
    emit removalEnded(kind, name);
    if (--removalsRunning_ > 0) return;
    progressTimer_->stop();
    publishProgress();
    emit removalsDone();
  });
  ++removalsRunning_;
  removing_.emplace(kind, folder);
  progress_.push_back(progress);
  threads_.erase(std::remove(threads_.begin(), threads_.end(), nullptr), threads_.end());
  threads_.emplace_back(thread);
  emit removalStarted(kind, name);
  if (!progressTimer_->isActive()) progressTimer_->start();
  thread->start(QThread::InheritPriority);
}

void RunState::publishProgress() {
  std::size_t done = 0, total = 0;
  for (const auto& p : progress_) {
    done += p->done;
    total += p->total;
  }
  emit removalProgress(static_cast<int>(done), static_cast<int>(total));
}

bool RunState::waitForRemovals(unsigned long timeoutMs) {
  // One time limit for them all: removals waiting for one run end together.
  const QDeadlineTimer deadline(static_cast<qint64>(timeoutMs));
  bool ended = true;
  for (const QPointer<QThread>& thread : threads_)
    if (thread && !thread->wait(deadline)) ended = false;
  return ended;
}
