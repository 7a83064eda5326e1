#include "interface/shell/GestureEnd.h"

#include <QCoreApplication>
#include <QKeyEvent>

GestureEnd::GestureEnd(std::function<void()> ended, QObject* parent) : QObject(parent), ended_(std::move(ended)) {
  qApp->installEventFilter(this);
}

GestureEnd::~GestureEnd() {
  if (qApp) qApp->removeEventFilter(this);
}

bool GestureEnd::eventFilter(QObject* watched, QEvent* event) {
  // Events reach the filter once per receiver they propagate to; only a
  // window's or a widget's are the user's, not the window system's copies.
  if (!watched->isWidgetType()) return false;
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
      ended_();
      break;
    case QEvent::KeyPress:
      if (!static_cast<QKeyEvent*>(event)->isAutoRepeat()) ended_();
      break;
    default:
      break;
  }
  return false;
}
