/*
 * Gives a QSlider two handles by keeping an ordered pair of values and an ordered pair of
 * positions in a private state object. A press selects a handle or the bar between them, a move
 * turns pixels into positions, and setPositions passes these on to setValues at once when tracking
 * is on; otherwise the release does so. Both setters sort and clamp their input before they store
 * it and signal only changes. Painting reads the same state, and the integer values are also
 * reported on a linear double scale.
 */
#include "ctkRangeSlider.h"

#include <QHelpEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QStyleOptionSlider>
#include <QStylePainter>
#include <QToolTip>

#include "ctkRangeSlider_p.h"

namespace {

// Step count of the protected constructors, whose callers bring no N.
constexpr int kDefaultStepCount = 100;
// These two bounds hold until setDoubleRange replaces them.
constexpr double kDoubleMinimum = 0;
constexpr double kDoubleMaximum = 1000;

}  // namespace

// --- handle state -------------------------------------------------------------

ctkRangeSliderPrivate::ctkRangeSliderPrivate(ctkRangeSlider& object) : slider(object) {}

// Spreads both pairs over the slider's whole range. It reads the range through the reference, so
// it may run only after the QSlider base has been constructed.
void ctkRangeSliderPrivate::init() {
  minimumValue = slider.minimum();
  maximumValue = slider.maximum();
  minimumPosition = slider.minimum();
  maximumPosition = slider.maximum();
}

// Poses the slider's style option as if its single handle were the given one, then lets the style
// decide, so the hit area matches what is drawn. The rectangle is optional and is filled in even
// when the point misses, which handleAt relies on.
bool ctkRangeSliderPrivate::hitsHandle(Handle handle, const QPoint& point, QRect* handleRect) const {
  QStyleOptionSlider option;
  slider.initStyleOption(&option);
  const bool minimum = handle == MinimumHandle;
  option.sliderPosition = minimum ? minimumPosition : maximumPosition;
  option.sliderValue = minimum ? minimumValue : maximumValue;
  QStyle* style = slider.style();
  if (handleRect) *handleRect = style->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, &slider);
  return style->hitTestComplexControl(QStyle::CC_Slider, &option, point, &slider) == QStyle::SC_SliderHandle;
}

// Returns the handle under the point with its rectangle. On a miss the rectangle spans both
// handles, and mousePressEvent takes it as the limits of the bar.
ctkRangeSliderPrivate::Handle ctkRangeSliderPrivate::handleAt(const QPoint& point, QRect& handleRect) const {
  QRect minimumRect;
  QRect maximumRect;
  bool onMinimum = hitsHandle(MinimumHandle, point, &minimumRect);
  bool onMaximum = hitsHandle(MaximumHandle, point, &maximumRect);
  if (onMinimum && onMaximum) {
    // Overlapping handles: the one whose outer edge is nearer the pointer.
    const bool horizontal = slider.orientation() == Qt::Horizontal;
    // With the minimum handle at pixels 50 to 60, the maximum at 54 to 64 and the pointer at 56,
    // the distances are 6 and 8, so the minimum is taken; a tie goes to the maximum. This lets
    // handles that share one position be pulled apart either way. The vertical case counts from
    // the bottom for the minimum, as larger values lie higher up.
    const int toMinimum = horizontal ? point.x() - minimumRect.left() : minimumRect.bottom() - point.y();
    const int toMaximum = horizontal ? maximumRect.right() - point.x() : point.y() - maximumRect.top();
    onMinimum = toMinimum < toMaximum;
    onMaximum = !onMinimum;
  }
  if (onMinimum) {
    handleRect = minimumRect;
    return MinimumHandle;
  }
  if (onMaximum) {
    handleRect = maximumRect;
    return MaximumHandle;
  }
  handleRect = minimumRect.united(maximumRect);
  return NoHandle;
}

