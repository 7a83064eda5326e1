#pragma once
// The window's Ctrl shortcuts, whatever widget of it has the focus: the
// scene tree, the 3-D view and the pages' fields take keys of their own, and
// a key they take never reaches the window.
//
// Undo and redo in a field being typed in: the field keeps them for its own
// text while that typing is its own to undo, as every text field does. A
// number field that takes its value on Return or when left keeps them only
// while the text typed is not taken yet; once it is, the text is the set-up's
// value and Ctrl+Z undoes the set-up. A text field keeps them while it has
// typing of its own to undo or redo (the pages' text fields take each
// keystroke, so the set-up follows the typing undone).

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
