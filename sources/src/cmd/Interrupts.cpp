#include "Interrupts.h"

#include "common/core/Log.h"
#include "common/core/RunControl.h"

#include <pthread.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

namespace {

// SIGHUP comes when the terminal or the ssh session closes, SIGPIPE when the
// reader of a pipe goes (Pelorix_cmd p.vexa | head), SIGQUIT from Ctrl+\:
// each would otherwise end the program by its default action, mid-image.
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};

sigset_t interruptSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : kSignals) sigaddset(&set, signal);
  return set;
}

// A write into a pipe nobody reads raises SIGPIPE in the writing thread, sent
// by this process itself: the write fails and the run goes on (the console
// output is lost, not the images). Only a SIGPIPE sent by someone else stops it.
bool isOwnBrokenPipe(const siginfo_t& info) { return info.si_signo == SIGPIPE && info.si_pid == ::getpid(); }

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

const char* Interrupts::name(int signal) {
  switch (signal) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    case SIGQUIT: return "SIGQUIT";
    case SIGPIPE: return "SIGPIPE";
    default: return "?";
  }
}

void Interrupts::receive() {
  const sigset_t set = interruptSignals();
  for (;;) {
    siginfo_t info{};
    const int signal = sigwaitinfo(&set, &info);
    if (signal <= 0) continue;
    if (stopping_) return;
    if (isOwnBrokenPipe(info)) continue;
    if (signal_ != 0 && !insists(signal)) continue;
    if (signal_ != 0) {
      KVR_LOG(error) << name(signal) << " again: stopping at once; an image being written is left unfinished";
      std::_Exit(exitCode(signal));
    }
    signal_ = signal;
    std::lock_guard<std::mutex> lock(mutex_);
    KVR_LOG(warning) << name(signal) << " received: "
                     << (control_ ? "the run stops after the images being written" : "stopping before the run");
    if (control_) control_->cancel();
  }
}