void ctkRangeSliderPrivate::drawHandle(QStylePainter& painter, Handle handle) const {
  QStyleOptionSlider option;
  const bool minimum = handle == MinimumHandle;
  if (minimum)
    slider.initMinimumHandleStyleOption(&option);
  else
    slider.initMaximumHandleStyleOption(&option);
  option.subControls = QStyle::SC_SliderHandle;
  option.sliderValue = minimum ? minimumValue : maximumValue;
  option.sliderPosition = minimum ? minimumPosition : maximumPosition;
  // The selection is a set of bits, so both handles are drawn pressed while the bar is dragged.
  if (selectedHandles & handle) {
    option.activeSubControls = QStyle::SC_SliderHandle;
    option.state |= QStyle::State_Sunken;
  }
  painter.drawComplexControl(QStyle::CC_Slider, option);
}

// --- construction ---------------------------------------------------------------

ctkRangeSlider::ctkRangeSlider(QWidget* parent, int N) : ctkRangeSlider(Qt::Vertical, parent, N) {}

ctkRangeSlider::ctkRangeSlider(Qt::Orientation orientation, QWidget* parent, int N)
    : QSlider(orientation, parent),
      state_(new ctkRangeSliderPrivate(*this)),
      N_(N),
      doubleMinimum_(kDoubleMinimum),
      doubleMaximum_(kDoubleMaximum) {
  state_->init();
  // A new range may cut off the stored values, so every range change runs them through setValues
  // again. The three connections after it repeat the integer signals as double ones.
  connect(this, &QAbstractSlider::rangeChanged, this, &ctkRangeSlider::onRangeChanged);
  connect(this, &ctkRangeSlider::minimumValueChanged, this, &ctkRangeSlider::notifyMinValueChanged);
  connect(this, &ctkRangeSlider::maximumValueChanged, this, &ctkRangeSlider::notifyMaxValueChanged);
  connect(this, &ctkRangeSlider::valuesChanged, this, &ctkRangeSlider::notifyRangeValueChanged);
}

ctkRangeSlider::ctkRangeSlider(ctkRangeSliderPrivate* impl, QWidget* parent)
    : ctkRangeSlider(impl, Qt::Vertical, parent) {}

ctkRangeSlider::ctkRangeSlider(ctkRangeSliderPrivate* impl, Qt::Orientation orientation, QWidget* parent)
    : QSlider(orientation, parent),
      state_(impl),
      N_(kDefaultStepCount),
      doubleMinimum_(kDoubleMinimum),
      doubleMaximum_(kDoubleMaximum) {
  connect(this, &QAbstractSlider::rangeChanged, this, &ctkRangeSlider::onRangeChanged);
}

ctkRangeSlider::~ctkRangeSlider() = default;

// --- values and positions -------------------------------------------------------

int ctkRangeSlider::minimumValue() const { return state_->minimumValue; }
int ctkRangeSlider::maximumValue() const { return state_->maximumValue; }
int ctkRangeSlider::minimumPosition() const { return state_->minimumPosition; }
int ctkRangeSlider::maximumPosition() const { return state_->maximumPosition; }

// The other end is pushed along rather than swapped: with values 20 and 60, a minimum of 70 gives
// 70 and 70. Without the qMax the pair would be sorted and the maximum would become 70 while the
// minimum became 60. The three setters below work alike, so a maximum of 10 gives 10 and 10.
void ctkRangeSlider::setMinimumValue(int min) { setValues(min, qMax(min, state_->maximumValue)); }
void ctkRangeSlider::setMaximumValue(int max) { setValues(qMin(max, state_->minimumValue), max); }
void ctkRangeSlider::setMinimumPosition(int min) { setPositions(min, qMax(min, state_->maximumPosition)); }
void ctkRangeSlider::setMaximumPosition(int max) { setPositions(qMin(max, state_->minimumPosition), max); }

// Sorts first and clamps afterwards, so the result is in order and within the range for any input:
// in a range of 0 to 100, the pair 120 and -5 becomes 0 and 100.
std::pair<int, int> ctkRangeSlider::ordered(int a, int b) const {
  return {qBound(minimum(), qMin(a, b), maximum()), qBound(minimum(), qMax(a, b), maximum())};
}

