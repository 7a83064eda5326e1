/*
 * Seven scene items live as long as the view: two lines, two discs, two shades and a frame. The
 * outline and the axis items are deleted and rebuilt at each draw. A new histogram, new line
 * values, a resize and a show all lead to drawHistogram, which sets the drawing's edges and
 * maximum count first because the axis, the line placement and the mouse code read them. A drag
 * moves the items and emits their positions but leaves the stored line values alone; those change
 * in setVerticalLines, and the next draw puts the items back on them.
 */
#include "interface/viewers/image/HistogramGraphicsView.h"

#include <QFontMetrics>
#include <QGraphicsEllipseItem>
#include <QGraphicsLineItem>
#include <QGraphicsPolygonItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QMouseEvent>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "common/core/Log.h"
#include "interface/viewers/image/HistogramDrawing.h"

namespace {

constexpr int kHandlePixels = 6;

// A cosmetic pen has its width in pixels. With an ordinary one the unequal stretch in x and y
// would make upright and level strokes differ in thickness.
QPen cosmeticPen(const QColor& colour, int width = 1) {
  QPen pen(colour);
  pen.setWidth(width);
  pen.setCosmetic(true);
  return pen;
}

}  // namespace

HistogramGraphicsView::HistogramGraphicsView(QWidget* parent) : QGraphicsView(parent) {
  setScene(new QGraphicsScene(this));
  // Moves without a button report the value under the mouse; the scroll area
  // passes the attribute on to its viewport.
  setAttribute(Qt::WA_MouseTracking);

  const QPen green = cosmeticPen(Qt::green);
  const QPen red = cosmeticPen(Qt::red);
  // Created with null geometry; placeLinesAndHandles gives them their real shape at the first
  // draw.
  lowLine_ = scene()->addLine(QLineF(), green);
  lowHandle_ = scene()->addEllipse(QRectF(), green, QBrush(Qt::green));
  highLine_ = scene()->addLine(QLineF(), red);
  highHandle_ = scene()->addEllipse(QRectF(), red, QBrush(Qt::red));
  for (QGraphicsItem* item : {static_cast<QGraphicsItem*>(lowLine_), static_cast<QGraphicsItem*>(lowHandle_),
                              static_cast<QGraphicsItem*>(highLine_), static_cast<QGraphicsItem*>(highHandle_)})
    item->setZValue(6);

  // Stacking from back to front: frame 1, axis 2, shades 3, outline 5, lines and discs 6, so the
  // parts that can be grabbed stay on top.
  lowShade_ = scene()->addRect(QRectF(), Qt::NoPen, QBrush(QColor(0, 255, 0, 30)));
  highShade_ = scene()->addRect(QRectF(), Qt::NoPen, QBrush(QColor(255, 0, 0, 30)));
  lowShade_->setZValue(3);
  highShade_->setZValue(3);

  frame_ = scene()->addRect(QRectF(), cosmeticPen(Qt::gray));
  frame_->setZValue(1);
  frame_->hide();
}

void HistogramGraphicsView::setHistogram(const Histogram& histogram) {
  // histogram() hands out a reference to this member, so a caller may pass it back; the copy is
  // then skipped and the call is just a redraw.
  if (&histogram != &histogram_) histogram_ = histogram;
  drawHistogram();
}

void HistogramGraphicsView::setVerticalLines(double low, double high) {
  // Written as a negation so that a NaN on either side, for which the comparison is false, is also
  // logged.
  if (!(low < high)) {
    char value[64];
    std::snprintf(value, sizeof value, "%.17g", low);
    KVR_LOG(info) << "The low edge of the contrast range, " << value
                  << ", is not below its high edge; the high edge is moved just above it.";
    // One representable step: a pair of 2 and 2 is stored as 2 and the next double above 2.
    high = std::nextafter(high, std::numeric_limits<double>::infinity());
  }
  // Stored even when there is no histogram yet, so the next setHistogram draws with these values.
  lowLineValue_ = low;
  highLineValue_ = high;
  drawHistogram();
}

