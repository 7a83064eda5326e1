/*
 * Ends the whole program with a failure when the object outlives its time limit, using a thread
 * that sleeps on a condition variable.
 */
#include "Watchdog.h"

#include <cstdio>
#include <cstdlib>

namespace kvr::test {

Watchdog::Watchdog(std::string what, std::chrono::seconds limit) {
  thread_ = std::thread([this, what = std::move(what), limit] {
    std::unique_lock<std::mutex> lock(mutex_);
    if (ended_.wait_for(lock, limit, [this] { return done_; })) return;
    std::fprintf(stderr, "FAILED: %s did not end within %lld s: it waits for ever\n", what.c_str(),
                 static_cast<long long>(limit.count()));
    std::fflush(stderr);
    // The hung thread cannot be joined: the program ends without it.
    std::_Exit(EXIT_FAILURE);
  });
}

Watchdog::~Watchdog() {
  {
    // Setting the flag under the mutex keeps the notification from falling between the thread's
    // check and its sleep.
    std::lock_guard<std::mutex> lock(mutex_);
    done_ = true;
  }
  ended_.notify_all();
  thread_.join();
}

}  // namespace kvr::test
