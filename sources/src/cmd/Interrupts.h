#pragma once
// The signals that would end the console program by their default action
// (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM,
// SIGXCPU, SIGTRAP, SIGSYS and the like, the real-time ones too). All are
// blocked in every thread and taken by a thread of their own with
// sigwaitinfo, so that their handling may lock and log. The first one cancels
// the attached run through its RunControl: the run finishes or abandons the
// images in flight (written under a temporary name, an abandoned image leaves
// nothing) and returns, and the program says what was written. Without an
// attached run the first one ends the program at once, whatever its main
// thread is doing (a check, a report, a write held up by a pipe): the files
// listed for an abrupt end (kvr::RemovedOnAbruptEnd: temporary files being
// written, the lock's name file) are removed first. A second SIGINT, SIGTERM
// or SIGQUIT ends the program at once the same way. A SIGPIPE the program
// raises itself, writing to a pipe whose reader is gone, stops nothing; nor
// does a SIGXFSZ it raises writing beyond the file size limit.
//
// Create the object first in main, before any thread exists: threads inherit
// the blocked signals, and a thread that does not block them could take one
// and die by it.

#include <atomic>
#include <mutex>
#include <thread>

class RunControl;

class Interrupts {
public:
  Interrupts();
  // Stops the receiving thread; the signals stay blocked until the program ends.
  ~Interrupts();
  Interrupts(const Interrupts&) = delete;
  Interrupts& operator=(const Interrupts&) = delete;

  // The run to cancel; cancelled at once when a signal came before. Detach
  // before the control goes away.
  void attach(RunControl& control);
  void detach();

  // The signal received, 0 while none (kvr::signalName and
  // kvr::signalExitCode tell the rest).
  int received() const { return signal_.load(); }

private:
  void receive();

  std::atomic<int> signal_{0};
  std::atomic<bool> stopping_{false};
  std::mutex mutex_;  // guards control_
  RunControl* control_ = nullptr;
  std::thread thread_;
};
