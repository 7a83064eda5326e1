#include "interface/workers/MergeWorker.h"

#include "runs/ScatterMerge.h"

#include <exception>
#include <utility>
#include "common/core/Errors.h"
#include "common/core/UserMessage.h"

MergeWorker::MergeWorker(World world, QObject* parent)
    : QObject(parent), world_(std::move(world)), control_(mutex_, canceled_) {
  // Reported after every projection merged; the merge's opening report (none
  // done yet) is not one.
  control_.setProgressCallback([this](const RunProgress& p) {
    if (p.current < 0) return;
    emit progress(float(p.fraction * 100.0), float(p.remainingSeconds));
  });
}

MergeWorker::~MergeWorker() = default;

void MergeWorker::cancel() { control_.cancel(); }

bool MergeWorker::isCanceled() { return control_.isCancelled(); }

void MergeWorker::start() {
  QString message;
  runs::ScatterMerge merge(world_, control_);
  merge.setPlan(plan_);
  try {
    merge.run();
  } catch (const std::exception& e) {
    message = tr("Error while merging the analytical and scatter images:\n") + QString::fromStdString(kvr::messageForUser(e.what()));
    setErrorLogged(kvr::wasLogged(e));
  } catch (...) {
    message = tr("Error while merging the analytical and scatter images: unknown error.");
    setErrorLogged(false);
  }
  written_ = merge.written();
  // Logged by the owner's handler, unless it was where it was thrown.
  if (!message.isEmpty()) emit error(message);
  emit finished(isCanceled());
}
