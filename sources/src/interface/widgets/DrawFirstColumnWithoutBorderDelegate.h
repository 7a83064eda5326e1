#pragma once
// Paints a table cell as usual, then a one-pixel line along its top edge in
// the border colour of the application style sheet's "QTableWidget::item"
// rule. Tables whose first column holds buttons or labels set it on that
// column, which the style sheet's grid would otherwise leave without a line.

#include <QColor>
#include <QItemDelegate>

class DrawFirstColumnWithoutBorderDelegate : public QItemDelegate {
  Q_OBJECT

public:
  // Reads the colour from the application style sheet as it is now.
  explicit DrawFirstColumnWithoutBorderDelegate(QObject* parent = nullptr);

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  // Invalid when the style sheet has no such rule.
  QColor lineColor() const { return lineColor_; }

private:
  QColor lineColor_;
};

// The colour of the last "border" line with a "#" colour inside the first
// "QTableWidget::item" rule of a style sheet; invalid without one.
QColor tableItemBorderColor(const QString& styleSheet);
