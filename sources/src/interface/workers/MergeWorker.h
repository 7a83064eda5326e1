#pragma once
// The last stage of a full acquisition with scatter, on a worker thread: the
// Monte Carlo scatter of the sampled angles, interpolated between them, added
// to every projection of the World's projections folder and written beside it
// as raw float32 files.
//
// Always ends with finished(cancelled), after error(message) when it failed;
// the projections merged before a failure keep their files. cancel() is called
// directly from the GUI thread while start() is busy.

#include <QObject>
#include <QString>

#include <memory>
#include <mutex>
#include <vector>

#include "common/core/RunControl.h"
#include "common/image/MadeFrom.h"
#include "interface/workers/WorkerThread.h"
#include "world/World.h"

namespace runs {
class RunPlan;
}

class MergeWorker : public QObject, public workers::LoggedError {
  Q_OBJECT

public:
  static constexpr bool endsWithError = false;
  static constexpr bool deletesItself = false;

  explicit MergeWorker(World world, QObject* parent = nullptr);
  ~MergeWorker() override;

  void cancel();
  bool isCanceled();
  // The merged images the run wrote, once it has ended: what its Stop or
  // failure removes.
  const std::vector<kvr::FileIdentity>& written() const { return written_; }
  // The plan of the full run this merge ends (runs::ScatterMerge::setPlan). Before start().
  void setPlan(std::shared_ptr<runs::RunPlan> plan) { plan_ = std::move(plan); }

signals:
  void error(QString message);
  void finished(bool canceled);
  // Percent of the projections merged, and the seconds still to go.
  void progress(float currentProgress, float remainingTime);

public slots:
  void start();

private:
  World world_;
  std::mutex mutex_;
  bool canceled_ = false;
  RunControl control_;
  std::vector<kvr::FileIdentity> written_;
  std::shared_ptr<runs::RunPlan> plan_;
};
