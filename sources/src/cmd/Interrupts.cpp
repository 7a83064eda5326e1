#include "Interrupts.h"

#include "common/core/AbruptEnd.h"
#include "common/core/Log.h"
#include "common/core/RunControl.h"

#include <pthread.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <future>
#include <memory>
#include <string>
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

std::string Interrupts::name(int signal) {
  if (signal >= SIGRTMIN && signal <= SIGRTMAX) return "SIGRTMIN+" + std::to_string(signal - SIGRTMIN);
  const char* abbreviation = ::sigabbrev_np(signal);
  return abbreviation ? std::string("SIG") + abbreviation : "signal " + std::to_string(signal);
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
    if (signal_ != 0) endNow(signal, " again: stopping at once; the images being written are abandoned");
    signal_ = signal;
    std::lock_guard<std::mutex> lock(mutex_);
    // Without a run there is no image to finish: whatever the program does
    // (a check, a report, a write that a pipe's reader holds up) it ends now.
    if (!control_) endNow(signal, " received: stopping");
    KVR_LOG(warning) << name(signal) << " received: the run stops after the images being written";
    control_->cancel();
  }
}

void Interrupts::endNow(int signal, const char* what) {
  const int removed = kvr::removeFilesOnAbruptEnd();
  const std::string line =
      name(signal) + what + (removed > 0 ? "; " + std::to_string(removed) + " unfinished file(s) removed" : "");
  // The console may itself be the write that is held up (a pipe nobody
  // reads): the line gets a moment, the end does not wait for it.
  auto said = std::make_shared<std::promise<void>>();
  std::thread([line, said] {
    KVR_LOG(warning) << line;
    said->set_value();
  }).detach();
  said->get_future().wait_for(std::chrono::seconds(2));
  std::_Exit(exitCode(signal));
}