void HistogramGraphicsView::clear() {
  // Forgotten, not kept for the next show or resize: the image it was made
  // of has gone (deleted, closed, another project opened).
  histogram_ = {};
  removeDrawing();
  for (QGraphicsItem* item : std::initializer_list<QGraphicsItem*>{lowLine_, highLine_, lowHandle_, highHandle_,
                                                                  lowShade_, highShade_, frame_})
    item->hide();
  // Otherwise the next mouse move would go on dragging a hidden line and emit its position.
  draggedLine_ = nullptr;
}

void HistogramGraphicsView::removeDrawing() {
  // Deleting an item takes it out of its scene.
  delete outline_;
  // The pointer doubles as the sign that something is drawn: isNearLine tests it, and a second
  // removal then deletes null, which does nothing.
  outline_ = nullptr;
  for (QGraphicsItem* item : axisItems_) delete item;
  axisItems_.clear();
}

// Redraws from the stored histogram and line values. With nothing drawable it returns before
// touching the edges, the scene rectangle or the fit.
void HistogramGraphicsView::drawHistogram() {
  removeDrawing();
  // Items keep their last geometry until there is something to draw.
  if (!histogramdrawing::isDrawable(histogram_)) return;

  const histogramdrawing::Extent extent = histogramdrawing::drawingExtent(histogram_, lowLineValue_, highLineValue_);
  lowEdge_ = extent.low;
  highEdge_ = extent.high;
  maximumCount_ = histogramdrawing::maximumCount(histogram_);

  outline_ = new QGraphicsPolygonItem(histogramdrawing::outline(histogram_, lowEdge_, maximumCount_));
  outline_->setPen(cosmeticPen(QColor(255, 255, 255, 255), 2));
  outline_->setBrush(QColor(255, 255, 255, 30));
  outline_->setZValue(5);
  scene()->addItem(outline_);

  frame_->setRect(lowEdge_, 0.0, highEdge_ - lowEdge_, maximumCount_);
  frame_->show();

  // Scene units per pixel; a view smaller than the axis band (or of no
  // width) counts as one pixel, so the scales stay finite.
  const int bandHeight = fontMetrics().height() + tickLength_ + 4;
  // The band is kept out of the divisor so that the counts fill just the pixels above it. With a
  // count of 5, a height of 150 and a band of 24, one pixel is 5/126, about 0.04 counts; the scene
  // then gets 24 such pixels added below the baseline.
  const auto verticalScale = static_cast<float>(maximumCount_ / std::max(height() - bandHeight, 1));
  const auto horizontalScale = static_cast<float>((highEdge_ - lowEdge_) / std::max(width(), 1));
  drawAxis(horizontalScale, verticalScale);

  const QRectF fitted(static_cast<float>(lowEdge_), 0.0f, static_cast<float>(highEdge_ - lowEdge_),
                      static_cast<float>(maximumCount_ + bandHeight * static_cast<double>(verticalScale)));
  setSceneRect(fitted);
  // Comes after the scene rectangle is set; the aspect ratio is ignored because values and counts
  // have unrelated units.
  fitInView(fitted, Qt::IgnoreAspectRatio);
  placeLinesAndHandles();
}

