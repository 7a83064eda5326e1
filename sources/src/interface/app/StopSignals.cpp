#include "interface/app/StopSignals.h"

#include "common/core/AbruptEnd.h"
#include "common/core/Log.h"
#include "common/core/SignalEnd.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <stdexcept>
#include <utility>

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM};

// The write end of the pipe, read by the handler.
std::atomic<int> g_writeEnd{-1};

extern "C" void tellTheReader(int signal) {
  const int saved = errno;
  const unsigned char number = static_cast<unsigned char>(signal);
  const int fd = g_writeEnd.load(std::memory_order_relaxed);
  // A write that fails on a full pipe loses nothing: signals enough wait there.
  if (fd >= 0) {
    [[maybe_unused]] const ssize_t written = ::write(fd, &number, 1);
  }
  errno = saved;
}

void setHandler(void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  // The window's thread may be in a system call when a signal comes: it goes on.
  action.sa_flags = SA_RESTART;
  for (const int signal : kStopSignals) ::sigaction(signal, &action, nullptr);
}

// The next byte of the pipe; 0 when the grace passed first (or the pipe closed).
int nextSignal(int readEnd, int timeoutMs) {
  for (;;) {
    pollfd waiting{readEnd, POLLIN, 0};
    const int ready = ::poll(&waiting, 1, timeoutMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return 0;
    unsigned char number = 0;
    const ssize_t got = ::read(readEnd, &number, 1);
    if (got < 0 && errno == EINTR) continue;
    return got == 1 ? number : 0;
  }
}

// The stop, delivered ahead of the events already waiting on the window's
// thread: a run posts one per image written, faster than a busy machine's
// window thread takes them, and the stop would wait behind them all.
class StopEvent : public QEvent {
public:
  explicit StopEvent(std::function<void()> stop) : QEvent(QEvent::User), stop_(std::move(stop)) {}
  void deliver() const { stop_(); }

private:
  std::function<void()> stop_;
};

class StopReceiver : public QObject {
public:
  using QObject::QObject;
  bool event(QEvent* e) override {
    if (auto* stop = dynamic_cast<StopEvent*>(e)) {
      stop->deliver();
      return true;
    }
    return QObject::event(e);
  }
};

}  // namespace

StopSignals::StopSignals(QObject& context, std::function<void(int)> stop)
    : receiver_(new StopReceiver(&context)), stop_(std::move(stop)) {
  if (::pipe2(pipe_, O_CLOEXEC) != 0) throw std::runtime_error("Cannot create the pipe of the stop signals");
  // The handler must never wait on a full pipe.
  ::fcntl(pipe_[1], F_SETFL, O_NONBLOCK);
  g_writeEnd = pipe_[1];
  thread_ = std::thread([this] { receive(); });
  setHandler(tellTheReader);
}

StopSignals::~StopSignals() {
  setHandler(SIG_DFL);
  g_writeEnd = -1;
  // Wakes the reader with a number no signal has.
  const unsigned char end = 0;
  [[maybe_unused]] const ssize_t written = ::write(pipe_[1], &end, 1);
  thread_.join();
  ::close(pipe_[0]);
  ::close(pipe_[1]);
}

void StopSignals::receive() {
  const int first = nextSignal(pipe_[0], -1);
  if (first == 0) return;
  KVR_LOG(warning) << kvr::signalName(first) << " received: the run stops after the images being written, then "
                   << "the program ends";
  // Delivered maybe after this object went (a program ending meanwhile):
  // it holds its own copies.
  QCoreApplication::postEvent(receiver_, new StopEvent([stop = stop_, taken = taken_, first] {
                                *taken = true;
                                stop(first);
                              }),
                              Qt::HighEventPriority);
  watchTheEnd(first);
}

void StopSignals::watchTheEnd(int first) {
  const auto signalled = std::chrono::steady_clock::now();
  const auto sinceMs = [signalled] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - signalled).count();
  };
  for (;;) {
    const long long since = sinceMs();
    const long long wait = since < kQuietEndMs ? kQuietEndMs - since : std::min<long long>(kLookMs, kGraceMs - since);
    const int again = nextSignal(pipe_[0], int(std::max(wait, 0LL)));
    // The program's own end (the destructor's wake-up byte).
    if (again == 0 && g_writeEnd.load() < 0) return;
    if (again != 0)
      kvr::endAtOnce(again, " again: stopping at once; the images being written are abandoned");
    const long long now = sinceMs();
    if (now >= kGraceMs)
      kvr::endAtOnce(first, " received, and the program has not ended since: ending it now; the images being "
                            "written are abandoned");
    // A window's thread held where it does not take the stop (a paint of the
    // 3-D view, a step between two looks) is not waited for while nothing
    // would be lost by ending now: no file is being written, no run holds a
    // folder. Once it took the stop, its own end goes on, as does a write or
    // a run, up to the grace.
    if (now >= kQuietEndMs && !*taken_ && kvr::holdListIfEmpty())
      kvr::endAtOnce(first, " received, and nothing is being written: the program ends now");
  }
}
