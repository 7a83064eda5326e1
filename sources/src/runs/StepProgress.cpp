/*
 * Reports a run's steps through control_: phase() or start() sets the step that base() copies into
 * each report and unitDone() counts within it, and as only done_ is atomic, neither may overlap
 * unitDone().
 */
#include "runs/StepProgress.h"

namespace runs {

RunProgress StepProgress::base() const {
  RunProgress p;
  p.step = step_;
  p.stepIndex = stepIndex_;
  return p;
}

void StepProgress::phase(const std::string& text) {
  step_ = text;
  ++stepIndex_;
  total_ = 0;
  control_.report(base());
}

void StepProgress::start(std::int64_t total, const std::string& text) {
  step_ = text;
  ++stepIndex_;
  total_ = total;
  done_ = 0;
  start_ = std::chrono::steady_clock::now();
  RunProgress p = base();
  p.done = 0;
  p.total = total;
  p.fraction = 0.0;
  control_.report(p);
}

void StepProgress::unitDone(std::int64_t current) {
  const std::int64_t done = ++done_;
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  RunProgress p = base();
  p.current = current;
  p.done = done;
  p.total = total_;
  p.fraction = total_ > 0 ? double(done) / double(total_) : -1.0;
  // With 1 unit of 4 done after 10 s, 10 / 0.25 - 10 leaves 30 s.
  if (p.fraction > 0.0) p.remainingSeconds = elapsed / p.fraction - elapsed;
  control_.report(p);
}

}  // namespace runs
