// Pan, zoom, colour-range drag and pixel read-out on the viewer's plot.

#include <QMouseEvent>
#include <QWheelEvent>

#include <cmath>

#include "interface/viewers/image/ImageViewer.h"
#include "interface/viewers/image/SaturationColorMap.h"

namespace {

// Turns mouse events on the plot into new axis ranges or a new colour range, or, when nothing is
// dragged, into pixelData signals. A press chooses by position which drag starts, trying the
// colour scale first; each later move applies the distance since the previous event, and a release
// ends either drag. Wheel and double click make the same choice by position but keep no state. Pan
// and zoom pass their ranges through boundXRange and boundYRange.
constexpr double kZoomIn = 0.95;
// Not the inverse of kZoomIn: one notch in and one out leave 0.95 * 1.05 = 0.9975 of the range.
constexpr double kZoomOut = 1.05;

// Both bounds move away from (factor > 1) or towards the centre.
QCPRange zoomed(const QCPRange& range, double centre, double factor) {
  // The centre keeps its place: 10 .. 50 about 20 with factor 0.95 becomes 10.5 .. 48.5.
  return QCPRange((range.lower - centre) * factor + centre, (range.upper - centre) * factor + centre);
}

}  // namespace

bool ImageViewer::isOnColorScale(const QPoint& pos) const { return colorScale->outerRect().contains(pos); }

bool ImageViewer::isOnImage(const QPoint& pos) const {
  return plot->xAxis->range().contains(plot->xAxis->pixelToCoord(pos.x())) &&
         plot->yAxis->range().contains(plot->yAxis->pixelToCoord(pos.y()));
}

void ImageViewer::onMousePress(QMouseEvent* event) {
  const QPoint pos = event->pos();
  if (isOnColorScale(pos)) {
    draggingScale_ = true;
    lastScalePos_ = pos;
  } else if (isOnImage(pos)) {
    draggingImage_ = true;
    lastImagePos_ = pos;
  }
}

void ImageViewer::onMouseRelease(QMouseEvent*) {
  draggingImage_ = false;
  draggingScale_ = false;
}

void ImageViewer::onMouseMove(QMouseEvent* event) {
  const QPoint pos = event->pos();
  // Kept during drags too, so that emitPixelDataOfNewImage can read the same spot again.
  pointer_ = pos;
  if (draggingImage_) {
    const QRect outer = plot->axisRect()->outerRect();
    QCPRange x = plot->xAxis->range();
    QCPRange y = plot->yAxis->range();
    x += x.size() / outer.width() * (lastImagePos_.x() - pos.x());
    // The sign is opposite to x because screen y grows downwards while the axis grows upwards.
    y += -(lastImagePos_.y() - pos.y()) * (y.size() / outer.height());
    lastImagePos_ = pos;
    boundXRange(x);
    boundYRange(y);
    replot();
  } else if (draggingScale_) {
    QCPRange range = colorScale->dataRange();
    range += -(lastScalePos_.y() - pos.y()) * (range.size() / colorScale->outerRect().height());
    lastScalePos_ = pos;
    colorScale->setDataRange(range);
    replot();
  } else {
    emitPixelData(pos);
  }
}

void ImageViewer::emitPixelData(const QPoint& pos) {
  if (!image_ || !isOnImage(pos)) {
    emit pixelData(0, 0, 0, 0.0f, 0.0f, 0.0f);
    return;
  }
  const double x = plot->xAxis->pixelToCoord(pos.x());
  const double y = plot->yAxis->pixelToCoord(pos.y());
  const QCPColorMapData* cells = colorMap->data();
  int available = 1;
  double column = x - x_.extent.lower;
  double row = y - y_.extent.lower;
  double posX = 0.0;
  double posY = 0.0;
  // Axis coordinates are in the shown unit, so unitFactor takes them to metres before the pixel is
  // looked up. Without a pixel size they count pixels: with a lower end of -5, a cursor at -1.6
  // gives 3.4, thus column 3.
  if (x_.pixelSize > 0) {
    available = 2;
    posX = x * x_.unitFactor;
    posY = y * y_.unitFactor;
    column = imageviewer::pixelPosition(posX, x_, cells->keySize());
    row = imageviewer::pixelPosition(posY, y_, cells->valueSize());
  }
  // Axes kept from an earlier image may reach beyond this one.
  if (!(column >= 0 && column < cells->keySize() && row >= 0 && row < cells->valueSize())) {
    emit pixelData(0, 0, 0, 0.0f, 0.0f, 0.0f);
    return;
  }
  const int xid = static_cast<int>(column);
  const int yid = static_cast<int>(row);
  emit pixelData(available, xid, yid, static_cast<float>(colorMap->data()->cell(xid, yid)), static_cast<float>(posX),
                 static_cast<float>(posY));
}

void ImageViewer::emitPixelDataOfNewImage() {
  if (pointer_)
    emitPixelData(*pointer_);
  else
    emit pixelData(0, 0, 0, 0.0f, 0.0f, 0.0f);
}

void ImageViewer::onMouseDoubleClick(QMouseEvent* event) {
  const QPoint pos = event->pos();
  if (isOnColorScale(pos)) {
    colorScale->setDataRange(valueRange_);
  } else if (isOnImage(pos)) {
    resetView();
    adjustAspectRatio();
  }
  replot();
}

void ImageViewer::onMouseWheel(QWheelEvent* event) {
  const QPoint pos = event->position().toPoint();
  const int delta = event->angleDelta().y();
  if (isOnColorScale(pos)) {
    const double centre = colorScale->axis()->pixelToCoord(pos.y());
    colorScale->setDataRange(zoomed(colorScale->dataRange(), centre, delta < 0 ? kZoomOut : kZoomIn));
    replot();
  } else if (isOnImage(pos)) {
    const double factor = delta >= 0 ? kZoomIn : kZoomOut;
    boundXRange(zoomed(plot->xAxis->range(), plot->xAxis->pixelToCoord(pos.x()), factor));
    boundYRange(zoomed(plot->yAxis->range(), plot->yAxis->pixelToCoord(pos.y()), factor));
    adjustAspectRatio();
    replot();
  }
}