void HistogramGraphicsView::drawAxis(float horizontalScale, float verticalScale) {
  const QPen axisPen = cosmeticPen(Qt::white);
  // One pixel below the baseline.
  const float axisY = static_cast<float>(maximumCount_) + verticalScale;
  QGraphicsLineItem* axis = scene()->addLine(lowEdge_, axisY, highEdge_, axisY, axisPen);
  axis->setZValue(2);
  // Stored first, before the tick and label pairs, so tick i is at index 1 + 2i.
  axisItems_.push_back(axis);

  const double range = highEdge_ - lowEdge_;
  const int intervals = histogramdrawing::intervalCount(width(), range);
  const double step = histogramdrawing::labelStep(range);
  const std::vector<double> ticks = histogramdrawing::tickPositions(lowEdge_, highEdge_, intervals);
  for (std::size_t i = 0; i < ticks.size(); ++i) {
    const double x = ticks[i];
    QGraphicsLineItem* tick =
        scene()->addLine(x, axisY, x, axisY + static_cast<float>(tickLength_) * verticalScale, axisPen);
    tick->setZValue(2);

    auto* label = new QGraphicsTextItem(histogramdrawing::labelText(x, step));
    label->setFont(font());
    label->setDefaultTextColor(Qt::white);
    // Labels keep their pixel size whatever the stretch.
    label->setFlag(QGraphicsItem::ItemIgnoresTransformations);
    // The label ignores the stretch, so its bounding width is in pixels and has to be turned into
    // scene units: 50 pixels at 0.01 units per pixel is 0.5, and a label centred on 2 starts at
    // 1.75.
    const double labelWidth = label->boundingRect().width() * horizontalScale;
    // The first and last labels are shifted inward, since centring them would push half of their
    // text outside the drawing.
    double left = x - labelWidth / 2;
    if (i == 0)
      left = x;
    else if (i + 1 == ticks.size())
      left = x - labelWidth;
    label->setPos(left, axisY);
    scene()->addItem(label);

    axisItems_.push_back(tick);
    axisItems_.push_back(label);
  }
}

void HistogramGraphicsView::placeLinesAndHandles() {
  // Width and height are converted separately so that the disc looks round in spite of the
  // stretch: a range of 4 over 400 pixels makes 6 pixels 0.06 units wide.
  const double handleWidth = (highEdge_ - lowEdge_) * kHandlePixels / std::max(width(), 1);
  const double handleHeight = maximumCount_ * kHandlePixels / std::max(height(), 1);
  const auto place = [&](QGraphicsLineItem* line, QGraphicsEllipseItem* handle, double x) {
    // A drag moved the items; the stored values put them back.
    line->setPos(0, 0);
    line->setLine(x, 0.0, x, maximumCount_);
    line->show();
    handle->setPos(0, 0);
    handle->setRect(x - handleWidth / 2, maximumCount_ / 2 - handleHeight / 2, handleWidth, handleHeight);
    handle->show();
  };
  place(lowLine_, lowHandle_, lowLineValue_);
  place(highLine_, highHandle_, highLineValue_);
  lowShade_->setRect(lowEdge_, 0.0, lowLineValue_ - lowEdge_, maximumCount_);
  highShade_->setRect(highLineValue_, 0.0, highEdge_ - highLineValue_, maximumCount_);
  lowShade_->show();
  highShade_->show();
}

// Maps through the item's position, which is where a drag puts its offset; the line's own
// coordinates stay as drawn.
double HistogramGraphicsView::lineX(const QGraphicsLineItem* line) { return line->mapToScene(line->line().p1()).x(); }

// Measured in pixels, not scene units, so the grab tolerance feels the same for any value range.
double HistogramGraphicsView::pixelDistance(const QPoint& viewportPos, const QGraphicsLineItem* line) const {
  return std::abs(viewportPos.x() - mapFromScene(line->mapToScene(line->line().p1())).x());
}

bool HistogramGraphicsView::isNearLine(const QPoint& viewportPos, const QPointF& scenePos) const {
  // Nothing drawn, nothing to grab: the lines are hidden.
  if (!outline_) return false;
  const bool near = pixelDistance(viewportPos, lowLine_) < grabTolerance_ ||
                    pixelDistance(viewportPos, highLine_) < grabTolerance_;
  return near && scenePos.y() >= 0.0 && scenePos.y() <= maximumCount_;
}

void HistogramGraphicsView::mousePressEvent(QMouseEvent* event) {
  QGraphicsView::mousePressEvent(event);
  if (event->button() != Qt::LeftButton) return;
  const QPointF scenePos = mapToScene(event->pos());
  // The starting point for the first dragBy, which works with differences between mouse positions.
  lastMousePosition_ = scenePos;
  draggedLine_ = nullptr;
  // A press on the axis band, under the baseline, grabs nothing.
  if (!isNearLine(event->pos(), scenePos)) return;
  const double low = pixelDistance(event->pos(), lowLine_);
  const double high = pixelDistance(event->pos(), highLine_);
  // Coinciding lines: the high one, so that the window can open to the right.
  draggedLine_ = low < high ? lowLine_ : highLine_;
}

