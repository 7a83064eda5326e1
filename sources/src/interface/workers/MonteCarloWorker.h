#pragma once
// The photon Monte Carlo engine on a worker thread, for the projection tab:
// a scatter preview at the preview angle, the scatter of every n-th angle of
// a tomography, or photon tracks for the 3-D view. The worker simulates its
// own copy of the World; the engine is made inside start(), on the worker's
// thread.
//
// Ends with finished(cancelled), or with error(message) alone when it failed.
// cancel() is called directly from the GUI thread while start() is busy.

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

class MonteCarloWorker : public QObject, public workers::LoggedError {
  Q_OBJECT

public:
  static constexpr bool endsWithError = true;
  static constexpr bool deletesItself = false;

  explicit MonteCarloWorker(World world, QObject* parent = nullptr);
  ~MonteCarloWorker() override;

  // Set by the owner before the thread starts: photon tracks instead of
  // images (never together with fullTomography), and the scatter of the
  // whole tomography instead of a preview.
  bool drawPhotons = false;
  bool fullTomography = false;
  // The plan of the full run whose scatter stage this is: the images'
  // commits are held to it (runs::ScatterRun::setPlan).
  std::shared_ptr<runs::RunPlan> plan;

  // The image files the run wrote, as they were left; read once finished()
  // or error() has been emitted.
  const std::vector<kvr::FileIdentity>& written() const { return written_; }
  // The set-up the run computes, which the run does not change: the merge
  // of its scatter records its Monte Carlo settings.
  const World& world() const { return world_; }

signals:
  void finished(bool bCancelled);
  void error(QString errorMessage);
  // A percentage of the current step and its remaining seconds, or -1 and -1
  // for a phase without a count.
  void progress(float currentProgress, float remainingTime, QString stepName);

public slots:
  void start();
  void cancel();
  bool canceled();

private:
  void run();

  std::mutex mutex_;
  bool cancelFlag_ = false;
  World world_;
  RunControl control_;
  std::vector<kvr::FileIdentity> written_;
};
