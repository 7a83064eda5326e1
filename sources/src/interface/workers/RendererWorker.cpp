#include "interface/workers/RendererWorker.h"

#include "common/core/Log.h"
#include "runs/RenderRun.h"

#include <exception>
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
  try {
    runs::RenderRun run(world_, control_);
    run.setImageFormat(imageFormat_);
    run.render(outputPrefix_);
  } catch (const std::exception& e) {
    emit error(QString::fromStdString(e.what()));
    return;
  } catch (...) {
    emit error(tr("Unknwown error encountered"));
    return;
  }
  emit finished(control_.isCancelled());
}

void RendererWorker::cancel() {
  KVR_LOG(info) << "Canceling simulation.";
  control_.cancel();
}
