#include "CurvesWidget.h"

#include <QFont>
#include <QGraphicsLineItem>
#include <QGraphicsPolygonItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QMouseEvent>
#include <QPen>
#include <QPolygonF>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "common/core/Errors.h"

namespace {

constexpr float kNoXMaximum = std::numeric_limits<float>::lowest();
constexpr float kStartPlotHeight = 100;
constexpr double kWheelZoomBase = 1.0015;
constexpr int kAxisZ = 2;
constexpr int kBaselineZ = 20;
constexpr int kGridZ = 0;

// Steps of 1, 2, 5 and powers of ten for the x extent of 300 pixels; beyond
// 1000 the extent itself.
double tickStep(double extentOf300Pixels) {
  static const double bounds[][2] = {{2, 1},     {5, 2},     {10, 5},     {20, 10},   {50, 20},
                                     {100, 50},  {200, 100}, {500, 200},  {1000, 500}};
  for (const auto& bound : bounds)
    if (extentOf300Pixels < bound[0]) return bound[1];
  return extentOf300Pixels;
}

// How many ticks apart the vertical grid lines stand: the divisor of the tick
// count closest to 4 (the smaller on a tie), 1 always counting. A divisor
// above 7 is never closer to 4 than 1, so the search stops there.
int gridDivisor(double tickCount) {
  int best = 1;
  const double half = std::trunc(tickCount / 2);
  for (int i = 2; i <= 7 && i <= half; ++i)
    if (std::fmod(tickCount, i) == 0 && std::abs(i - 4) < std::abs(best - 4)) best = i;
  return best;
}

QPen whitePen() {
  QPen pen(Qt::white, 2);
  pen.setCosmetic(true);
  return pen;
}

QPen gridPen() {
  QPen pen(QColor(150, 150, 180, 255), 1, Qt::DashLine);
  pen.setCosmetic(true);
  return pen;
}

QGraphicsSimpleTextItem* whiteText(const QString& text, const QFont& font) {
  auto* item = new QGraphicsSimpleTextItem(text);
  item->setFont(font);
  item->setPen(QPen(Qt::white));
  item->setBrush(QBrush(Qt::white, Qt::SolidPattern));
  // Labels keep their size in pixels whatever the zoom.
  item->setFlag(QGraphicsItem::ItemIgnoresTransformations);
  return item;
}

// The curve of that name in a const or a mutable map.
template <class CurveMap>
auto& findCurve(CurveMap& curves, const std::string& name) {
  const auto found = curves.find(name);
  if (found == curves.end()) KVR_THROW(std::runtime_error, "Curve with name " + name + " does not exist");
  return found->second;
}

}  // namespace

CurvesWidget::CurvesWidget(QWidget* parent)
    : QGraphicsView(parent),
      xMaximum_(kNoXMaximum),
      plotHeight_(kStartPlotHeight),
      yMargin_(0),
      xMargin_(0),
      zoomFactor_(1),
      sceneAnchor_(0, 0),
      viewportAnchorX_(0),
      viewportAnchorY_(0),
      panning_(false),
      lastPressX_(0),
      lastPressY_(0) {
  setScene(new QGraphicsScene(this));
  viewport()->installEventFilter(this);
  setMouseTracking(true);
}

