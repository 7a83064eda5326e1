/*
 * Declares a widget that animates on its own QObject timer: the start and stop slots govern the
 * timer, timerEvent receives its ticks, and paintEvent draws from the private fields. No separate
 * running flag exists, since isAnimated reads the timer id.
 */
#pragma once
// A spinning busy indicator of twelve bars fading around a circle.

#include <QColor>
#include <QWidget>

class QProgressIndicator : public QWidget {
  Q_OBJECT
  Q_PROPERTY(int delay READ animationDelay WRITE setAnimationDelay)
  Q_PROPERTY(bool displayedWhenStopped READ isDisplayedWhenStopped WRITE setDisplayedWhenStopped)
  Q_PROPERTY(QColor color READ color WRITE setColor)

public:
  explicit QProgressIndicator(QWidget* parent = nullptr);

  int animationDelay() const { return delay_; }
  bool isAnimated() const { return timerId_ != -1; }
  bool isDisplayedWhenStopped() const { return displayedWhenStopped_; }
  const QColor& color() const { return color_; }

  QSize sizeHint() const override;
  int heightForWidth(int w) const override;

public slots:
  void startAnimation();
  void stopAnimation();
  // Milliseconds between two steps of 30 degrees.
  void setAnimationDelay(int delay);
  void setDisplayedWhenStopped(bool state);
  void setColor(QColor color);

protected:
  void timerEvent(QTimerEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

private:
  int angle_ = 0;
  // -1 stands for "no timer"; isAnimated tests for exactly this value, so the field has to return
  // to -1 whenever the timer is killed.
  int timerId_ = -1;
  int delay_ = 40;
  bool displayedWhenStopped_ = false;
  QColor color_ = Qt::black;
};
