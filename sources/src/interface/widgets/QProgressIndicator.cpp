/*
 * Draws a ring of twelve fading bars that turns by one bar at each timer tick. Starting and
 * stopping control the timer, a tick advances angle_ and asks for a repaint, and painting works
 * from the stored state alone. A timerId_ of -1 means that no timer is running.
 */
#include "interface/widgets/QProgressIndicator.h"

#include <QPainter>

#include <algorithm>

namespace {
constexpr int kBars = 12;
constexpr int kStepDegrees = 360 / kBars;
}  // namespace

QProgressIndicator::QProgressIndicator(QWidget* parent) : QWidget(parent) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setFocusPolicy(Qt::NoFocus);
}

void QProgressIndicator::startAnimation() {
  angle_ = 0;
  if (timerId_ == -1) timerId_ = startTimer(delay_);
}

void QProgressIndicator::stopAnimation() {
  if (timerId_ != -1) killTimer(timerId_);
  timerId_ = -1;
  update();
}

void QProgressIndicator::setAnimationDelay(int delay) {
  const bool running = timerId_ != -1;
  // A running timer keeps its old interval, so it is replaced; a stopped one stays stopped.
  if (running) killTimer(timerId_);
  delay_ = delay;
  timerId_ = running ? startTimer(delay_) : -1;
}

void QProgressIndicator::setDisplayedWhenStopped(bool state) {
  displayedWhenStopped_ = state;
  update();
}

void QProgressIndicator::setColor(QColor color) {
  color_ = color;
  update();
}

QSize QProgressIndicator::sizeHint() const { return {600, 700}; }

int QProgressIndicator::heightForWidth(int w) const { return w; }

void QProgressIndicator::timerEvent(QTimerEvent*) {
  angle_ = (angle_ + kStepDegrees) % 360;
  update();
}

void QProgressIndicator::paintEvent(QPaintEvent*) {
  if (!displayedWhenStopped_ && !isAnimated()) return;
  const int side = std::min(width(), height());
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);

  const int outerRadius = int((side - 1) * 0.5);
  const int innerRadius = int((side - 1) * 0.5 * 0.38);
  const int capsuleHeight = outerRadius - innerRadius;
  // For a side of 100 the radii are 49 and 18, giving bars 31 high and 7 wide.
  const int capsuleWidth = int(side > 32 ? capsuleHeight * 0.23 : capsuleHeight * 0.35);
  const int capsuleRadius = capsuleWidth / 2;
  for (int i = 0; i < kBars; ++i) {
    QColor colour = color_;
    // Bar 0 is opaque and bar 11 has an alpha of 1/12; each lies 30 degrees behind the one before,
    // forming the tail.
    colour.setAlphaF(1.0 - double(i) / kBars);
    p.setBrush(colour);
    p.save();
    p.translate(rect().center());
    p.rotate(angle_ - i * kStepDegrees);
    p.drawRoundedRect(QRectF(-capsuleWidth * 0.5, -outerRadius, capsuleWidth, capsuleHeight), capsuleRadius,
                      capsuleRadius);
    p.restore();
  }
}
