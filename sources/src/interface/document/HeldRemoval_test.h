#pragma once
// A removal for the run state that deletes nothing and waits for the test's
// word: it reports half of two files done, counts the removals begun and how
// many ran at once, and reports the failures it is given.

#include "interface/document/RunState.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace document::test {

class HeldRemoval {
public:
  RunState::Removal removal(std::vector<std::string> failed = {}) {
    return [this, failed](const std::string& folder, ResultKind, const RemovalProgress& progress) {
      ++started_;
      const int now = ++running_;
      int seen = mostAtOnce_;
      while (now > seen && !mostAtOnce_.compare_exchange_weak(seen, now)) {
      }
      if (progress) progress(1, 2);
      {
        std::unique_lock<std::mutex> lock(mutex_);
        opened_.wait(lock, [this] { return open_; });
      }
      --running_;
      RemovalReport report;
      report.folder = folder;
      report.failed = failed;
      return report;
    };
  }
  void release() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      open_ = true;
    }
    opened_.notify_all();
  }
  int started() const { return started_; }
  int mostAtOnce() const { return mostAtOnce_; }
  ~HeldRemoval() { release(); }

private:
  std::mutex mutex_;
  std::condition_variable opened_;
  bool open_ = false;
  std::atomic<int> started_{0};
  std::atomic<int> running_{0};
  std::atomic<int> mostAtOnce_{0};
};

}  // namespace document::test
