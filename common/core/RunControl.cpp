/*
 * Reaches the mutex and flag through pointers, whether the token's own or the caller's, so
 * cancelling and polling need no second path.
 */
#include "RunControl.h"

#include <utility>

RunControl::RunControl() : mutex_(&ownMutex_), cancelled_(&ownFlag_) {}

RunControl::RunControl(std::mutex& mutex, bool& cancelled) : mutex_(&mutex), cancelled_(&cancelled) {}

void RunControl::cancel() {
  std::lock_guard<std::mutex> lock(*mutex_);
  *cancelled_ = true;
}

bool RunControl::isCancelled() const {
  std::lock_guard<std::mutex> lock(*mutex_);
  return *cancelled_;
}

void RunControl::setProgressCallback(ProgressCallback callback) { progress_ = std::move(callback); }

// Reads progress_ without the mutex.
void RunControl::report(const RunProgress& progress) const {
  if (progress_) progress_(progress);
}
