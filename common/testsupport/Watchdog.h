#pragma once
// A test of code that must never wait on a file (a named pipe without a
// writer, /dev/zero behind a link) would, on a regression, hang the whole
// suite. While a Watchdog lives, a scope that lasts longer than its limit
// ends the test program at once, failing, with a line naming what hung.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace kvr::test {

class Watchdog {
public:
  // The limit is generous: the guarded code ends in milliseconds, or never.
  explicit Watchdog(std::string what, std::chrono::seconds limit = std::chrono::seconds(60));
  ~Watchdog();
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

private:
  std::mutex mutex_;
  std::condition_variable ended_;
  bool done_ = false;
  std::thread thread_;
};

}  // namespace kvr::test
