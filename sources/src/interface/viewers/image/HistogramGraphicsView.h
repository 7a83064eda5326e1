#pragma once
// One histogram drawn as a filled outline over a value axis, with the two
// contrast lines over it: the low line (green) and the high line (red), each
// with a small disc at mid-height and a translucent shade on its outer side.
// The user drags a line with the left button; the view then reports both
// lines at every move, and reports the value under the mouse whenever it is
// over the histogram. It knows nothing of images or contrast: its owner gives
// it histograms and line positions (lines first) and reacts to its signals.
//
// The drawing is stretched to fill the view, independently in x and y; x is
// in the units of the histogram's edges, y grows downward from the top of the
// tallest bin to the baseline.

#include <QGraphicsView>
#include <QPointF>

#include <vector>

#include "interface/viewers/image/HistogramWorker.h"

class QGraphicsEllipseItem;
class QGraphicsItem;
class QGraphicsLineItem;
class QGraphicsPolygonItem;
class QGraphicsRectItem;

class HistogramGraphicsView : public QGraphicsView {
  Q_OBJECT

public:
  explicit HistogramGraphicsView(QWidget* parent = nullptr);

  void setHistogram(const Histogram& histogram);
  // A low value not strictly below the high one is logged and the high value
  // moved up by one representable step, so the two lines stay apart.
  void setVerticalLines(double low, double high);
  // Hides the drawing and forgets the histogram: a show or resize draws
  // nothing until the next one. The line values stay.
  void clear();

  // What the view holds and shows, for its owner's tests.
  const Histogram& histogram() const { return histogram_; }
  double lowLineValue() const { return lowLineValue_; }
  double highLineValue() const { return highLineValue_; }
  double lowEdge() const { return lowEdge_; }
  double highEdge() const { return highEdge_; }
  double maximumCount() const { return maximumCount_; }
  const QGraphicsLineItem* lowLine() const { return lowLine_; }
  const QGraphicsLineItem* highLine() const { return highLine_; }
  const QGraphicsEllipseItem* lowHandle() const { return lowHandle_; }
  const QGraphicsEllipseItem* highHandle() const { return highHandle_; }
  const QGraphicsRectItem* lowShade() const { return lowShade_; }
  const QGraphicsRectItem* highShade() const { return highShade_; }
  const QGraphicsRectItem* frame() const { return frame_; }
  const QGraphicsPolygonItem* outline() const { return outline_; }
  // Axis line, then a tick and its label per tick, of the last drawing.
  const std::vector<QGraphicsItem*>& axisItems() const { return axisItems_; }
  const QGraphicsLineItem* draggedLine() const { return draggedLine_; }

signals:
  void onMouseOver(double x_pos);
  void onVerticalLinesMoved(double lowEdge, double highEdge);

protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

private:
  void drawHistogram();
  void removeDrawing();
  void drawAxis(float horizontalScale, float verticalScale);
  void placeLinesAndHandles();
  // Scene x of a line, moved or not.
  static double lineX(const QGraphicsLineItem* line);
  // Pixel distances of a viewport position to the two lines.
  double pixelDistance(const QPoint& viewportPos, const QGraphicsLineItem* line) const;
  bool isNearLine(const QPoint& viewportPos, const QPointF& scenePos) const;
  // Moves the dragged line and its disc by dx, kept between the drawing's
  // edge and the other line, and its shade after it.
  void dragBy(double dx);

  Histogram histogram_;
  QPointF lastMousePosition_;
  QGraphicsLineItem* lowLine_;
  QGraphicsLineItem* highLine_;
  double lowLineValue_ = 0.0;
  double highLineValue_ = 0.0;
  QGraphicsEllipseItem* lowHandle_;
  QGraphicsEllipseItem* highHandle_;
  QGraphicsRectItem* lowShade_;
  QGraphicsRectItem* highShade_;
  QGraphicsRectItem* frame_;
  QGraphicsPolygonItem* outline_ = nullptr;
  double lowEdge_ = 0.0;
  double highEdge_ = 0.0;
  double maximumCount_ = 0.0;
  QGraphicsLineItem* draggedLine_ = nullptr;
  int grabTolerance_ = 5;
  int tickLength_ = 5;
  std::vector<QGraphicsItem*> axisItems_;
};
