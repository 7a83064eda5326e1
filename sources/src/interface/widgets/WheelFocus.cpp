#include "interface/widgets/WheelFocus.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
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
  if (event->type() == QEvent::Polish && watched->isWidgetType()) {
    takeNoWheelFocus(static_cast<QWidget*>(watched));
    return false;
  }
  // A click between two notches (into a field, say) ends the turn.
  if (event->type() == QEvent::MouseButtonPress) sinceLastNotch_.invalidate();
  if (event->type() != QEvent::Wheel || !watched->isWidgetType()) return false;
  auto* receiver = static_cast<QWidget*>(watched);
  auto* wheel = static_cast<QWheelEvent*>(event);
  // The filter sees one notch at each widget it climbs through (a spin box's
  // line edit passes it up to the spin box): only its first delivery, the
  // widget under the pointer, can begin a gesture.
  const bool begins = wheel->phase() == Qt::ScrollBegin || !sinceLastNotch_.isValid() ||
                      sinceLastNotch_.elapsed() > kGesturePauseMs;
  sinceLastNotch_.restart();
  if (begins) {
    QWidget* field = fieldAround(receiver);
    gestureField_ = field && field->hasFocus() ? field : nullptr;
  }
  if (!isValueField(receiver) || receiver == gestureField_) return false;
  const QPoint delta = wheel->angleDelta();
  const Qt::Orientation orientation = std::abs(delta.x()) > std::abs(delta.y()) ? Qt::Horizontal : Qt::Vertical;
  if (QScrollBar* bar = paneScrollBar(receiver, orientation)) QApplication::sendEvent(bar, wheel);
  // Handled: the field never sees it, with or without a pane to scroll.
  return true;
}