// Sets the values and makes the positions follow. Equal input emits nothing, which ends the loop
// when two sliders are connected to each other.
void ctkRangeSlider::setValues(int min, int max) {
  ctkRangeSliderPrivate& d = *state_;
  const auto [low, high] = ordered(min, max);
  // The comparisons need the old state, so they come before the assignments. The whole pair is
  // stored before the first signal, so a slot that reads the slider back sees both new ends.
  const bool minimumValueMoved = low != d.minimumValue;
  const bool maximumValueMoved = high != d.maximumValue;
  const bool minimumPositionMoved = low != d.minimumPosition;
  const bool maximumPositionMoved = high != d.maximumPosition;
  d.minimumValue = d.minimumPosition = low;
  d.maximumValue = d.maximumPosition = high;

  // Position signals belong to a drag, so a call from code with no handle held reports the values
  // alone.
  if (isSliderDown()) {
    if (minimumPositionMoved || maximumPositionMoved) emit positionsChanged(low, high);
    if (minimumPositionMoved) emit minimumPositionChanged(low);
    if (maximumPositionMoved) emit maximumPositionChanged(high);
  }
  if (minimumValueMoved || maximumValueMoved) emit valuesChanged(low, high);
  if (minimumValueMoved) emit minimumValueChanged(low);
  if (maximumValueMoved) emit maximumValueChanged(high);
  if (minimumValueMoved || maximumValueMoved || minimumPositionMoved || maximumPositionMoved) update();
}

void ctkRangeSlider::setPositions(int min, int max) {
  ctkRangeSliderPrivate& d = *state_;
  const auto [low, high] = ordered(min, max);
  const bool minimumMoved = low != d.minimumPosition;
  const bool maximumMoved = high != d.maximumPosition;
  if (!minimumMoved && !maximumMoved) return;
  d.minimumPosition = low;
  d.maximumPosition = high;

  // With tracking the values follow below, and setValues repaints.
  if (!hasTracking()) update();
  if (isSliderDown()) {
    if (minimumMoved) emit minimumPositionChanged(low);
    if (maximumMoved) emit maximumPositionChanged(high);
    emit positionsChanged(low, high);
  }
  if (hasTracking()) {
    // Announces the move through actionTriggered before the values change. The positions are
    // already stored by then, so setValues finds them unmoved and does not send the position
    // signals a second time.
    triggerAction(SliderMove);
    setValues(low, high);
  }
}

// Values of 20 and 90 become 20 and 50 when the range shrinks to 0 to 50. Widening it again does
// not bring the 90 back.
void ctkRangeSlider::onRangeChanged(int, int) { setValues(state_->minimumValue, state_->maximumValue); }

bool ctkRangeSlider::symmetricMoves() const { return state_->symmetricMoves; }
void ctkRangeSlider::setSymmetricMoves(bool symmetry) { state_->symmetricMoves = symmetry; }
QString ctkRangeSlider::handleToolTip() const { return state_->handleToolTip; }
void ctkRangeSlider::setHandleToolTip(const QString& toolTip) { state_->handleToolTip = toolTip; }

// Also true while the bar is dragged, since both bits are set then.
bool ctkRangeSlider::isMinimumHandleDown() const {
  return state_->selectedHandles & ctkRangeSliderPrivate::MinimumHandle;
}
bool ctkRangeSlider::isMaximumHandleDown() const {
  return state_->selectedHandles & ctkRangeSliderPrivate::MaximumHandle;
}

// --- double values --------------------------------------------------------------

double ctkRangeSlider::doubleOf(int value) const {
  // Without steps there is no scale: every value stands for the start.
  if (N_ <= 0) return doubleMinimum_;
  // With N_ at 120 and the range 0 to 1000, the value 30 gives 1000 * 30 / 120 = 250. The product
  // is a double, so no step is lost to integer division.
  return doubleMinimum_ + (doubleMaximum_ - doubleMinimum_) * value / N_;
}

// The slider's range can reach beyond N_: with 50 steps the value 80 maps to 1600, which is cut to
// 1000 before it is signalled.
double ctkRangeSlider::clampedDoubleOf(int value) const {
  return qBound(doubleMinimum_, doubleOf(value), doubleMaximum_);
}

// These getters return the unclamped figure, unlike the signals.
double ctkRangeSlider::minimumDoubleValue() const { return doubleOf(state_->minimumValue); }
double ctkRangeSlider::maximumDoubleValue() const { return doubleOf(state_->maximumValue); }

