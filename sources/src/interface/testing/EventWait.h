#pragma once
// Waiting in a test for what the event loop brings: queued signals, timers,
// the end of work on other threads.

#include <functional>

namespace kvr::test {

// How long a test waits for something the program is sure to do before it
// calls it a failure: far beyond what any step takes, so that on a busy
// machine (a whole suite beside other work, two cores) a step that is merely
// slow still passes, and only one that never comes fails.
constexpr int kPatientMs = 60000;

// Processes events until the condition holds or the time is up; returns the
// condition's last value.
bool waitFor(const std::function<bool()>& condition, int timeoutMs = kPatientMs);

// Delivers every event posted so far (queued signals and calls, deferred
// deletions) and the timers that are due, without waiting for more: what
// the steps already done have sent reaches its receivers before the test
// looks or acts.
void deliverPostedEvents();

// Processes events for a while (queued signals, timers, repaints). Not a way
// to wait for the program: for the negative checks that nothing comes within
// a time, after what would bring it has been delivered.
void settle(int ms = 50);

}  // namespace kvr::test
