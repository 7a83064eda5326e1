/*
 * Makes a label look like a link by switching its text between two palette colours as the pointer
 * enters and leaves, and emits clicked() on the press of any mouse button.
 */
#include "interface/widgets/ClickableQLabel.h"

#include <QPalette>

ClickableQLabel::ClickableQLabel(QWidget* parent) : QLabel(parent) {
  setAttribute(Qt::WA_Hover);
  setTextColour(palette().color(QPalette::Highlight));
  setAutoFillBackground(true);
}

// Changes WindowText alone, so the highlight colours can still be read from the palette later.
void ClickableQLabel::setTextColour(const QColor& colour) {
  QPalette p = palette();
  p.setColor(QPalette::WindowText, colour);  // every colour group
  setPalette(p);
}

void ClickableQLabel::mousePressEvent(QMouseEvent*) { emit clicked(); }

void ClickableQLabel::enterEvent(QEvent* event) {
  setCursor(Qt::PointingHandCursor);
  setTextColour(palette().color(QPalette::HighlightedText));
  QLabel::enterEvent(event);
}

void ClickableQLabel::leaveEvent(QEvent* event) {
  setCursor(Qt::PointingHandCursor);
  setTextColour(palette().color(QPalette::Highlight));
  QLabel::leaveEvent(event);
}