// Changes just the scale: the handles stay where they are and no signal is sent, so listeners
// learn of the new scale with the next change of a value.
void ctkRangeSlider::setDoubleRange(double min, double max) {
  doubleMinimum_ = min;
  doubleMaximum_ = max;
}

// In double mode one slider step is one of the N_ steps, so the far end of the slider falls on the
// double maximum.
void ctkRangeSlider::setDoubleMode(bool doubleMode) { setRange(0, doubleMode ? N_ : 100); }

void ctkRangeSlider::setMinimumDoubleValue(double) {}
void ctkRangeSlider::setMaximumDoubleValue(double) {}
void ctkRangeSlider::setDoubleValues(double, double) {}

void ctkRangeSlider::notifyMinValueChanged(int min) { emit minimumDoubleValueChanged(clampedDoubleOf(min)); }
void ctkRangeSlider::notifyMaxValueChanged(int max) { emit maximumDoubleValueChanged(clampedDoubleOf(max)); }
void ctkRangeSlider::notifyRangeValueChanged(int min, int max) {
  emit doubleValuesChanged(clampedDoubleOf(min), clampedDoubleOf(max));
}

// --- pixels ---------------------------------------------------------------------

ctkRangeSlider::Span ctkRangeSlider::span() const {
  // With a groove from pixel 0 to 199 and a handle 10 pixels wide, the length is 199 - 10 + 1 =
  // 190, and the leading edge runs from 0 to 190. The 1 is there because right() and bottom() are
  // the last pixel inside a QRect.
  QStyleOptionSlider option;
  initStyleOption(&option);
  const QRect groove = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
  const QRect handle = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
  // A handle's leading edge travels from the groove's start until the handle
  // touches the groove's end.
  if (orientation() == Qt::Horizontal) return {groove.x(), groove.right() - handle.width() + 1 - groove.x(),
                                               option.upsideDown};
  return {groove.y(), groove.bottom() - handle.height() + 1 - groove.y(), option.upsideDown};
}

// The pixel is that of a handle's leading edge, not its centre. The style function returns an end
// of the range for pixels outside the span, so the result stays in range; pixel 95 of a span of
// 190 gives 50 in a range of 0 to 100.
int ctkRangeSlider::positionFromPixel(int pixel) const {
  const Span s = span();
  return QStyle::sliderValueFromPosition(minimum(), maximum(), pixel - s.start, s.length, s.upsideDown);
}

int ctkRangeSlider::pixelFromPosition(int position) const {
  const Span s = span();
  return s.start + QStyle::sliderPositionFromValue(minimum(), maximum(), position, s.length, s.upsideDown);
}

int ctkRangeSlider::along(const QPoint& point) const {
  return orientation() == Qt::Horizontal ? point.x() : point.y();
}

// --- mouse ----------------------------------------------------------------------

