#pragma once
// A slider with two handles that select [minimum value, maximum value] inside
// the slider's integer range. Either handle is dragged, or the bar between them
// moves both; with symmetric moves, dragging one handle moves the other the
// opposite way. The range is also reported as doubles: integer v stands for
// double minimum + (double maximum - double minimum) * v / N.

#include <QScopedPointer>
#include <QSlider>
#include <QString>

#include <utility>

class QStyleOptionSlider;
class ctkRangeSliderPrivate;

class ctkRangeSlider : public QSlider {
  Q_OBJECT
  Q_PROPERTY(int minimumValue READ minimumValue WRITE setMinimumValue)
  Q_PROPERTY(int maximumValue READ maximumValue WRITE setMaximumValue)
  Q_PROPERTY(int minimumPosition READ minimumPosition WRITE setMinimumPosition)
  Q_PROPERTY(int maximumPosition READ maximumPosition WRITE setMaximumPosition)
  Q_PROPERTY(bool symmetricMoves READ symmetricMoves WRITE setSymmetricMoves)
  Q_PROPERTY(QString handleToolTip READ handleToolTip WRITE setHandleToolTip)

public:
  // Vertical, as sliders of the toolkit start. N is the step count that maps
  // onto the double interval [0, 1000]; the integer range stays the slider's.
  ctkRangeSlider(QWidget* parent, int N);
  ctkRangeSlider(Qt::Orientation orientation, QWidget* parent, int N);
  ~ctkRangeSlider() override;

  int minimumValue() const;
  int maximumValue() const;
  int minimumPosition() const;
  void setMinimumPosition(int min);
  int maximumPosition() const;
  void setMaximumPosition(int max);
  // The handles without tracking may stand apart from the values while dragged.
  void setPositions(int min, int max);

  bool symmetricMoves() const;
  void setSymmetricMoves(bool symmetry);
  // "%1" in the text becomes the value of the handle under the pointer.
  QString handleToolTip() const;
  void setHandleToolTip(const QString& toolTip);

  // The mapped values, not clamped into the double interval.
  double minimumDoubleValue() const;
  double maximumDoubleValue() const;
  // Changes what the integers stand for; emits nothing.
  void setDoubleRange(double min, double max);
  // true: integer range [0, N]; false: [0, 100].
  void setDoubleMode(bool doubleMode);

  bool isMinimumHandleDown() const;
  bool isMaximumHandleDown() const;

signals:
  void minimumValueChanged(int min);
  void minimumDoubleValueChanged(double min);
  void maximumValueChanged(int max);
  void maximumDoubleValueChanged(double max);
  void valuesChanged(int min, int max);
  void doubleValuesChanged(double min, double max);
  // Only while a handle is pressed.
  void minimumPositionChanged(int min);
  void maximumPositionChanged(int max);
  void positionsChanged(int min, int max);

public slots:
  // Pushes the maximum value up when min lies above it.
  void setMinimumValue(int min);
  // Kept for callers that connect to it; the integer setters are what act.
  void setMinimumDoubleValue(double min);
  void notifyMinValueChanged(int min);
  // Pushes the minimum value down when max lies below it.
  void setMaximumValue(int max);
  void setMaximumDoubleValue(double max);
  void notifyMaxValueChanged(int max);
  // Orders the two and clamps them into the slider's range.
  void setValues(int min, int max);
  void setDoubleValues(double min, double max);
  void notifyRangeValueChanged(int min, int max);

protected slots:
  void onRangeChanged(int minimum, int maximum);

protected:
  // For subclasses with their own state; the step count is then 100.
  ctkRangeSlider(ctkRangeSliderPrivate* impl, QWidget* parent);
  ctkRangeSlider(ctkRangeSliderPrivate* impl, Qt::Orientation orientation, QWidget* parent);

  bool event(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

  // How each handle is drawn; a subclass may change the option.
  virtual void initMinimumHandleStyleOption(QStyleOptionSlider* option) const;
  virtual void initMaximumHandleStyleOption(QStyleOptionSlider* option) const;

  // Style geometry along the slider's direction.
  int positionFromPixel(int pixel) const;
  int pixelFromPosition(int position) const;

  QScopedPointer<ctkRangeSliderPrivate> state_;

private:
  friend class ctkRangeSliderPrivate;

  // Where along the slider's direction a handle's leading edge may travel.
  struct Span {
    int start;
    int length;
    bool upsideDown;
  };
  Span span() const;
  // The smaller and the larger of the two, each clamped into the slider's range.
  std::pair<int, int> ordered(int a, int b) const;
  int along(const QPoint& point) const;
  // The double a value stands for, and the same clamped into the double interval.
  double doubleOf(int value) const;
  double clampedDoubleOf(int value) const;

  int N_;
  double doubleMinimum_;
  double doubleMaximum_;

  Q_DISABLE_COPY(ctkRangeSlider)
};
