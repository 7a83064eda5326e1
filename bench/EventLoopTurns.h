#pragma once
// How the GUI-thread benchmarks wait: by turning the event loop themselves,
// without sleeping, so that every turn is seen by the stall meter and no wait
// adds a stall of its own.

#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>

// Turns the event loop until `done` or the time-out (false then), calling
// `each` after every turn.
inline bool turnUntil(const std::function<bool()>& done, int timeoutMs, const std::function<void()>& each = {}) {
  QElapsedTimer waited;
  waited.start();
  while (!done()) {
    if (waited.elapsed() > timeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (each) each();
  }
  return true;
}

// Turns the event loop for `durationMs`.
inline void turnFor(int durationMs, const std::function<void()>& each = {}) {
  turnUntil([] { return false; }, durationMs, each);
}
