#include "interface/workers/ReconstructionWorker.h"

#include "interface/workers/WorkerThread.h"

#include <utility>

ReconstructionWorker::ReconstructionWorker(World world, int sliceId, QObject* parent)
    : QObject(parent), world_(std::move(world)), sliceId_(sliceId) {
  control_.setProgressCallback([this](const RunProgress& p) {
    emit progress(float(p.fraction), float(p.remainingSeconds), QString::fromStdString(p.step));
  });
}

ReconstructionWorker::~ReconstructionWorker() = default;

runs::ReconstructionImages ReconstructionWorker::prepare(const World& world) {
  return runs::ReconstructionSetup(world).prepare();
}

std::string ReconstructionWorker::outputFolder(const World& world) {
  return runs::ReconstructionSetup(world).outputFolder();
}

void ReconstructionWorker::start() {
  const bool ran =
      workers::runReportingErrors(this, tr("Unknown error encountered"),
                                  [this] { runs::ReconstructionSetup(world_).run(sliceId_, control_); });
  if (ran) emit finished(control_.isCancelled());
}

void ReconstructionWorker::cancel() { control_.cancel(); }
