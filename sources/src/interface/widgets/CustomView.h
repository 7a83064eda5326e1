#pragma once
// A graphics view that pans while the left button is held and zooms with the
// wheel about the point under the mouse; the wheel never scrolls.

#include <QGraphicsView>

class CustomView : public QGraphicsView {
  Q_OBJECT

public:
  explicit CustomView(QWidget* parent = nullptr);

protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
};
