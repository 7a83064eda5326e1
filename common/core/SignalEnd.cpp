/*
 * Names signals and ends the process on one, running the cleanup before the log line so that a
 * blocked log cannot hold the cleanup back.
 */
#include "common/core/SignalEnd.h"

#include "common/core/AbruptEnd.h"
#include "common/core/Log.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace kvr {

// A number with no abbreviation, such as 200, gives "signal 200".
std::string signalName(int signal) {
  if (signal >= SIGRTMIN && signal <= SIGRTMAX) return "SIGRTMIN+" + std::to_string(signal - SIGRTMIN);
  const char* abbreviation = ::sigabbrev_np(signal);
  return abbreviation ? std::string("SIG") + abbreviation : "signal " + std::to_string(signal);
}

namespace {

struct EndSteps {
  std::mutex mutex;
  std::vector<std::function<void()>> steps;
};

// Never destroyed: the end may come while the process exits.
EndSteps& endSteps() {
  static EndSteps* steps = new EndSteps;
  return *steps;
}

}  // namespace

void addEndAtOnceStep(std::function<void()> step) {
  EndSteps& e = endSteps();
  const std::lock_guard<std::mutex> lock(e.mutex);
  e.steps.push_back(std::move(step));
}

void endAtOnce(int signal, const std::string& what) {
  const int removed = removeFilesOnAbruptEnd();
  {
    EndSteps& e = endSteps();
    // Stays held while the steps run, so a step must not call addEndAtOnceStep.
    const std::lock_guard<std::mutex> lock(e.mutex);
    for (const std::function<void()>& step : e.steps) step();
  }
  const std::string line =
      signalName(signal) + what + (removed > 0 ? "; " + std::to_string(removed) + " unfinished file(s) removed" : "");
  // Shared ownership keeps the promise alive for the detached thread if the wait times out first.
  auto said = std::make_shared<std::promise<void>>();
  std::thread([line, said] {
    KVR_LOG(warning) << line;
    said->set_value();
  }).detach();
  said->get_future().wait_for(std::chrono::seconds(2));
  // Skips atexit handlers and static destructors; SIGINT (2) gives status 130.
  std::_Exit(signalExitCode(signal));
}

}  // namespace kvr
