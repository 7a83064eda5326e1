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
      workers::runReportingErrors(this, tr("Unknown error encountered"), [this, &result] {
        result = runs::ReconstructionSetup(world_).run(
            sliceId_, control_, [this](const std::vector<std::string>& files) { return askToReplace(files); });
      });
  // A Stop that came after the result took its name stopped nothing: the
  // result stands, with its record.
  if (ran) emit finished(result.empty());
}

// The run holds the projections folder's lock while it waits: no other run
// changes the names it looked at before the answer comes.
bool ReconstructionWorker::askToReplace(const std::vector<std::string>& files) {
  QStringList paths;
  for (const std::string& file : files) paths << QString::fromStdString(file);
  {
    const std::lock_guard<std::mutex> lock(answerMutex_);
    answer_.reset();
    if (noOneAsks_) return false;
  }
  emit replaceAsked(paths);
  std::unique_lock<std::mutex> lock(answerMutex_);
  answered_.wait(lock, [this] { return answer_.has_value() || noOneAsks_ || control_.isCancelled(); });
  return answer_.value_or(false) && !noOneAsks_ && !control_.isCancelled();
}

void ReconstructionWorker::answerReplace(bool yes) {
  const std::lock_guard<std::mutex> lock(answerMutex_);
  answer_ = yes;
  answered_.notify_all();
}

void ReconstructionWorker::stopAsking() {
  const std::lock_guard<std::mutex> lock(answerMutex_);
  noOneAsks_ = true;
  answered_.notify_all();
}

void ReconstructionWorker::cancel() {
  control_.cancel();
  // A wait for the answer ends with the cancel.
  const std::lock_guard<std::mutex> lock(answerMutex_);
  answered_.notify_all();
}
