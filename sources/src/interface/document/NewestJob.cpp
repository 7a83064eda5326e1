/*
 * Gives each run a thread of its own and takes its end back on the job's thread, through the
 * finished signal. Requests and cancels move generation_ on, which marks earlier runs as
 * overtaken. No member is locked, so calls belong on the job's thread.
 */
#include "interface/document/NewestJob.h"

#include "common/core/Log.h"

#include <QThread>

#include <utility>

namespace document {

NewestJob::NewestJob(QString what, QObject* parent) : QObject(parent), what_(std::move(what)) {}

NewestJob::~NewestJob() {
  cancel();
  if (!wait(kCloseWaitMs))
    KVR_LOG(warning) << "A computation of " << what_.toStdString() << " was still running when the window closed";
}

void NewestJob::request(Make make) {
  ++generation_;
  if (running_) {
    control_->cancel();
    waiting_ = std::move(make);
    return;
  }
  waiting_ = nullptr;
  start(std::move(make));
}

void NewestJob::cancel() {
  ++generation_;
  waiting_ = nullptr;
  if (control_) control_->cancel();
}

bool NewestJob::wait(unsigned long timeoutMs) { return !thread_ || thread_->wait(timeoutMs); }

void NewestJob::start(Make make) {
  running_ = true;
  ++started_;
  // Three requests in a row make it 1, 2, 3: the first ends with 1 against 3, not the newest.
  const std::uint64_t generation = generation_;
  Run run = make();
  auto control = std::make_shared<RunControl>();
  control_ = control;
  QThread* thread = QThread::create([work = std::move(run.work), control] { work(*control); });
  thread_ = thread;
  connect(thread, &QThread::finished, thread, &QObject::deleteLater);
  connect(thread, &QThread::finished, this, [this, generation, ended = std::move(run.ended)] {
    // Cleared first, so that a request from `ended` starts at once instead of waiting.
    running_ = false;
    ended(generation == generation_);
    // What `ended` asked for started already, else the waiting one starts now.
    if (!running_ && waiting_) start(std::exchange(waiting_, nullptr));
  });
  thread->start(QThread::LowPriority);
}

}  // namespace document
