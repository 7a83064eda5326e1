#include "interface/workers/MonteCarloWorker.h"

#include "common/core/Log.h"
#include "interface/bus/WorldAccessor.h"
#include "interface/workers/WorkerThread.h"
#include "runs/ScatterRun.h"

#include <omp.h>

#include <exception>
#include <utility>

namespace {

// Percentages for a counted step; -1 stays -1 for a phase without a count.
float percent(double fraction) { return fraction < 0.0 ? -1.0f : float(fraction * 100.0); }

}  // namespace

MonteCarloWorker::MonteCarloWorker(World world, QObject* parent)
    : QObject(parent), world_(std::move(world)), control_(mutex_, cancelFlag_) {
  control_.setProgressCallback([this](const RunProgress& p) {
    emit progress(percent(p.fraction), float(p.remainingSeconds), QString::fromStdString(p.step));
  });
}

MonteCarloWorker::~MonteCarloWorker() = default;

void MonteCarloWorker::run() {
  const runs::ScatterRequest request = drawPhotons      ? runs::ScatterRequest::photonTracks
                                       : fullTomography ? runs::ScatterRequest::tomography
                                                        : runs::ScatterRequest::preview;
  runs::ScatterRun scatter(world_, request, control_);
  if (fullTomography) scatter.setPlan(plan);
  // Called from the engine's tracking threads: the bus delivers them queued to
  // the 3-D view on the GUI thread.
  if (drawPhotons)
    scatter.setDrawFunctions(
        [](glm::vec3 position, glm::vec3 colour) { WorldAccessor::notifyDrawPoint(position, colour); },
        [](glm::vec3 start, glm::vec3 end, glm::vec3 colour) { WorldAccessor::notifyDrawSegment(start, end, colour); });

  // The engine opens its own thread teams for its CPU loops: they run nested
  // inside the one-thread region below, on the threads the World asks for.
  omp_set_max_active_levels(omp_get_supported_active_levels());
  std::exception_ptr failure;
#pragma omp parallel num_threads(1)
  {
    try {
      scatter.run();
    } catch (...) {
      failure = std::current_exception();
    }
  }
  written_ = scatter.written();
  if (failure) std::rethrow_exception(failure);
}

void MonteCarloWorker::start() {
  if (workers::runReportingErrors(this, tr("Unknown error encountered"), [this] { run(); })) emit finished(canceled());
}

void MonteCarloWorker::cancel() {
  KVR_LOG(info) << "Canceling simulation.";
  control_.cancel();
}

bool MonteCarloWorker::canceled() { return control_.isCancelled(); }
