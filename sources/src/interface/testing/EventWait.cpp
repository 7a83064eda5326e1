#include "interface/testing/EventWait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace kvr::test {

namespace {

// One turn of the loop a test stands in for. The program's own loop deletes
// an object handed to deleteLater from another thread, or before the object
// came back to this one; a bare processEvents at a test's top level never
// does, and a start waiting for a worker's end would wait forever.
void turn(int ms) {
  QCoreApplication::processEvents(QEventLoop::AllEvents, ms);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace

bool waitFor(const std::function<bool()>& condition, int timeoutMs) {
  QElapsedTimer timer;
  timer.start();
  while (!condition() && timer.elapsed() < timeoutMs) {
    turn(20);
    QThread::msleep(5);
  }
  return condition();
}

void deliverPostedEvents() {
  QCoreApplication::sendPostedEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
}

void settle(int ms) {
  QElapsedTimer timer;
  timer.start();
  do {
    turn(10);
    QThread::msleep(2);
  } while (timer.elapsed() < ms);
}

}  // namespace kvr::test
