#pragma once
// What a long run shares with whoever started it: a cancel request that any
// thread may make at any moment, and the progress the run reports back.
//
// The run polls isCancelled() between its units of work (images, energy bands,
// batches, slabs) and then returns normally, leaving what it finished; the
// owner reads isCancelled() afterwards to tell a cancelled run from a complete
// one. Failures are exceptions, never a cancel.
//
// cancel() only takes a mutex for a moment, so the GUI thread may call it
// directly while the run's thread is busy. It is not async-signal-safe: a
// signal handler must hand the request to a thread (sigwait, a self-pipe)
// that calls it.

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

// One progress report. A step is a phase of the run with a text of its own;
// counts are those of the step, -1 where the step has none.
struct RunProgress {
  std::string step;
  int stepIndex = 0;               // place of the step in the run (renderer: 0 projections, 1 flats, 2 darks)
  std::int64_t current = -1;       // index of the unit just finished; -1 when none (a step begins)
  std::int64_t done = -1;          // units of the step finished so far
  std::int64_t total = -1;         // units of the step
  double fraction = -1.0;          // of the step, 0 .. 1; -1 when unknown
  double remainingSeconds = -1.0;  // of the step or the run, as the run knows it; -1 when unknown
  double unitSeconds = 0.0;        // work time of the unit just finished
};

class RunControl {
public:
  // Called from the run's threads, possibly several at once: it must be thread-safe.
  using ProgressCallback = std::function<void(const RunProgress&)>;

  // A token with a flag of its own.
  RunControl();
  // A token over a flag kept elsewhere, read and written under that mutex only;
  // both must outlive the token.
  RunControl(std::mutex& mutex, bool& cancelled);
  RunControl(const RunControl&) = delete;
  RunControl& operator=(const RunControl&) = delete;

  void cancel();
  bool isCancelled() const;

  // Set before the run starts; an empty callback drops the reports.
  void setProgressCallback(ProgressCallback callback);
  void report(const RunProgress& progress) const;

private:
  std::mutex ownMutex_;
  bool ownFlag_ = false;
  std::mutex* mutex_;
  bool* cancelled_;
  ProgressCallback progress_;
};
