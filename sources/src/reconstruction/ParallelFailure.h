#pragma once
// Exceptions must not leave an OpenMP parallel region (the runtime would
// terminate the program). Loop bodies run through `capture`; the first failure
// is kept, later iterations see `failed()` and skip their work, and `rethrow`
// raises the kept exception on the calling thread after the loop.

#include <atomic>
#include <exception>
#include <mutex>

namespace recon {

class ParallelFailure {
public:
  template <class Body>
  void capture(Body&& body) noexcept {
    if (failed()) return;
    try {
      body();
    } catch (...) {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!first_) first_ = std::current_exception();
      failed_.store(true);
    }
  }

  bool failed() const { return failed_.load(); }

  void rethrow() const {
    if (first_) std::rethrow_exception(first_);
  }

private:
  std::atomic<bool> failed_{false};
  std::mutex mutex_;
  std::exception_ptr first_;
};

}  // namespace recon
