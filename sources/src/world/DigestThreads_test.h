#pragma once
// The threads the set-up's digests are taken on (setup::setDigestHook), noted
// while it lives: a test proves by it that the window's thread took none.

#include "world/SetUpLooks.h"

#include <algorithm>
#include <mutex>
#include <thread>
#include <vector>

namespace setup::test {

class DigestThreads {
public:
  DigestThreads()
      : before_(setDigestHook([this] {
          const std::lock_guard<std::mutex> lock(mutex_);
          threads_.push_back(std::this_thread::get_id());
        })) {}
  ~DigestThreads() { setDigestHook(before_); }
  DigestThreads(const DigestThreads&) = delete;
  DigestThreads& operator=(const DigestThreads&) = delete;

  // How many were taken on the calling thread.
  int here() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return int(std::count(threads_.begin(), threads_.end(), std::this_thread::get_id()));
  }
  int all() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return int(threads_.size());
  }

private:
  mutable std::mutex mutex_;
  std::vector<std::thread::id> threads_;
  DigestHook before_;
};

}  // namespace setup::test
