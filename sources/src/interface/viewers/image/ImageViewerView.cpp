// The viewer's axes: extents and units of the image, view reset, bounded
// ranges and the 1:1 aspect ratio in metres.

#include <QEvent>
#include <QFontMetrics>

#include <algorithm>
#include <cmath>

#include "interface/viewers/image/ImageViewer.h"
#include "interface/viewers/image/SaturationColorMap.h"
#include "interface/widgets/ScreenScale.h"

using imageviewer::AxisScale;
using imageviewer::inMetres;
using imageviewer::inUnits;

namespace {

bool hasPixelSize(const MemoryImage& image) {
  // Both sizes: a single known one cannot give metres on both axes.
  return image.pixelSizeX > 0 && image.pixelSizeY > 0 && std::isfinite(image.pixelSizeX) &&
         std::isfinite(image.pixelSizeY);
}

void pickUnit(AxisScale& scale, const QCPRange& metres) {
  const imageviewer::AxisUnit unit = imageviewer::unitForExtent(imageviewer::largestMagnitude(metres));
  scale.unitText = unit.text;
  scale.unitFactor = unit.factor;
}

}  // namespace

bool ImageViewer::takeExtents(const MemoryImage& image, bool resetView) {
  if (!hasPixelSize(image)) {
    x_ = imageviewer::axisScale(static_cast<double>(image.sizeX), 0.0);
    y_ = imageviewer::axisScale(static_cast<double>(image.sizeY), 0.0);
    return resetView;
  }
  const AxisScale x = imageviewer::axisScale(static_cast<double>(image.sizeX), image.pixelSizeX);
  const AxisScale y = imageviewer::axisScale(static_cast<double>(image.sizeY), image.pixelSizeY);
  // Coming from pixel axes counts as a change: their extents are no lengths.
  const bool extentChanged = x_.pixelSize <= 0 || x.extent != x_.extent || y.extent != y_.extent;
  const double xFactor = x_.unitFactor;
  const double yFactor = y_.unitFactor;
  if (extentChanged) {
    x_ = x;
    y_ = y;
  } else {
    // The same extent keeps the unit the view was zoomed to.
    x_.pixelSize = x.pixelSize;
    y_.pixelSize = y.pixelSize;
  }
  return resetView || extentChanged || x_.unitFactor != xFactor || y_.unitFactor != yFactor;
}

void ImageViewer::placeCells() {
  colorMap->data()->setRange(inUnits(x_.extent, x_.unitFactor), inUnits(y_.extent, y_.unitFactor));
}

void ImageViewer::resetView() {
  if (x_.pixelSize > 0) {
    pickUnit(x_, x_.extent);
    pickUnit(y_, y_.extent);
  }
  placeCells();
  plot->xAxis->setRange(inUnits(x_.extent, x_.unitFactor));
  plot->yAxis->setRange(inUnits(y_.extent, y_.unitFactor));
  plot->xAxis->setLabel(tr("X %1").arg(x_.unitText));
  plot->yAxis->setLabel(tr("Y %1").arg(y_.unitText));
}

void ImageViewer::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) {
    setToolTip(interactionsToolTip());
    if (!plot->xAxis->label().isEmpty()) plot->xAxis->setLabel(tr("X %1").arg(x_.unitText));
    if (!plot->yAxis->label().isEmpty()) plot->yAxis->setLabel(tr("Y %1").arg(y_.unitText));
    replot();
  }
  QWidget::changeEvent(event);
}

void ImageViewer::boundXRange(QCPRange range) { boundAxis(range, x_, plot->xAxis, tr("X %1")); }

void ImageViewer::boundYRange(QCPRange range) { boundAxis(range, y_, plot->yAxis, tr("Y %1")); }

void ImageViewer::boundAxis(QCPRange range, AxisScale& scale, QCPAxis* axis, const QString& label) {
  const QCPRange metres = imageviewer::boundRange(inMetres(range, scale.unitFactor), scale.extent);
  // Pixel axes have no unit to change.
  if (!scale.unitText.isEmpty()) {
    pickUnit(scale, metres);
    axis->setLabel(label.arg(scale.unitText));
  }
  axis->setRange(inUnits(metres, scale.unitFactor));
  placeCells();
}

void ImageViewer::boundValueRange(QCPRange range) {
  colorScale->setDataRange(imageviewer::boundRange(range, valueRange_));
}

