#pragma once
// The handle state of ctkRangeSlider, for subclasses that bring their own
// (through the protected constructors).

#include <QFlags>
#include <QRect>
#include <QString>

class QPoint;
class QStylePainter;
class ctkRangeSlider;

class ctkRangeSliderPrivate {
public:
  explicit ctkRangeSliderPrivate(ctkRangeSlider& object);
  virtual ~ctkRangeSliderPrivate() = default;
  ctkRangeSliderPrivate(const ctkRangeSliderPrivate&) = delete;
  ctkRangeSliderPrivate& operator=(const ctkRangeSliderPrivate&) = delete;

  // Values and positions at the slider's range; the public constructors call it.
  void init();

  enum Handle { NoHandle = 0x0, MinimumHandle = 0x1, MaximumHandle = 0x2 };
  Q_DECLARE_FLAGS(Handles, Handle)

  // The handle under the point and its rectangle; with no handle there, the
  // union of both rectangles.
  Handle handleAt(const QPoint& point, QRect& handleRect) const;
  // Whether the point lies on that handle, drawn at its own position and value.
  bool hitsHandle(Handle handle, const QPoint& point, QRect* handleRect = nullptr) const;
  void drawHandle(QStylePainter& painter, Handle handle) const;

  ctkRangeSlider& slider;
  int maximumValue = 0;
  int minimumValue = 0;
  // Equal to the values except while a handle is dragged without tracking.
  int maximumPosition = 0;
  int minimumPosition = 0;
  // Pixel offset of the press inside the grabbed handle (or from the bar's centre).
  int clickOffset = 0;
  // Position of the grabbed handle (or of the bar's centre) at the press.
  int pressPosition = 0;
  int halfBarWidth = 0;
  Handles selectedHandles = NoHandle;
  bool symmetricMoves = false;
  QString handleToolTip;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(ctkRangeSliderPrivate::Handles)
