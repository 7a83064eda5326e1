/*
 * Keeps one due time that each change pushes back, and settles once the given clock reaches it.
 * The owner calls restart on a change, waits for remaining, then calls settle, which says true
 * once.
 */
#include "interface/document/Debounce.h"

#include <utility>

Debounce::Clock Debounce::steadyClock() {
  return [] { return std::chrono::steady_clock::now(); };
}

Debounce::Debounce(std::chrono::milliseconds delay, Clock clock) : delay_(delay), clock_(std::move(clock)) {}

void Debounce::restart() {
  pending_ = true;
  due_ = clock_() + delay_;
}

void Debounce::cancel() { pending_ = false; }

std::chrono::milliseconds Debounce::remaining() const {
  if (!pending_) return std::chrono::milliseconds(0);
  const auto now = clock_();
  if (now >= due_) return std::chrono::milliseconds(0);
  // Rounded up: a look-again after the remaining time finds the change due.
  return std::chrono::ceil<std::chrono::milliseconds>(due_ - now);
}

bool Debounce::settle() {
  // Due includes the instant due_ itself, in step with remaining giving zero.
  if (!pending_ || clock_() < due_) return false;
  pending_ = false;
  return true;
}
