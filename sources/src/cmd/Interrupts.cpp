#include "Interrupts.h"

#include "common/core/Log.h"
#include "common/core/RunControl.h"
#include "common/core/SignalEnd.h"

#include <pthread.h>
#include <unistd.h>

#include <csignal>
#include <thread>

namespace {

// SIGHUP comes when the terminal or the ssh session closes, SIGPIPE when the
// reader of a pipe goes (Pelorix_cmd p.vexa | head), SIGQUIT from Ctrl+\;
// batch systems and users send SIGUSR1, SIGUSR2 or SIGALRM, a CPU time limit
// SIGXCPU, and anyone may send SIGTRAP or SIGSYS. Each would otherwise end
// the program by its default action, mid-image, leaving its temporary files.
// The same signals raised by a fault of the program itself (a breakpoint
// instruction's SIGTRAP, a forbidden system call's SIGSYS) are delivered by
// the kernel to the faulting thread whatever it blocks, with their default
// action, as SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT (never blocked) are.
constexpr int kSignals[] = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT, SIGPIPE,   SIGUSR1, SIGUSR2, SIGALRM,
                            SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGPOLL, SIGPWR, SIGTRAP, SIGSYS,
#ifdef SIGSTKFLT
                            SIGSTKFLT,
#endif
};

sigset_t interruptSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : kSignals) sigaddset(&set, signal);
  // The real-time signals end a program by default too.
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) sigaddset(&set, signal);
  return set;
}

// A write into a pipe nobody reads raises SIGPIPE in the writing thread, sent
// by this process itself: the write fails and the run goes on (the console
// output is lost, not the images). A write beyond the file size limit raises
// SIGXFSZ the same way, and fails with its own error, which the run reports.
// Only such a signal sent by someone else stops the run.
bool isOwnFailedWrite(const siginfo_t& info) {
  return (info.si_signo == SIGPIPE || info.si_signo == SIGXFSZ) && info.si_pid == ::getpid();
}

// The end of a session sends its hang-up (and a pipe's reader its SIGPIPE)
// more than once; only a signal a user repeats means "stop at once".
bool insists(int signal) { return signal == SIGINT || signal == SIGTERM || signal == SIGQUIT; }

}  // namespace

Interrupts::Interrupts() {
  const sigset_t set = interruptSignals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  thread_ = std::thread([this] { receive(); });
}

Interrupts::~Interrupts() {
  stopping_ = true;
  // Wakes the receiving thread's sigwait with a signal meant for it alone.
  pthread_kill(thread_.native_handle(), SIGTERM);
  thread_.join();
}

void Interrupts::attach(RunControl& control) {
  std::lock_guard<std::mutex> lock(mutex_);
  control_ = &control;
  if (signal_ != 0) control.cancel();
}

void Interrupts::detach() {
  std::lock_guard<std::mutex> lock(mutex_);
  control_ = nullptr;
}

void Interrupts::receive() {
  const sigset_t set = interruptSignals();
  for (;;) {
    siginfo_t info{};
    const int signal = sigwaitinfo(&set, &info);
    if (signal <= 0) continue;
    if (stopping_) return;
    if (isOwnFailedWrite(info)) continue;
    if (signal_ != 0 && !insists(signal)) continue;
    if (signal_ != 0) kvr::endAtOnce(signal, " again: stopping at once; the images being written are abandoned");
    signal_ = signal;
    std::lock_guard<std::mutex> lock(mutex_);
    // Without a run there is no image to finish: whatever the program does
    // (a check, a report, a write that a pipe's reader holds up) it ends now.
    if (!control_) kvr::endAtOnce(signal, " received: stopping");
    KVR_LOG(warning) << kvr::signalName(signal) << " received: the run stops after the images being written";
    control_->cancel();
  }
}
