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
  std::string result;
  const bool ran =
      workers::runReportingErrors(this, tr("Unknown error encountered"),
                                  [this, &result] { result = runs::ReconstructionSetup(world_).run(sliceId_, control_); });
  // A Stop that came after the result took its name stopped nothing: the
  // result stands, with its record.
  if (ran) emit finished(result.empty());
}

void ReconstructionWorker::cancel() { control_.cancel(); }
