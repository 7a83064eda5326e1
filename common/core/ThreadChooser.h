#pragma once
// How many threads a piece of work that runs again and again should use, from
// the wall times of its earlier runs. On an idle machine the most threads
// win; on a busy one fewer may, and which is best changes with the load. So
// every count from the most down by halves to one keeps a running mean of its
// times, the best one runs, and now and then another is tried again, the
// slower it was the more seldom.

#include <chrono>
#include <mutex>
#include <deque>

namespace kvr {

class ThreadChooser {
public:
  // The count for the next run, 1 .. most.
  int choose(int most);
  // The wall time of a run with `threads`.
  void record(int threads, double seconds);
  // The runs that try every count before the best is picked.
  static int firstRuns(int most);

  // Runs work(threads) with the chosen count and records its time.
  template <class Work>
  void run(int most, Work work) {
    if (most <= 1) return work(1);
    const int threads = choose(most);
    const auto start = std::chrono::steady_clock::now();
    work(threads);
    record(threads, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }

private:
  struct Option {
    int threads = 0;
    double mean = 0.0;  // seconds; 0 until a run
    int runs = 0;
    unsigned lastRun = 0;  // the call that last chose it
  };
  Option* option(int threads);  // with mutex_ held

  std::mutex mutex_;
  std::deque<Option> options_;  // a deque: Option pointers stay valid as it grows
  unsigned calls_ = 0;
};

}  // namespace kvr