void ImageViewer::layOutPlot() {
  // The plot lays itself out only when it replots; the margins are computed
  // from the axis rectangle of its present size.
  QCPLayoutGrid* layout = plot->plotLayout();
  layout->setOuterRect(plot->viewport());
  layout->update(QCPLayoutElement::upPreparation);
  layout->update(QCPLayoutElement::upMargins);
  layout->update(QCPLayoutElement::upLayout);
}

int ImageViewer::axisThickness(const QCPAxis* axis) const {
  const int fonts = QFontMetrics(axis->labelFont()).height() + QFontMetrics(axis->tickLabelFont()).height();
  return static_cast<int>(static_cast<float>(fonts) * screenScaleFactor()) + axis->labelPadding() +
         axis->tickLabelPadding();
}

void ImageViewer::adjustAspectRatio() {
  if (colorMap->data()->isEmpty()) return;
  layOutPlot();
  QCPAxisRect* rect = plot->axisRect();
  const int left = axisThickness(plot->yAxis);
  const int bottom = axisThickness(plot->xAxis);
  const QRect outer = rect->outerRect();
  adjustedFor_ = outer;
  const int width = outer.width() - extraMargins_.right() - extraMargins_.left() - left;
  const int height = outer.height() - extraMargins_.top() - extraMargins_.bottom() - bottom;
  if (width < 1 || height < 1) return;

  QCPRange x = inMetres(plot->xAxis->range(), x_.unitFactor);
  QCPRange y = inMetres(plot->yAxis->range(), y_.unitFactor);
  if (!(x.size() > 0) || !(y.size() > 0)) return;
  const double sy = height / y.size();
  const double sx = width / x.size();
  double scale = sx;
  // The axis with room to spare at the other's scale grows, as far as the image reaches.
  if (width - x.size() * sy > height - y.size() * sx) {
    scale = sy;
    x = imageviewer::growRange(x, x_.extent, width / sy - x.size());
  } else {
    y = imageviewer::growRange(y, y_.extent, height / sx - y.size());
  }

  const int plotWidth = static_cast<int>(x.size() * scale);
  const int plotHeight = static_cast<int>(y.size() * scale);
  const int restX = std::max(0, width - plotWidth) / 2;
  const int restY = std::max(0, height - plotHeight) / 2;
  rect->setMargins(QMargins(left + extraMargins_.left() + restX, extraMargins_.top() + restY,
                            extraMargins_.right() + restX, bottom + extraMargins_.bottom() + restY));

  const int xTicks = imageviewer::oddTickCount(plotWidth / 100);
  const int yTicks = imageviewer::oddTickCount(plotHeight / 100);
  plot->xAxis->ticker()->setTickCount(xTicks);
  plot->xAxis2->ticker()->setTickCount(xTicks);
  plot->yAxis->ticker()->setTickCount(yTicks);
  plot->yAxis2->ticker()->setTickCount(yTicks);
  const QCPRange xShown = inUnits(x, x_.unitFactor);
  const QCPRange yShown = inUnits(y, y_.unitFactor);
  plot->xAxis->setRange(xShown);
  plot->xAxis2->setRange(xShown);
  plot->yAxis->setRange(yShown);
  plot->yAxis2->setRange(yShown);
}

void ImageViewer::readjustAfterLayout() {
  // The colour scale's width follows its tick labels, which are measured
  // anew when the plot draws: the margins are made for the rectangle drawn.
  // Drawing into a pixmap of another size lays the plot out for that size:
  // the view on screen is left as it is.
  if (plot->viewport() != plot->rect()) return;
  if (plot->axisRect()->outerRect() != adjustedFor_) adjustAspectRatio();
}

void ImageViewer::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  adjustAspectRatio();
  replot();
}

void ImageViewer::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  adjustAspectRatio();
  replot();
}

bool ImageViewer::eventFilter(QObject* watched, QEvent* event) {
  // The plot is resized apart from the viewer when it appears in place of
  // the message.
  if (watched == plot && event->type() == QEvent::Leave) pointer_.reset();
  if (watched == plot && event->type() == QEvent::Resize) {
    // Ahead of the plot's own handler, which does the same.
    plot->setViewport(plot->rect());
    adjustAspectRatio();
    replot();
  }
  return QWidget::eventFilter(watched, event);
}
