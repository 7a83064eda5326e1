#pragma once
// A light plot of named curves against an energy axis. The y values of a
// curve are fractions of the plot height (0 on the baseline, 1 at the top), so
// curves of different units compare in shape. The wheel zooms horizontally
// about the mouse, dragging pans; the axis is redrawn for the visible extent.

#include <QColor>
#include <QGraphicsView>
#include <QPointF>

#include <map>
#include <string>
#include <utility>
#include <vector>

class QGraphicsPolygonItem;
class QGraphicsItem;

class CurvesWidget : public QGraphicsView {
  Q_OBJECT

public:
  explicit CurvesWidget(QWidget* parent = nullptr);

  // Points are (x, fraction of the plot height). Throws std::runtime_error for
  // a name already present and std::invalid_argument for no points; the plot
  // is unchanged then.
  void addCurve(const std::string& name, const std::vector<std::pair<float, float>>& points,
                const QColor& colour, const int z);
  // Both throw std::runtime_error for a name never added.
  void setCurveVisibility(const std::string& name, const bool visible);
  bool getCurveVisibility(const std::string& name) const;
  void clear();
  void zoomHorizontally(double factor);

  // Rebuilds the curve items from the stored curves, then the axes.
  void drawCurves();
  void drawAxes();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

private:
  struct Curve {
    std::vector<std::pair<float, float>> points;
    QGraphicsPolygonItem* item = nullptr;
    bool visible = true;
    QColor colour;
    float minX = 0;
    float maxX = 0;
    int z = 0;
  };

  void fitSceneAndRedraw();
  void removeCurveItems();
  void removeAxisItems();
  void addAxisLine(double x1, double y1, double x2, double y2, bool dashed, int z);
  void addTicks(double step, double sceneUnitsPerPixelY);
  void addVerticalGrid(double step);
  void addTitle(double sceneUnitsPerPixelY);
  // The scene point shown at the viewport point where the scene anchor sits,
  // moved back by how far the viewport anchor is from the viewport centre:
  // the viewport centre while the view has not moved since the last mouse move.
  QPointF anchoredCentre() const;
  // Exact (unrounded) mapping of a viewport point.
  QPointF toScene(const QPointF& viewportPoint) const;
  void mouseMoved(const QPointF& position);

  std::map<std::string, Curve> curves_;
  float xMaximum_;
  float plotHeight_;
  float yMargin_;
  float xMargin_;
  std::vector<QGraphicsItem*> axisItems_;
  double zoomFactor_;
  QPointF sceneAnchor_;
  double viewportAnchorX_;
  double viewportAnchorY_;
  bool panning_;
  double lastPressX_;
  double lastPressY_;
};
