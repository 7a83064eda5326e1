#include "interface/shell/WindowShortcuts.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QShortcut>
#include <QWidget>

namespace {

enum class Step { Undo, Redo };

// Whether the editor has typing to take back (or forward).
bool hasTyping(const QLineEdit& field, Step step) {
  if (field.isReadOnly()) return false;
  return step == Step::Undo ? field.isUndoAvailable() : field.isRedoAvailable();
}

// A number field's typing is its own while it is not the text of its value,
// which it takes on Return or when left; one that takes each keystroke has none.
bool hasTyping(const QAbstractSpinBox& box, Step step) {
  const auto* field = box.findChild<QLineEdit*>();
  const auto* number = qobject_cast<const QDoubleSpinBox*>(&box);
  if (!field || !number || number->keyboardTracking() || !hasTyping(*field, step)) return false;
  return field->text() != number->prefix() + number->textFromValue(number->value()) + number->suffix();
}

// An item's editor (a name in a tree) takes its text on Return; a page's
// text field takes each keystroke.
bool isItemEditor(const QLineEdit& field) {
  for (const QWidget* up = field.parentWidget(); up; up = up->parentWidget())
    if (qobject_cast<const QAbstractItemView*>(up)) return true;
  return false;
}

// Whether the widget keeps the step for its own typing.
bool keepsStep(const QObject& widget, Step step) {
  if (const auto* box = qobject_cast<const QAbstractSpinBox*>(&widget)) return hasTyping(*box, step);
  if (const auto* field = qobject_cast<const QLineEdit*>(&widget))
    return isItemEditor(*field) && hasTyping(*field, step);
  return false;
}

}  // namespace

WindowShortcuts::WindowShortcuts(QWidget* window, const std::vector<Binding>& bindings, QKeySequence undo,
                                 QKeySequence redo)
    : QObject(window), undo_(std::move(undo)), redo_(std::move(redo)) {
  for (const Binding& binding : bindings) {
    auto* shortcut = new QShortcut(binding.keys, window);
    connect(shortcut, &QShortcut::activated, this, binding.run);
  }
  qApp->installEventFilter(this);
}

WindowShortcuts::~WindowShortcuts() {
  if (qApp) qApp->removeEventFilter(this);
}

// Before a shortcut fires, the focused widget is asked whether it takes the
// key itself: a text field says yes to undo and redo whatever it holds. Its
// answer is kept only while it has typing of its own to undo.
bool WindowShortcuts::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::ShortcutOverride) return false;
  const auto* key = static_cast<QKeyEvent*>(event);
  const QKeySequence pressed(static_cast<int>(key->modifiers()) | key->key());
  if (pressed != undo_ && pressed != redo_) return false;
  if (!qobject_cast<QLineEdit*>(watched) && !qobject_cast<QAbstractSpinBox*>(watched)) return false;
  if (keepsStep(*watched, pressed == undo_ ? Step::Undo : Step::Redo)) return false;
  event->ignore();
  return true;
}
