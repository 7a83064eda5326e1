/*
 * Runs one render job from settings stored beforehand; they are read without a lock, so they must
 * be set before the thread starts. A non-empty acquisition folder selects a full run, else a World
 * of one projection a preview, else a plain render under the prefix. Progress and cancellation
 * both pass through control_.
 */
#include "interface/workers/RendererWorker.h"

#include "common/core/ApplicationConstants.h"
#include "common/core/Log.h"
#include "interface/workers/WorkerThread.h"
#include "runs/RenderRun.h"

#include <utility>

RendererWorker::RendererWorker(World world, QObject* parent) : QObject(parent), world_(std::move(world)) {
  // The renderer reports from its computing threads; the signal reaches the
  // owner queued, in the order of emission.
  control_.setProgressCallback([this](const RunProgress& p) {
    emit progress(static_cast<int>(p.current), static_cast<int>(p.done), static_cast<int>(p.total), p.unitSeconds,
                  p.stepIndex);
  });
}

RendererWorker::~RendererWorker() = default;

void RendererWorker::setOutputDirectory(const std::string& prefix) { outputPrefix_ = prefix; }

void RendererWorker::setImageFormat(const std::string& format) { imageFormat_ = format; }

void RendererWorker::start() {
  if (hold_) hold_();
  const bool ran = workers::runReportingErrors(this, tr("Unknown error encountered"), [this] {
    runs::RenderRun run(world_, control_);
    run.setImageFormat(imageFormat_);
    run.setProgram(APPLICATION_NAME);
    if (spectrum_) run.setSpectrum(*spectrum_);
    // Tested before the projection count: with a folder set, even n == 1 is acquired, not
    // previewed.
    if (!acquisitionFolder_.empty()) {
      run.setReplacing(replacing_);
      if (digests_) run.setDigests(*digests_);
      if (record_) run.setRecorder(record_, acquisitionFolder_);
      run.setPlan(plan_);
      try {
        run.acquire(acquisitionFolder_);
      } catch (...) {
        // `run` dies as the exception leaves the lambda, so its list is copied out before error is
        // emitted.
        written_ = run.written();
        throw;
      }
      written_ = run.written();
    } else if (world_.n == 1) {
      run.preview(outputPrefix_, whenWhole_);
    } else {
      run.render(outputPrefix_);
    }
  });
  if (!ran) return;
  // Read after the run returned, so a cancel during the last image still gives finished(true).
  emit finished(control_.isCancelled());
}

void RendererWorker::cancel() {
  KVR_LOG(info) << "Canceling simulation.";
  control_.cancel();
}
