#include "interface/shell/WindowShortcuts.h"

#include <QApplication>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QShortcut>
#include <QWidget>

namespace {

enum class Step { Undo, Redo };

// Whether the field has typing of its own to take back (or forward).
bool hasTyping(const QLineEdit& field, Step step) {
  if (field.isReadOnly()) return false;
  return step == Step::Undo ? field.isUndoAvailable() : field.isRedoAvailable();
}

// A number field that takes its value on Return or when left: its text is
// typing of its own only while it is not the text of its value.
bool hasTyping(const QAbstractSpinBox& box, Step step) {
  const auto* field = box.findChild<QLineEdit*>();
  if (!field || !hasTyping(*field, step)) return false;
  const auto* number = qobject_cast<const QDoubleSpinBox*>(&box);
  if (!number || number->keyboardTracking()) return true;
  return field->text() != number->prefix() + number->textFromValue(number->value()) + number->suffix();
}

// Whether the widget keeps the step for its own text.
bool keepsStep(const QObject& widget, Step step) {
  if (const auto* box = qobject_cast<const QAbstractSpinBox*>(&widget)) return hasTyping(*box, step);
  if (const auto* field = qobject_cast<const QLineEdit*>(&widget)) return hasTyping(*field, step);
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