void CurvesWidget::addCurve(const std::string& name, const std::vector<std::pair<float, float>>& points,
                            const QColor& colour, const int z) {
  if (curves_.count(name) != 0)
    KVR_THROW(std::runtime_error, "Curve with name " + name + " has already been added");
  if (points.empty()) KVR_THROW(std::invalid_argument, "Curve with name " + name + " has no points");

  const auto [lowest, highest] = std::minmax_element(
      points.begin(), points.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  xMaximum_ = std::max(xMaximum_, highest->first);
  plotHeight_ = std::min(std::max(plotHeight_, xMaximum_ / 2), 2 * xMaximum_);
  yMargin_ = std::max(yMargin_, plotHeight_ * 0.01f);
  xMargin_ = std::max(xMargin_, xMaximum_ * 0.01f);

  Curve& added = curves_[name];
  added.points = points;
  added.colour = colour;
  added.minX = lowest->first;
  added.maxX = highest->first;
  added.z = z;

  setSceneRect(-xMargin_, -yMargin_, xMaximum_ + 2 * xMargin_, 1.2 * plotHeight_);
  fitSceneAndRedraw();
}

void CurvesWidget::setCurveVisibility(const std::string& name, const bool visible) {
  auto& changed = findCurve(curves_, name);
  changed.visible = visible;
  if (changed.item) changed.item->setVisible(visible);
}

bool CurvesWidget::getCurveVisibility(const std::string& name) const { return findCurve(curves_, name).visible; }

void CurvesWidget::clear() {
  xMaximum_ = kNoXMaximum;
  plotHeight_ = kStartPlotHeight;
  yMargin_ = 0;
  xMargin_ = 0;
  removeCurveItems();
  curves_.clear();
  removeAxisItems();
}

void CurvesWidget::zoomHorizontally(double factor) {
  scale(factor, 1);
  zoomFactor_ *= factor;
  centerOn(anchoredCentre());
  drawAxes();
}

void CurvesWidget::fitSceneAndRedraw() {
  fitInView(sceneRect(), Qt::KeepAspectRatio);
  // The fit moved the drawing under anchors that no longer pair up (and
  // before the first mouse move they never did), which would push the title
  // off the centre: pair them again on the viewport centre.
  const QPointF centre = QRectF(viewport()->rect()).center();
  viewportAnchorX_ = centre.x();
  viewportAnchorY_ = centre.y();
  sceneAnchor_ = toScene(centre);
  drawCurves();
}

void CurvesWidget::removeCurveItems() {
  for (auto& entry : curves_) {
    delete entry.second.item;  // leaves the scene as it goes
    entry.second.item = nullptr;
  }
}

void CurvesWidget::drawCurves() {
  zoomFactor_ = 1;
  removeCurveItems();

  for (auto& entry : curves_) {
    Curve& c = entry.second;
    // Closed along the baseline, from the last x back to the first.
    QPolygonF outline;
    outline << QPointF(c.minX, plotHeight_);
    for (const auto& [x, y] : c.points) outline << QPointF(x, (1 - y) * plotHeight_);
    outline << QPointF(c.maxX, plotHeight_) << QPointF(c.minX, plotHeight_);

    QPen pen(c.colour, 2, Qt::SolidLine, Qt::RoundCap);
    pen.setCosmetic(true);
    QColor fill = c.colour;
    fill.setAlpha(0);
    c.item = new QGraphicsPolygonItem(outline);
    c.item->setPen(pen);
    c.item->setBrush(fill);
    c.item->setZValue(c.z);
    c.item->setFlag(QGraphicsItem::ItemIsSelectable, false);
    c.item->setVisible(c.visible);
    scene()->addItem(c.item);
  }
  drawAxes();
}

void CurvesWidget::removeAxisItems() {
  for (QGraphicsItem* item : axisItems_) delete item;
  axisItems_.clear();
}

void CurvesWidget::addAxisLine(double x1, double y1, double x2, double y2, bool dashed, int z) {
  QGraphicsLineItem* line = scene()->addLine(x1, y1, x2, y2, dashed ? gridPen() : whitePen());
  line->setZValue(z);
  axisItems_.push_back(line);
}

void CurvesWidget::drawAxes() {
  removeAxisItems();

  // A widget without height (collapsed, never laid out) places the ticks and
  // the title as if one pixel were no scene length at all.
  const double sceneUnitsPerPixelY = height() > 0 ? plotHeight_ / double(height()) : 0;
  const double step = tickStep(double(xMaximum_) * 300 / (width() * zoomFactor_));
  // With no width the step is infinite, and the tick loop would never end;
  // with no curve there is nothing to measure.
  const bool measurable = width() > 0 && std::isfinite(step) && xMaximum_ >= 0;
  if (measurable) addTicks(step, sceneUnitsPerPixelY);

  addAxisLine(0, plotHeight_, xMaximum_, plotHeight_, false, kBaselineZ);
  for (int i = 0; i < 4; ++i) {
    const double y = i * plotHeight_ * 0.25;
    addAxisLine(0, y, xMaximum_, y, true, kGridZ);
  }
  if (measurable) addVerticalGrid(step);
  addTitle(sceneUnitsPerPixelY);
}

void CurvesWidget::addTicks(double step, double sceneUnitsPerPixelY) {
  QFont font = this->font();
  font.setPointSize(9);
  const double tickBottom = plotHeight_ + 5 * sceneUnitsPerPixelY;
  // Scene length of one pixel along x, to centre the labels under their ticks.
  const double sceneUnitsPerPixelX = (double(xMaximum_) + 2 * xMargin_) / (width() * zoomFactor_);
  for (double t = 0; t <= xMaximum_;) {
    addAxisLine(t, plotHeight_, t, tickBottom, false, kAxisZ);
    QGraphicsSimpleTextItem* label = whiteText(QString::number(t, 'f', 0), font);
    label->setPos(t - sceneUnitsPerPixelX * label->boundingRect().width() / 2, tickBottom);
    scene()->addItem(label);
    axisItems_.push_back(label);
    const double next = std::trunc(t + step);
    if (!(next > t)) break;  // a step lost in the rounding of a huge t
    t = next;
  }
}

void CurvesWidget::addVerticalGrid(double step) {
  const double gridStep = gridDivisor(std::trunc(std::trunc(xMaximum_) / step)) * step;
  for (double t = 0; t <= xMaximum_;) {
    addAxisLine(t, 0, t, plotHeight_, true, kGridZ);
    const double next = std::trunc(t + gridStep);
    if (!(next > t)) break;
    t = next;
  }
}

void CurvesWidget::addTitle(double sceneUnitsPerPixelY) {
  QFont font = this->font();
  font.setPointSize(14);
  font.setWeight(50);
  QGraphicsSimpleTextItem* title = whiteText(tr("Energy (keV)"), font);
  const double scale = transform().m11();
  const double halfWidth = scale > 0 ? title->boundingRect().width() / (2 * scale) : 0;
  title->setPos(anchoredCentre().x() - halfWidth, plotHeight_ + 1 + 20 * sceneUnitsPerPixelY);
  scene()->addItem(title);
  axisItems_.push_back(title);
}

QPointF CurvesWidget::toScene(const QPointF& viewportPoint) const {
  return viewportTransform().inverted().map(viewportPoint);
}

QPointF CurvesWidget::anchoredCentre() const {
  const QPointF anchorShown = viewportTransform().map(sceneAnchor_);
  const QPointF centre = QRectF(viewport()->rect()).center();
  return toScene(anchorShown - (QPointF(viewportAnchorX_, viewportAnchorY_) - centre));
}

void CurvesWidget::mouseMoved(const QPointF& position) {
  viewportAnchorX_ = position.x();
  viewportAnchorY_ = position.y();
  sceneAnchor_ = toScene(position);
  if (!panning_) return;
  // The anchor is pushed on by the step since the last one, so that
  // re-centring moves the drawing with the mouse.
  viewportAnchorX_ = 2 * position.x() - lastPressX_;
  viewportAnchorY_ = 2 * position.y() - lastPressY_;
  centerOn(anchoredCentre());
  lastPressX_ = position.x();
  lastPressY_ = position.y();
  drawAxes();
}

bool CurvesWidget::eventFilter(QObject* watched, QEvent* event) {
  if (watched != viewport()) return QGraphicsView::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::MouseMove:
      mouseMoved(static_cast<QMouseEvent*>(event)->localPos());
      break;
    case QEvent::MouseButtonPress: {
      const QPointF position = static_cast<QMouseEvent*>(event)->localPos();
      panning_ = true;
      lastPressX_ = position.x();
      lastPressY_ = position.y();
      break;
    }
    case QEvent::MouseButtonRelease:
      panning_ = false;
      break;
    case QEvent::Wheel: {
      const auto* wheel = static_cast<QWheelEvent*>(event);
      const QPoint delta = wheel->angleDelta();
      const bool vertical = std::abs(delta.x()) <= std::abs(delta.y());
      if (wheel->modifiers() == Qt::NoModifier && vertical) {
        zoomHorizontally(std::pow(kWheelZoomBase, delta.y()));
        return true;
      }
      break;
    }
    default:
      break;
  }
  return false;
}

void CurvesWidget::resizeEvent(QResizeEvent* event) {
  QGraphicsView::resizeEvent(event);
  fitSceneAndRedraw();
}

void CurvesWidget::showEvent(QShowEvent* event) {
  QGraphicsView::showEvent(event);
  fitSceneAndRedraw();
}
