#pragma once
// The progress line of a console run:
// "\r<step>Progress: <pct> %  sampled image time <seconds> s", the seconds
// summed over the images that printed (each over the thread count),
// rewritten in place at most every 0.5 s. Called from several rendering
// threads at once; one call at a time holds the state. The line is ended
// before the lines that say how the run ended.

#include <chrono>
#include <mutex>
#include <ostream>

class ConsoleProgress {
public:
  using Clock = std::chrono::steady_clock;

  explicit ConsoleProgress(std::ostream& out, Clock::time_point start = Clock::now());

  // current: unused; sum of total images of series `step` (0 projections,
  // 1 references, 2 darks) saved; runTime: seconds of the last image.
  void report(int current, int sum, int total, double runTime, int step, Clock::time_point now = Clock::now());

  double accumulatedRunTime() const { return accumulated_; }

  // Ends the progress line with a line break, when one was printed since the
  // last end: the next line of the console starts on a line of its own.
  void endLine();

private:
  std::ostream& out_;
  std::mutex mutex_;
  double accumulated_ = 0.0;
  Clock::time_point lastPrint_;
  bool lineOpen_ = false;
};