void ctkRangeSlider::mousePressEvent(QMouseEvent* event) {
  // A second button held during the press belongs to another gesture.
  if (minimum() == maximum() || (event->buttons() ^ event->button())) {
    // An ignored event goes on to the parent widget. A range of a single value has nothing to
    // drag.
    event->ignore();
    return;
  }
  ctkRangeSliderPrivate& d = *state_;
  const int pointer = along(event->pos());
  QRect handleRect;
  const ctkRangeSliderPrivate::Handle handle = d.handleAt(event->pos(), handleRect);
  if (handle != ctkRangeSliderPrivate::NoHandle) {
    d.pressPosition = handle == ctkRangeSliderPrivate::MinimumHandle ? d.minimumPosition : d.maximumPosition;
    // Remembers where on the handle it was grabbed. The moves subtract this, so the handle does
    // not jump to put its edge under the pointer.
    d.clickOffset = pointer - along(handleRect.topLeft());
    // From here on setPositions and setValues also send the position signals.
    setSliderDown(true);
    if (d.selectedHandles != handle) {
      d.selectedHandles = handle;
      update(handleRect);
    }
    event->accept();
    return;
  }

  // Between the handles on the groove: the bar, which carries both.
  QStyleOptionSlider option;
  initStyleOption(&option);
  const bool onGroove = style()->hitTestComplexControl(QStyle::CC_Slider, &option, event->pos(), this) ==
                        QStyle::SC_SliderGroove;
  // The rectangle spans both handles, and a hit on either has been dealt with above, so a groove
  // point inside it lies between them.
  if (onGroove && pointer > along(handleRect.topLeft()) && pointer < along(handleRect.bottomRight())) {
    // The bar is followed by its middle: positions 20 and 90 give a middle of 55 and a half width
    // of 35. The click offset is measured from the pixel of that middle instead of a handle's
    // edge.
    d.pressPosition = int((d.minimumPosition + d.maximumPosition) * 0.5);
    d.clickOffset = pointer - pixelFromPosition(d.pressPosition);
    d.halfBarWidth = (d.maximumPosition - d.minimumPosition) / 2;
    setSliderDown(true);
    if (!isMinimumHandleDown() || !isMaximumHandleDown()) {
      d.selectedHandles = ctkRangeSliderPrivate::MinimumHandle | ctkRangeSliderPrivate::MaximumHandle;
      update(handleRect);
    }
    event->accept();
    return;
  }
  event->ignore();
}

void ctkRangeSlider::mouseMoveEvent(QMouseEvent* event) {
  ctkRangeSliderPrivate& d = *state_;
  if (!d.selectedHandles) {
    event->ignore();
    return;
  }
  int newPosition = positionFromPixel(along(event->pos()) - d.clickOffset);
  QStyleOptionSlider option;
  initStyleOption(&option);
  const int reach = style()->pixelMetric(QStyle::PM_MaximumDragDistance, &option, this);
  // Dragged too far away, the handle goes back where it was pressed.
  if (reach >= 0 && !rect().adjusted(-reach, -reach, reach, reach).contains(event->pos()))
    newPosition = d.pressPosition;

  if (d.selectedHandles == ctkRangeSliderPrivate::MinimumHandle) {
    // Stops the handle at the other one, so a drag cannot make the two change roles.
    const int newMinimum = qMin(newPosition, d.maximumPosition);
    // With symmetric moves the other handle goes the opposite way by the same amount: from 20 and
    // 90, a minimum of 25 gives 90 + (20 - 25) = 85.
    setPositions(newMinimum, d.maximumPosition + (d.symmetricMoves ? d.minimumPosition - newMinimum : 0));
  } else if (d.selectedHandles == ctkRangeSliderPrivate::MaximumHandle) {
    const int newMaximum = qMax(newPosition, d.minimumPosition);
    // Likewise, a maximum moved from 90 to 80 takes the minimum from 20 to 20 - (80 - 90) = 30.
    setPositions(d.minimumPosition - (d.symmetricMoves ? newMaximum - d.maximumPosition : 0), newMaximum);
  } else {
    // The half width is the one kept at the press, so a bar cut short by the end of the range
    // regains its length on the way back. With a half width of 35 and a range up to 100, a middle
    // of 80 gives 45 to 100, and 60 gives 25 to 95 again.
    setPositions(newPosition - d.halfBarWidth, newPosition + d.halfBarWidth);
  }
  event->accept();
}

void ctkRangeSlider::mouseReleaseEvent(QMouseEvent* event) {
  QSlider::mouseReleaseEvent(event);
  // The slider is up before the pending values are stored, so setValues sends value signals
  // without position signals.
  setSliderDown(false);
  ctkRangeSliderPrivate& d = *state_;
  d.selectedHandles = ctkRangeSliderPrivate::NoHandle;
  // Without tracking the values have waited for the release.
  if (d.minimumPosition != d.minimumValue || d.maximumPosition != d.maximumValue)
    setValues(d.minimumPosition, d.maximumPosition);
  update();
}

// --- painting and tooltip -------------------------------------------------------

void ctkRangeSlider::initMinimumHandleStyleOption(QStyleOptionSlider* option) const { initStyleOption(option); }
void ctkRangeSlider::initMaximumHandleStyleOption(QStyleOptionSlider* option) const { initStyleOption(option); }

