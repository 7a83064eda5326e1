/*
 * Waits for a modal window with a repeating timer that belongs to the application object. A
 * dialog's nested event loop still delivers the ticks, so the callback runs while the dialog's
 * exec is blocking the test.
 */
#include "interface/testing/ModalAction.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <memory>

namespace kvr::test {

void actOnNextModal(std::function<void(QWidget&)> act, int timeoutMs) {
  auto* timer = new QTimer(QCoreApplication::instance());
  auto clock = std::make_shared<QElapsedTimer>();
  clock->start();
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, clock, act = std::move(act), timeoutMs] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal->isVisible()) {
      // Stopped before act runs: act may enter an event loop of its own, where a further tick
      // would call it a second time.
      timer->stop();
      timer->deleteLater();
      act(*modal);
    } else if (clock->elapsed() > timeoutMs) {
      timer->stop();
      timer->deleteLater();
    }
  });
  timer->start();
}

}  // namespace kvr::test
