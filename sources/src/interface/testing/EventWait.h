#pragma once
// Waiting in a test for what the event loop brings: queued signals, timers,
// the end of work on other threads.

#include <functional>

namespace kvr::test {

// Processes events until the condition holds or the time is up; returns the
// condition's last value.
bool waitFor(const std::function<bool()>& condition, int timeoutMs = 5000);

// Processes events for a while (queued signals, timers, repaints).
void settle(int ms = 50);

}  // namespace kvr::test
