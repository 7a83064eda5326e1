#pragma once
// A plain debounce: a burst of changes closer than the delay settles once,
// the delay after the last of them. It keeps no timer of its own; its owner
// asks it when to look again, so a test drives it with a clock of its own.

#include <chrono>
#include <functional>

class Debounce {
public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  // The steady clock of the machine.
  static Clock steadyClock();

  Debounce(std::chrono::milliseconds delay, Clock clock);

  // A change now: the settling moves to now + delay.
  void restart();
  // Nothing pending any more.
  void cancel();
  bool pending() const { return pending_; }
  // Until the pending change settles; zero when it is due (or nothing is pending).
  std::chrono::milliseconds remaining() const;
  // True once when a pending change is due, which ends it; false otherwise.
  bool settle();

  std::chrono::milliseconds delay() const { return delay_; }

private:
  std::chrono::milliseconds delay_;
  Clock clock_;
  bool pending_ = false;
  std::chrono::steady_clock::time_point due_{};
};