void HistogramGraphicsView::mouseReleaseEvent(QMouseEvent* event) {
  QGraphicsView::mouseReleaseEvent(event);
  if (event->button() == Qt::LeftButton) draggedLine_ = nullptr;
}

void HistogramGraphicsView::mouseMoveEvent(QMouseEvent* event) {
  QGraphicsView::mouseMoveEvent(event);
  const QPointF scenePos = mapToScene(event->pos());
  Qt::CursorShape cursor = Qt::ArrowCursor;
  // Decided before dragBy moves the line, so the distance is taken to where the line stood before
  // this move.
  if (isNearLine(event->pos(), scenePos)) cursor = draggedLine_ ? Qt::ClosedHandCursor : Qt::OpenHandCursor;
  viewport()->setCursor(cursor);

  const QRectF rect = sceneRect();
  if (draggedLine_) {
    dragBy(scenePos.x() - lastMousePosition_.x());
    emit onVerticalLinesMoved(lineX(lowLine_), lineX(highLine_));
    // Clamped so that travel outside the scene does not count. With a scene from 0 to 4, a mouse
    // at 5 is remembered as 4, and coming back to 3.5 moves the line by -0.5 at once.
    lastMousePosition_ = QPointF(std::clamp(scenePos.x(), rect.left(), rect.right()), scenePos.y());
  }
  // The low edge counts as inside and the high edge does not. The scene rectangle includes the
  // axis band, so a mouse there reports a value too.
  if (rect.contains(scenePos) && scenePos.x() >= lowEdge_ && scenePos.x() < highEdge_) emit onMouseOver(scenePos.x());
}

void HistogramGraphicsView::dragBy(double dx) {
  // Decides which pair of limits applies: the low line stays between the low edge and the high
  // line, the high line between the low line and the high edge.
  const bool low = draggedLine_ == lowLine_;
  QGraphicsEllipseItem* handle = low ? lowHandle_ : highHandle_;
  draggedLine_->moveBy(dx, 0);
  handle->moveBy(dx, 0);

  const double x = lineX(draggedLine_);
  double stop = x;
  if (low) {
    const double other = lineX(highLine_);
    if (x < lowEdge_)
      stop = lowEdge_;
    else if (x >= other)
      stop = other;
  } else {
    const double other = lineX(lowLine_);
    if (x > highEdge_)
      stop = highEdge_;
    else if (x <= other)
      stop = other;
  }
  // Line and disc share one offset from their drawn place.
  const double offset = stop - draggedLine_->line().x1();
  draggedLine_->setX(offset);
  handle->setX(offset);

  // The shade is resized rather than moved, because its outer side has to stay on the drawing's
  // edge.
  if (low)
    lowShade_->setRect(lowEdge_, 0.0, stop - lowEdge_, maximumCount_);
  else
    highShade_->setRect(stop, 0.0, highEdge_ - stop, maximumCount_);
}

void HistogramGraphicsView::resizeEvent(QResizeEvent* event) {
  QGraphicsView::resizeEvent(event);
  // The scales, the interval count and the disc sizes depend on the pixel size, so a new fit alone
  // would not do.
  drawHistogram();
  // With nothing to draw, drawHistogram returns before its own fit; this one still fits the scene
  // rectangle to the new size.
  fitInView(sceneRect(), Qt::IgnoreAspectRatio);
}

void HistogramGraphicsView::showEvent(QShowEvent* event) {
  QGraphicsView::showEvent(event);
  // Rebuilds the drawing with the size and font the view has when it is shown.
  drawHistogram();
  fitInView(sceneRect(), Qt::IgnoreAspectRatio);
}
