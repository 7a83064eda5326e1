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
  if (event->type() != QEvent::Wheel || !watched->isWidgetType()) return false;
  // The event reaches the field itself (a spin box's line edit passes it up).
  auto* field = static_cast<QWidget*>(watched);
  if (!isValueField(field) || field->hasFocus()) return false;
  auto* wheel = static_cast<QWheelEvent*>(event);
  const QPoint delta = wheel->angleDelta();
  const Qt::Orientation orientation = std::abs(delta.x()) > std::abs(delta.y()) ? Qt::Horizontal : Qt::Vertical;
  if (QScrollBar* bar = paneScrollBar(field, orientation)) QApplication::sendEvent(bar, wheel);
  // Handled: the field never sees it, with or without a pane to scroll.
  return true;
}
