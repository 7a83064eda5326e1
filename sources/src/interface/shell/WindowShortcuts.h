#pragma once
// The window's Ctrl shortcuts, whatever widget of it has the focus: the
// scene tree, the 3-D view and the pages' fields take keys of their own, and
// a key they take never reaches the window.
//
// Undo and redo in a field being typed in: the field keeps them for its own
// typing only while that typing is not yet the set-up's. A number field that
// takes its value on Return or when left keeps them while its text is not its
// value's; an item's name being edited in a tree (taken on Return) while it
// has typing to undo. The pages' text fields, and number fields that take
// each keystroke, have no typing of their own: Ctrl+Z undoes the set-up and
// the field shows the value restored.

#include <QKeySequence>
#include <QObject>

#include <functional>
#include <vector>

class QWidget;

class WindowShortcuts : public QObject {
public:
  struct Binding {
    QKeySequence keys;
    std::function<void()> run;
  };
  // Shortcuts of the window for the bindings; the fields' claim on
  // `undo` and `redo` is judged on the application's events.
  WindowShortcuts(QWidget* window, const std::vector<Binding>& bindings, QKeySequence undo, QKeySequence redo);
  ~WindowShortcuts() override;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  QKeySequence undo_;
  QKeySequence redo_;
};
