#pragma once
// Value fields (spin boxes, sliders, combo boxes) take the mouse wheel only
// once the user has focused them. Over a pane of fields the wheel scrolls the
// pane: a field that passes under the pointer keeps its value. Installed on
// the application, it covers every field, those made later included.
//
// The notches of one turn of the wheel are one gesture, and the gesture goes
// where it began: a turn that began scrolling the pane keeps scrolling it
// when the pane carries a field under the pointer, even the focused one; a
// field takes a turn only when the turn begins over it while it has focus.

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>

class QWidget;

class WheelNeedsFocus : public QObject {
  Q_OBJECT

public:
  // Installs itself on the application and sets up the fields there are now.
  explicit WheelNeedsFocus(QObject* parent = nullptr);
  ~WheelNeedsFocus() override;

  static bool isValueField(const QWidget* widget);

  // Notches further apart than this begin a new gesture.
  static constexpr int kGesturePauseMs = 400;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  // The field that took the current gesture; null when the pane took it.
  QPointer<QWidget> gestureField_;
  QElapsedTimer sinceLastNotch_;
};
