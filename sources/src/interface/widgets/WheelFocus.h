#pragma once
// Value fields (spin boxes, sliders, combo boxes) take the mouse wheel only
// once the user has focused them. Over a pane of fields the wheel scrolls the
// pane: a field that passes under the pointer keeps its value. Installed on
// the application, it covers every field, those made later included.
//
// A field takes a notch only when the user put the pointer over it while it
// had focus: a click, or a move of the pointer (or a notch from a new place)
// at least the platform's start-drag distance from where the last notch
// was. That distance is the platform's measure of a deliberate move against
// the jitter of a hand on a still mouse: a pixel or two of drift between two
// notches does not point at the field the pane carried under the pointer.
// A field that the pane's scrolling carried under a still pointer is not
// pointed at, however long the user waits between the notches: time tells
// nothing about where the pointer is.

#include <QObject>
#include <QPoint>
#include <QPointer>

class QWidget;

class WheelNeedsFocus : public QObject {
  Q_OBJECT

public:
  // Installs itself on the application and sets up the fields there are now.
  explicit WheelNeedsFocus(QObject* parent = nullptr);
  ~WheelNeedsFocus() override;

  static bool isValueField(const QWidget* widget);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  // The pointer is at `global`; a move counts once it leaves the place of the last notch.
  void pointerAt(QPoint global);
  // A click: the user pointed at what is under the pointer.
  void pointerClicked(QPoint global);
  // The first delivery of a notch, to the widget under the pointer: who takes it.
  void decideNotch(QWidget* receiver);

  QPoint pointer_;
  bool pointerKnown_ = false;
  // Where the pointer was at the last notch (or when the keyboard moved the focus).
  QPoint rest_;
  // The pointer moved since the last notch: what it is over now, the user put it over.
  bool pointerMoved_ = false;
  // The field the user put the pointer over while it had focus, until a notch goes elsewhere.
  QPointer<QWidget> pointed_;
  // A notch came from the window system and no widget has seen it yet.
  bool notchPending_ = false;
  // The field that takes the current notch; null when the pane takes it.
  QPointer<QWidget> notchField_;
};
