#pragma once
// A removal for the run state that deletes nothing and waits for the test's
// word: it reports half of two files done, counts the removals begun and how
// many ran at once, keeps the folders in the order their removals began, and
// reports the failures it is given.

#include "interface/document/RunState.h"
#include "interface/testing/Gate.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace document::test {

class HeldRemoval {
public:
  RunState::Removal removal(std::vector<std::string> failed = {}) {
    return [this, failed](const std::string& folder, ResultKind, const RemovalProgress& progress) {
      return hold(folder, failed, progress);
    };
  }
  // The same for a listed removal (a new series' clean-up); the files it was
  // given, the last time, are kept for the test.
  RunState::ListedRemoval listedRemoval(std::vector<std::string> failed = {}) {
    return [this, failed](const std::vector<runs::Vouched>& files, const RemovalProgress& progress) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        listed_.clear();
        for (const runs::Vouched& file : files) listed_.push_back(file.file);
      }
      return hold({}, failed, progress);
    };
  }
  std::vector<std::string> listed() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return listed_;
  }
  std::vector<std::string> begun() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return begun_;
  }
  void release() { gate_.open(); }
  int started() const { return started_; }
  int mostAtOnce() const { return mostAtOnce_; }
  ~HeldRemoval() { release(); }

private:
  RemovalReport hold(const std::string& folder, const std::vector<std::string>& failed,
                     const RemovalProgress& progress) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      begun_.push_back(folder);
    }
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
  }

  mutable std::mutex mutex_;
  std::vector<std::string> listed_, begun_;
  kvr::test::Gate gate_;
  std::atomic<int> started_{0};
  std::atomic<int> running_{0};
  std::atomic<int> mostAtOnce_{0};
};

}  // namespace document::test
