#pragma once
// SIGINT (Ctrl+C in the terminal that started the program) and SIGTERM (a
// logout, kill, a batch system's end of a job) stop the desktop program as
// they stop the console's: the first is brought to the window's thread, which
// stops the running work keeping what it finished and ends
// the event loop. A second one, or a program still there kGraceMs after the
// first, ends at once (kvr::endAtOnce: the files listed for an abrupt end
// removed first), whatever the window's thread is doing; so does a program
// whose window's thread has not taken the stop kQuietEndMs after the first
// while nothing is listed for an abrupt end (no file being written, no folder
// held by a run): that thread is in a step that does not look for the stop
// (a paint of the 3-D view), and nothing would be lost by the end.
//
// The handler only writes the signal's number into a pipe, one of the few
// things a handler may do; a thread of its own reads it. The console blocks
// its signals instead, but a blocked mask is inherited by every program this
// one starts (the file manager, the maintenance tool), whereas a caught
// signal is reset to its default action there. The crash signals (SIGSEGV and
// the like) stay with the crash dump's handler.

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

class QObject;

class StopSignals {
public:
  static constexpr int kGraceMs = 10000;
  static constexpr int kQuietEndMs = 250;
  // How often the list is looked at after kQuietEndMs.
  static constexpr int kLookMs = 20;

  // One at a time in a process; the signals are caught from here on. `stop`
  // is called with the first SIGINT or SIGTERM on the thread of `context`,
  // ahead of the events waiting there; `context` outlives this object.
  StopSignals(QObject& context, std::function<void(int)> stop);
  // The signals take their default action again.
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

private:
  void receive();
  // After the first signal: the end at once on a second one, once nothing is
  // being written after kQuietEndMs, or once the grace has passed.
  void watchTheEnd(int first);

  QObject* receiver_;  // a child of the context
  std::function<void(int)> stop_;
  // Whether the window's thread has taken the stop.
  std::shared_ptr<std::atomic<bool>> taken_ = std::make_shared<std::atomic<bool>>(false);
  int pipe_[2] = {-1, -1};
  std::thread thread_;
};
