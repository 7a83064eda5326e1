#include "Interrupts.h"

#include "common/core/Log.h"
#include "common/core/RunControl.h"

#include <pthread.h>

#include <csignal>
#include <cstdlib>

namespace {

sigset_t interruptSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}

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

const char* Interrupts::name(int signal) { return signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : "?"; }

void Interrupts::receive() {
  const sigset_t set = interruptSignals();
  for (;;) {
    int signal = 0;
    if (sigwait(&set, &signal) != 0) continue;
    if (stopping_) return;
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
