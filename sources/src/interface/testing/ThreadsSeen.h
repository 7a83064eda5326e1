#pragma once
// The threads some work ran on, noted by the work itself. A thread that is
// deleted on its finished() has posted, before its deletion, everything it
// sent to the thread that deletes it: once every thread noted is gone, what
// the work sent has been delivered.

#include <QPointer>
#include <QThread>

#include <algorithm>
#include <cstddef>
#include <mutex>
#include <vector>

namespace kvr::test {

class ThreadsSeen {
public:
  // Called by the work, on its thread.
  void noteCurrent() {
    const std::lock_guard<std::mutex> lock(mutex_);
    threads_.emplace_back(QThread::currentThread());
  }
  // `expected` threads noted, and every one of them deleted.
  bool allDeleted(std::size_t expected) const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return threads_.size() == expected &&
           std::all_of(threads_.begin(), threads_.end(), [](const QPointer<QThread>& t) { return t.isNull(); });
  }

private:
  mutable std::mutex mutex_;
  std::vector<QPointer<QThread>> threads_;
};

}  // namespace kvr::test