// Draws from back to front: the bare groove, the bar between the handle centres, then the handles,
// which hide the ends of the bar.
void ctkRangeSlider::paintEvent(QPaintEvent*) {
  const ctkRangeSliderPrivate& d = *state_;
  QStylePainter painter(this);
  QStyleOptionSlider option;
  initStyleOption(&option);

  // A position outside the range, so that the style fills no part of the groove.
  option.subControls = QStyle::SC_SliderGroove;
  option.sliderPosition = option.sliderValue = minimum() - maximum();
  painter.drawComplexControl(QStyle::CC_Slider, option);

  option.sliderPosition = d.minimumPosition;
  const QRect lowHandle = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
  option.sliderPosition = d.maximumPosition;
  const QRect highHandle = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
  const QRect groove = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);

  const bool horizontal = orientation() == Qt::Horizontal;
  QRect bar;
  // The order of the centres depends on the layout, as a vertical slider has its minimum at the
  // bottom, so qMin and qMax keep the rectangle from being inverted. QRect includes both corners,
  // so -2 to +1 makes the bar four pixels thick.
  if (horizontal)
    bar = QRect(QPoint(qMin(lowHandle.center().x(), highHandle.center().x()), groove.center().y() - 2),
                QPoint(qMax(lowHandle.center().x(), highHandle.center().x()), groove.center().y() + 1));
  else
    bar = QRect(QPoint(groove.center().x() - 2, qMin(lowHandle.center().y(), highHandle.center().y())),
                QPoint(groove.center().x() + 1, qMax(lowHandle.center().y(), highHandle.center().y())));
  // drawRect's outline reaches one pixel past the rectangle's width; the smaller width keeps it
  // inside the groove's right edge.
  const QRect barGroove = groove.adjusted(0, 0, -1, 0);

  const QColor highlight = palette().color(QPalette::Normal, QPalette::Highlight);
  // The colours change across the bar's thickness, so the shading does not shift while the handles
  // move along it.
  QLinearGradient gradient =
      horizontal ? QLinearGradient(barGroove.center().x(), barGroove.top(), barGroove.center().x(), barGroove.bottom())
                 : QLinearGradient(barGroove.left(), barGroove.center().y(), barGroove.right(), barGroove.center().y());
  gradient.setColorAt(0, highlight.darker(120));
  gradient.setColorAt(1, highlight.lighter(160));
  // A pen of width 0 is cosmetic and is drawn one pixel wide at any scale.
  painter.setPen(QPen(highlight.darker(150), 0));
  painter.setBrush(gradient);
  painter.drawRect(bar.intersected(barGroove));

  // The handle being dragged is drawn last, over the other.
  if (isMinimumHandleDown()) {
    // A drag of the bar has both handles down and comes through here too, so the minimum handle
    // ends up on top.
    d.drawHandle(painter, ctkRangeSliderPrivate::MaximumHandle);
    d.drawHandle(painter, ctkRangeSliderPrivate::MinimumHandle);
  } else {
    d.drawHandle(painter, ctkRangeSliderPrivate::MinimumHandle);
    d.drawHandle(painter, ctkRangeSliderPrivate::MaximumHandle);
  }
}

bool ctkRangeSlider::event(QEvent* event) {
  const ctkRangeSliderPrivate& d = *state_;
  // An empty text leaves the tooltip to the base class, as does a point that is on neither handle.
  if (event->type() == QEvent::ToolTip && !d.handleToolTip.isEmpty()) {
    const auto* help = static_cast<QHelpEvent*>(event);
    // The minimum is tried first, so it supplies the number where the handles overlap. The value
    // is shown and not the position, so without tracking the number stays the same until the
    // release.
    for (const auto handle : {ctkRangeSliderPrivate::MinimumHandle, ctkRangeSliderPrivate::MaximumHandle}) {
      if (!d.hitsHandle(handle, help->pos())) continue;
      const int value = handle == ctkRangeSliderPrivate::MinimumHandle ? d.minimumValue : d.maximumValue;
      QToolTip::showText(help->globalPos(), d.handleToolTip.arg(value), this);
      event->accept();
      return true;
    }
  }
  return QSlider::event(event);
}
