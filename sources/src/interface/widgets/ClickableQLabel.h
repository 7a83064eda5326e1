#pragma once
// A label drawn in the highlight colour, like a link, that emits clicked()
// when pressed; the pointer turns into a hand over it.

#include <QLabel>

class ClickableQLabel : public QLabel {
  Q_OBJECT

public:
  explicit ClickableQLabel(QWidget* parent = nullptr);

signals:
  void clicked();

protected:
  void mousePressEvent(QMouseEvent* event) override;
  void enterEvent(QEvent* event) override;
  void leaveEvent(QEvent* event) override;

private:
  void setTextColour(const QColor& colour);
};
