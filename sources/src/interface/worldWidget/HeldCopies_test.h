#pragma once
// The mesh copies of the scene editor's hand-overs, held until the test lets
// them go (5 s at most); the real copy then runs.

#include "interface/worldWidget/ProjectMeshFiles.h"

#include <boost/filesystem/path.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace kvr::test {

class HeldCopies {
public:
  HeldCopies()
      : replacement_([this](const boost::filesystem::path& given, const boost::filesystem::path& folder, bool copy) {
          {
            std::unique_lock<std::mutex> lock(mutex_);
            opened_.wait_for(lock, std::chrono::seconds(5), [this] { return open_; });
          }
          const boost::filesystem::path key = projectMeshKey(given, folder, copy);
          ++done_;
          return key;
        }) {}
  ~HeldCopies() { release(); }
  void release() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      open_ = true;
    }
    opened_.notify_all();
  }
  int done() const { return done_; }

private:
  std::mutex mutex_;
  std::condition_variable opened_;
  bool open_ = false;
  std::atomic<int> done_{0};
  ScopedMeshKeyFunction replacement_;
};

}  // namespace kvr::test
