#include "ThreadChooser.h"

#include <vector>

namespace kvr {

namespace {

// Each count is run this many times before the means are compared.
constexpr int kFirstRuns = 2;
// A count other than the best is tried again after this many runs times the
// square of how much slower it was: one twice as slow after 64 runs, one that
// lost by far (many threads on a busy machine) seldom, so trying costs little.
constexpr double kTryAfter = 16.0;
// Weight of a new time in the running mean: recent loads count most.
constexpr double kNewWeight = 0.25;

}  // namespace

int ThreadChooser::firstRuns(int most) {
  int counts = 1;
  for (int t = most; t > 1; t /= 2) ++counts;
  return most <= 1 ? 0 : kFirstRuns * counts;
}

ThreadChooser::Option* ThreadChooser::option(int threads) {
  for (Option& o : options_)
    if (o.threads == threads) return &o;
  options_.push_back(Option{threads, 0.0, 0, calls_});
  return &options_.back();
}

int ThreadChooser::choose(int most) {
  if (most <= 1) return 1;
  const std::lock_guard<std::mutex> lock(mutex_);
  ++calls_;
  // The counts most, most / 2, ... 1; the first not yet run enough goes first.
  std::vector<Option*> options;
  for (int t = most; t > 1; t /= 2) options.push_back(option(t));
  options.push_back(option(1));
  Option* best = nullptr;
  for (Option* o : options) {
    if (o->runs < kFirstRuns) return o->threads;
    if (best == nullptr || o->mean < best->mean) best = o;
  }
  Option* due = best;
  for (Option* o : options) {
    const double slower = o->mean / best->mean;
    if (o != best && static_cast<double>(calls_ - o->lastRun) >= kTryAfter * slower * slower &&
        (due == best || o->lastRun < due->lastRun))
      due = o;
  }
  due->lastRun = calls_;
  return due->threads;
}

void ThreadChooser::record(int threads, double seconds) {
  const std::lock_guard<std::mutex> lock(mutex_);
  Option& o = *option(threads);
  o.mean = o.runs == 0 ? seconds : (1.0 - kNewWeight) * o.mean + kNewWeight * seconds;
  ++o.runs;
}

}  // namespace kvr
