/*
 * Draws one line of text that stands still, is elided or runs as a ticker. Changes of text,
 * separator, font or size go through updateScrolling, which measures the text and stops or starts
 * the timer; each tick moves offset_ on and asks for a repaint, and paintEvent turns the offset
 * into the positions of the repeated copies. Measuring and painting must use the same point size
 * and weight, or the choice to scroll would not match what is drawn.
 */
#include "interface/widgets/ScrollLabel.h"

#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>

namespace {

// A text that no longer fits waits this many ticks (about a second) before it moves.
constexpr int kStartOffset = -32;
constexpr int kTickMs = 30;
// Width of the fading edges, in pixels.
constexpr double kFadeWidth = 16.0;

QFont withSizeAndWeight(QFont font, int pointSize, bool bold) {
  font.setPointSize(pointSize);
  font.setWeight(bold ? QFont::Bold : QFont::Normal);
  return font;
}

}  // namespace

ScrollLabel::ScrollLabel(QWidget* parent) : QWidget(parent) {
  // The empty text fits, so this puts offset_ at its waiting value before the first text arrives.
  updateScrolling();
  connect(&timer_, &QTimer::timeout, this, &ScrollLabel::timer_timeout);
  timer_.setInterval(kTickMs);
}

QString ScrollLabel::text() const { return text_; }

void ScrollLabel::setText(QString text) {
  text_ = text;
  updateGeometry();
  updateScrolling();
  update();
  emit labelTextChanged(text_);
}

QString ScrollLabel::separator() const { return separator_; }

void ScrollLabel::setSeparator(QString separator) {
  separator_ = separator;
  updateScrolling();
  update();
}

void ScrollLabel::setFontSize(int s) {
  fontSize_ = s;
  // Replaces any minimum size set on the label before, so a caller's own minimum must be set after
  // the font.
  updateMinimumSize();
  updateGeometry();
  updateScrolling();
  update();
}

void ScrollLabel::setBold(bool b) {
  bold_ = b;
  // The weight changes the text's width as the size does, so the whole remeasuring in setFontSize
  // is run again.
  setFontSize(fontSize_);
}

void ScrollLabel::setScrolling(bool enabled) { scrollingEnabled_ = enabled; }

void ScrollLabel::setElideMode(Qt::TextElideMode mode) {
  elideMode_ = mode;
  update();
}

bool ScrollLabel::isElided() const { return !scrollingEnabled_ && elideMode_ != Qt::ElideNone && scrollingNeeded_; }

QString ScrollLabel::displayedText() const {
  if (!isElided()) return text_;
  return QFontMetrics(labelFont()).elidedText(text_, elideMode_, std::max(0, width() - leftMargin_));
}

void ScrollLabel::timer_timeout() {
  if (scrollingEnabled_) ++offset_;
  update();
}

bool ScrollLabel::isTextTooWide() const {
  return width() - leftMargin_ < QFontMetrics(labelFont()).horizontalAdvance(text_);
}

QFont ScrollLabel::labelFont() const { return withSizeAndWeight(QFont(), fontSize_, bold_); }

QSize ScrollLabel::minimumSizeHint() const {
  const QFontMetrics metrics(labelFont());
  return {4 * metrics.averageCharWidth(), metrics.height() + 4};
}

QSize ScrollLabel::sizeHint() const {
  const QFontMetrics metrics(labelFont());
  return {leftMargin_ + metrics.horizontalAdvance(text_) + 1, metrics.height() + 4};
}

void ScrollLabel::updateMinimumSize() {
  const QSize hint = minimumSizeHint();
  setMinimumHeight(hint.height());
  setMinimumWidth(hint.width());
}

void ScrollLabel::updateScrolling() {
  // Stopping first also ends a ticker that setScrolling has switched off, as that setter leaves
  // the timer alone.
  timer_.stop();
  scrollingNeeded_ = isTextTooWide();
  // The offset goes back to waiting only when the text fits: one long text replaced by another
  // scrolls on from where the ticker stands.
  if (!scrollingNeeded_)
    offset_ = kStartOffset;
  else if (scrollingEnabled_)
    timer_.start();
}

void ScrollLabel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (!event->size().isNull()) updateScrolling();
}

void ScrollLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setFont(withSizeAndWeight(painter.font(), fontSize_, bold_));
  const QColor colour = painter.pen().color();
  if (isElided()) {
    painter.drawText(rect().translated(leftMargin_, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     displayedText());
    return;
  }
  if (scrollingNeeded_ && width() > 0) {
    QColor clear = colour;
    clear.setAlpha(0);
    const double fade = kFadeWidth / width();
    QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
    if (offset_ >= 0) {
      // The left edge fades only once the text moves.
      gradient.setColorAt(0, clear);
      gradient.setColorAt(fade, colour);
    } else {
      gradient.setColorAt(0, colour);
    }
    gradient.setColorAt(1 - fade, colour);
    gradient.setColorAt(1, clear);
    painter.setPen(QPen(QBrush(gradient), 0));
  }

  const QFontMetrics metrics(painter.font());
  const int textWidth = metrics.horizontalAdvance(text_);
  const int period = textWidth + metrics.horizontalAdvance(separator_);
  // Keeps the offset within one period. The remainder keeps its sign in C++, so with a period of
  // 200 the waiting value -32 stays -32, while 200 becomes 0 and the next round starts without a
  // wait.
  if (period > 0) offset_ %= period;
  // Without TextDontClip a text wider than the label would be cut at the edge of its shifted
  // rectangle, leaving gaps in the ticker.
  const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip;
  // With no margin, a width of 120, a text of 180 and a separator of 20, offset 90 draws the text
  // from -90 to 90, the separator up to 110 and the next copy from 110.
  for (int x = offset_ > 0 ? leftMargin_ - offset_ : leftMargin_; x < width(); x += period) {
    painter.drawText(rect().translated(x, 0), flags, text_);
    // A text that fits is drawn once, without separator. A period of 0 (empty text and separator)
    // must leave here too, since x would never advance.
    if (!scrollingNeeded_ || period <= 0) break;
    painter.drawText(rect().translated(x + textWidth, 0), flags, separator_);
  }
}
