#pragma once
// Who works on the open project's result folders now: a full run's chain
// (its clean-up, renderer, Monte Carlo stage and merge), a reconstruction, or
// a removal of stale results. They never overlap: a removal waits (on its own
// thread) while work holds the folders, and work starts only when no other
// work holds them and no removal is asked for or running. A run's own
// clean-up deletes under the run's mark. The GUI thread never waits: it is
// told when the last removal has ended.

#include "runs/Removal.h"
#include "world/ResultFiles.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <set>
#include <utility>
#include <vector>

class QThread;
class QTimer;

class RunState : public QObject {
  Q_OBJECT

public:
  // What a removal of a kind does in place of the rule; tests replace it (a
  // removal that blocks or fails).
  using Removal = std::function<RemovalReport(const std::string& folder, ResultKind kind, const RemovalProgress&)>;
  // What a listed removal does with the files it is given, each vouched for
  // (runs::removeVouched); tests replace it.
  using ListedRemoval = std::function<RemovalReport(const std::vector<runs::Vouched>& files, const RemovalProgress&)>;
  // The files a listed removal deletes, listed on its thread once it holds
  // the folders; an exception deletes nothing and is reported as a failure.
  using List = std::function<std::vector<runs::Vouched>()>;
  // The project's folders as it names them now (runs::ProjectFolders::of);
  // may throw, naming a folder whose link leads nowhere.
  using Project = std::function<runs::ProjectFolders()>;

  // The folders' mark, shared with the removal threads and with the marks a
  // run holds, which may outlive this object (a window closed during a run).
  struct Folders;

  // The work that holds the folders.
  enum class Work { None, RunChain, Reconstruction };

  // A work's hold of the folders; released when it goes, whatever owns it by then.
  class RunMark {
  public:
    RunMark() = default;
    RunMark(std::shared_ptr<Folders> folders, std::uint64_t id) : folders_(std::move(folders)), id_(id) {}
    RunMark(RunMark&& other) noexcept = default;
    RunMark& operator=(RunMark&& other) noexcept;
    RunMark(const RunMark&) = delete;
    RunMark& operator=(const RunMark&) = delete;
    ~RunMark() { release(); }
    void release();
    explicit operator bool() const { return folders_ != nullptr; }

  private:
    friend class RunState;
    std::shared_ptr<Folders> folders_;
    std::uint64_t id_ = 0;
  };

  explicit RunState(QObject* parent = nullptr);
  // Waits a bounded time for the removals still running; one that still
  // waits for a run keeps what it needs by itself.
  ~RunState() override;

  // The folders for a full run's chain, or for a reconstruction: an empty
  // mark when work holds them or a removal is asked for or running.
  RunMark tryStartRun() { return tryStart(Work::RunChain); }
  RunMark tryStartReconstruction() { return tryStart(Work::Reconstruction); }
  // The work that holds the folders now.
  Work work() const;
  // A run's chain holds the folders.
  bool runInProgress() const { return work() == Work::RunChain; }
  // Work holds the folders or a removal is asked for or running.
  bool busy() const { return work() != Work::None || removalsRunning_ > 0; }

  // Deletes the results of that kind in `folder` on a thread of its own, once
  // no work holds the folders, or at once between the stages of the work
  // whose mark is given (a run's clean-up before its renderer); removalStarted
  // is emitted before this returns. What goes is what the records of the
  // project (setProject; without one, a project whose every folder is
  // `folder`) vouch for there (runs::vouchedFor), taken on that thread.
  // A removal of that kind and folder that is asked for and has not begun yet
  // deletes what this one would: nothing more is asked (false). So a burst of
  // requests makes at most one removal running and one waiting per kind and folder.
  // Removals take the folders one at a time, in the order they were asked
  // for (those of the work whose mark they are given first, while it holds
  // them), but that what is made from other results goes before those
  // (volumes before the merged series, that before the radiographs): their
  // records vouch for it only while the files they name are there.
  bool remove(ResultKind kind, const std::string& folder, const RunMark* under = nullptr);
  // One removal of a gesture's list.
  struct Asked {
    ResultKind kind;
    std::string folder;
  };
  // A gesture's removals, asked for together as remove() asks each: they
  // wait as one, so that they take the folders down the chain of made files
  // (the volumes and the preprocessed stacks, then the merged series, then
  // the series they were made from) whoever asks, and removalStarted is
  // emitted in that order. Those asked for already and not begun are not
  // asked again. How many were asked.
  int remove(std::vector<Asked> removals);
  // How far down the chain of made files a kind is: 0 for what is made from
  // the others, then what those are made from.
  static int madeLater(ResultKind kind);
  // The same for the files `list` gives (a new series' clean-up, from the
  // records of what the old one made), told as a removal of `kind` in
  // `folder`: whoever follows removals of that kind follows it.
  bool removeListed(ResultKind kind, const std::string& folder, List list, const RunMark* under = nullptr);
  int removalsRunning() const { return removalsRunning_; }
  // A removal of that kind and folder is asked for or running: what it
  // deletes is as good as gone.
  bool removing(ResultKind kind, const std::string& folder) const { return removing_.count({kind, folder}) > 0; }
  // What the removals that ended with the last removalsDone could not delete,
  // one line each; empty when they deleted everything.
  const QStringList& failures() const { return failures_; }
  // Waits up to timeoutMs for every removal; false when one still runs.
  bool waitForRemovals(unsigned long timeoutMs);
  void setRemoval(Removal removal) { removal_ = std::move(removal); }
  void setListedRemoval(ListedRemoval removal) { listedRemoval_ = std::move(removal); }
  // Asked on this thread, when a removal is asked for, for the folders it
  // takes: those of the open project at that moment.
  void setProject(Project project) { project_ = std::move(project); }

signals:
  void removalStarted(ResultKind kind, const QString& folder);
  void removalEnded(ResultKind kind, const QString& folder);
  // Files deleted and files to delete, summed over the removals running.
  void removalProgress(int done, int total);
  // Every removal asked for has ended; a run that waited for them may start.
  void removalsDone();

private:
  struct Progress;
  using Job = std::function<RemovalReport(const RemovalProgress&)>;
  RunMark tryStart(Work work);
  // What a removal of that kind in `folder` does on its thread: the
  // replaced removal, or what the project's records vouch for there.
  Job jobFor(ResultKind kind, const std::string& folder) const;
  bool startRemoval(ResultKind kind, const std::string& folder, Job job, const RunMark* under);
  // The thread of a removal asked for (Folders::ask) under the work's `mark` (0 for none).
  void launchRemoval(ResultKind kind, const std::string& folder, Job job, std::uint64_t mark);
  void publishProgress();

  std::shared_ptr<Folders> folders_;
  List vouchedNow(ResultKind kind, const std::string& folder) const;

  Removal removal_;
  ListedRemoval listedRemoval_;
  Project project_;
  int removalsRunning_ = 0;
  // The removals asked for and not ended, by kind and folder.
  std::multiset<std::pair<ResultKind, std::string>> removing_;
  QStringList failures_;
  std::vector<QPointer<QThread>> threads_;
  std::vector<std::shared_ptr<Progress>> progress_;
  QTimer* progressTimer_ = nullptr;
};
