#pragma once
// One computation at a time off the window's thread, of which only the
// newest request counts: the set-up's figures, asked for again at each step
// of a dragged slider. A request while one runs cancels it (its control says
// so) and waits in its place, a newer request taking the waiting place; the
// waiting one is made when its turn comes, of the input as it is then. The
// end of each is told on the job's thread, with whether it is still the
// newest: no request or cancel() came since it began. The job's end waits a
// bounded time for the one still running.

#include "common/core/RunControl.h"

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>

class QThread;

namespace document {

// A QObject for the ends its threads queue to it, which go with it.
class NewestJob : public QObject {
public:
  // One run: `work` on a thread of its own with the control a newer request
  // cancels; `ended` on the job's thread once it has returned (unless the
  // job has gone), told whether the run is still the newest.
  struct Run {
    std::function<void(const RunControl&)> work;
    std::function<void(bool newest)> ended;
  };
  // Makes the run when its turn comes.
  using Make = std::function<Run()>;

  // `what` names the computation in the log, should the job's end find it running.
  explicit NewestJob(QString what, QObject* parent = nullptr);
  // Cancels and waits up to kCloseWaitMs for the run still going.
  ~NewestJob() override;
  static constexpr unsigned long kCloseWaitMs = 5000;

  // Starts the run now, or, while one runs, cancels it and waits for it.
  void request(Make make);
  // The running one is cancelled and no longer the newest; the waiting one dropped.
  void cancel();
  // Waits up to timeoutMs for the run going; false when it still runs.
  bool wait(unsigned long timeoutMs);
  bool running() const { return running_; }
  bool waiting() const { return static_cast<bool>(waiting_); }
  // Runs begun so far.
  int started() const { return started_; }

private:
  void start(Make make);

  const QString what_;
  bool running_ = false;
  Make waiting_;
  int started_ = 0;
  // Numbers the requests and cancels: a run is the newest while its number is the last.
  std::uint64_t generation_ = 0;
  std::shared_ptr<RunControl> control_;
  QPointer<QThread> thread_;
};

}  // namespace document
