#include "interface/widgets/WheelFocus.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

namespace {

// A wheel turned over a field must not give it the focus (Qt does so before
// any filter sees the event): the focus comes from a click or the tab key.
void takeNoWheelFocus(QWidget* widget) {
  if (WheelNeedsFocus::isValueField(widget) && (widget->focusPolicy() & Qt::WheelFocus) == Qt::WheelFocus)
    widget->setFocusPolicy(Qt::StrongFocus);
}

// The scroll bar that the wheel moves over this widget's pane, if any.
QScrollBar* paneScrollBar(QWidget* widget, Qt::Orientation orientation) {
  for (QWidget* w = widget->parentWidget(); w; w = w->parentWidget()) {
    auto* area = qobject_cast<QAbstractScrollArea*>(w);
    if (!area) continue;
    QScrollBar* bar = orientation == Qt::Horizontal ? area->horizontalScrollBar() : area->verticalScrollBar();
    if (bar && bar->isVisible() && bar->maximum() > bar->minimum()) return bar;
  }
  return nullptr;
}

// The value field that the widget is or belongs to (a spin box's line edit,
// a combo box's list), within its window; null for none.
QWidget* fieldAround(QWidget* widget) {
  for (QWidget* w = widget; w; w = w->isWindow() ? nullptr : w->parentWidget())
    if (WheelNeedsFocus::isValueField(w)) return w;
  return nullptr;
}

}  // namespace

WheelNeedsFocus::WheelNeedsFocus(QObject* parent) : QObject(parent) {
  for (QWidget* widget : QApplication::allWidgets()) takeNoWheelFocus(widget);
  qApp->installEventFilter(this);
}

WheelNeedsFocus::~WheelNeedsFocus() {
  if (qApp) qApp->removeEventFilter(this);
}

bool WheelNeedsFocus::isValueField(const QWidget* widget) {
  // A scroll bar is a slider that moves its own pane.
  if (qobject_cast<const QScrollBar*>(widget)) return false;
  return qobject_cast<const QAbstractSpinBox*>(widget) || qobject_cast<const QAbstractSlider*>(widget) ||
         qobject_cast<const QComboBox*>(widget);
}

bool WheelNeedsFocus::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::Polish:
      if (watched->isWidgetType()) takeNoWheelFocus(static_cast<QWidget*>(watched));
      return false;
    case QEvent::FocusIn:
      // Focus from the keyboard or the program reaches a field the pointer may
      // rest on already: the user did not put the pointer there while it had focus.
      if (watched->isWidgetType() && static_cast<QFocusEvent*>(event)->reason() != Qt::MouseFocusReason &&
          fieldAround(static_cast<QWidget*>(watched))) {
        pointerMoved_ = false;
        pointed_ = nullptr;
        rest_ = pointer_;
      }
      return false;
    // The window sees every move of the pointer; a widget only those it tracks.
    case QEvent::MouseMove:
      if (watched->isWindowType()) pointerAt(static_cast<QMouseEvent*>(event)->globalPos());
      return false;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
      if (watched->isWindowType()) pointerClicked(static_cast<QMouseEvent*>(event)->globalPos());
      return false;
    case QEvent::Wheel:
      break;
    default:
      return false;
  }
  auto* wheel = static_cast<QWheelEvent*>(event);
  if (watched->isWindowType()) {
    // The window sees each notch once; the widgets then see it once each as it
    // climbs (a spin box's line edit passes it up to the spin box). A notch
    // from another place than the last is a move of the pointer.
    const QPoint at = wheel->globalPosition().toPoint();
    if (!pointerKnown_ || at != pointer_) pointerAt(at);
    notchPending_ = true;
    return false;
  }
  if (!watched->isWidgetType()) return false;
  auto* receiver = static_cast<QWidget*>(watched);
  if (notchPending_) decideNotch(receiver);
  if (!isValueField(receiver) || receiver == notchField_) return false;
  const QPoint delta = wheel->angleDelta();
  const Qt::Orientation orientation = std::abs(delta.x()) > std::abs(delta.y()) ? Qt::Horizontal : Qt::Vertical;
  if (QScrollBar* bar = paneScrollBar(receiver, orientation)) QApplication::sendEvent(bar, wheel);
  // Handled: the field never sees it, with or without a pane to scroll.
  return true;
}

void WheelNeedsFocus::pointerAt(QPoint global) {
  // The first place known is a move: nothing says the pointer rested there.
  if (!pointerKnown_ || (global - rest_).manhattanLength() >= QApplication::startDragDistance()) pointerMoved_ = true;
  pointer_ = global;
  pointerKnown_ = true;
}

void WheelNeedsFocus::pointerClicked(QPoint global) {
  pointer_ = global;
  pointerKnown_ = true;
  pointerMoved_ = true;
}

void WheelNeedsFocus::decideNotch(QWidget* receiver) {
  notchPending_ = false;
  QWidget* field = fieldAround(receiver);
  const bool focused = field && field->hasFocus();
  if (pointerMoved_) pointed_ = focused ? field : nullptr;
  pointerMoved_ = false;
  rest_ = pointer_;
  notchField_ = focused && field == pointed_ ? field : nullptr;
  // The pane takes this notch and may carry another field under the pointer.
  if (!notchField_) pointed_ = nullptr;
}
