/*
 * Pans a graphics scene with the left button held and zooms it with the wheel about the point
 * under the pointer.
 */
#include "interface/widgets/CustomView.h"

#include <QMouseEvent>
#include <QWheelEvent>

namespace {
constexpr double kZoomStep = 1.15;
}

CustomView::CustomView(QWidget* parent) : QGraphicsView(parent) {}

void CustomView::mousePressEvent(QMouseEvent* event) {
  // Set before the base handler, which starts a drag only in the mode it finds.
  if (event->button() == Qt::LeftButton) setDragMode(QGraphicsView::ScrollHandDrag);
  QGraphicsView::mousePressEvent(event);
}

void CustomView::mouseReleaseEvent(QMouseEvent* event) {
  QGraphicsView::mouseReleaseEvent(event);
  if (dragMode() == QGraphicsView::ScrollHandDrag) setDragMode(QGraphicsView::NoDrag);
}

void CustomView::mouseMoveEvent(QMouseEvent* event) {
  QGraphicsView::mouseMoveEvent(event);
  // Items drawn outside their bounds would leave trails while the view pans.
  if ((event->buttons() & Qt::LeftButton) && scene())
    scene()->update(mapToScene(viewport()->rect()).boundingRect());
}

void CustomView::wheelEvent(QWheelEvent* event) {
  setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
  // One step in and one step out cancel, as 1.15 times 1/1.15 is 1.
  const double factor = event->angleDelta().y() > 0 ? kZoomStep : 1.0 / kZoomStep;
  scale(factor, factor);
}
