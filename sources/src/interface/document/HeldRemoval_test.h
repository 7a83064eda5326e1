#pragma once
// A removal for the run state that deletes nothing and waits for the test's
// word: it reports half of two files done, counts the removals begun and how
// many ran at once, and reports the failures it is given.

#include "interface/document/RunState.h"
#include "interface/testing/Gate.h"

#include <algorithm>
#include <atomic>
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
      gate_.wait();
      --running_;
      RemovalReport report;
      report.folder = folder;
      report.failed = failed;
      return report;
    };
  }
  void release() { gate_.open(); }
  int started() const { return started_; }
  int mostAtOnce() const { return mostAtOnce_; }
  ~HeldRemoval() { release(); }

private:
  kvr::test::Gate gate_;
  std::atomic<int> started_{0};
  std::atomic<int> running_{0};
  std::atomic<int> mostAtOnce_{0};
};

}  // namespace document::test
