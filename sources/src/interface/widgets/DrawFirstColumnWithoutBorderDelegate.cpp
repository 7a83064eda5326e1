/*
 * Finds a border colour by scanning the style sheet's text line by line, once when the delegate is
 * built, and uses it to draw a line over each cell after the base class has painted it.
 */
#include "interface/widgets/DrawFirstColumnWithoutBorderDelegate.h"

#include <QApplication>
#include <QPainter>
#include <QStringList>

QColor tableItemBorderColor(const QString& styleSheet) {
  const QStringList lines = styleSheet.split('\n');
  int i = 0;
  while (i < lines.size() && !lines[i].contains("QTableWidget::item")) ++i;
  QColor colour;
  // Starts after the selector's line, so a colour on that line isn't read. Without a rule, i is
  // already past the end and the colour stays invalid.
  for (++i; i < lines.size() && !lines[i].contains('}'); ++i) {
    const QString& line = lines[i];
    const int hash = line.indexOf('#');
    // A border line without a colour ("border-radius: 2px;") keeps the one found before.
    if (!line.contains("border") || hash < 0) continue;
    const int semicolon = line.indexOf(';', hash);
    // Without a semicolon, -1 takes the rest of the line.
    colour = QColor(line.mid(hash, semicolon < 0 ? -1 : semicolon - hash).trimmed());
  }
  return colour;
}

DrawFirstColumnWithoutBorderDelegate::DrawFirstColumnWithoutBorderDelegate(QObject* parent)
    : QItemDelegate(parent), lineColor_(tableItemBorderColor(qApp->styleSheet())) {}

void DrawFirstColumnWithoutBorderDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                                 const QModelIndex& index) const {
  QItemDelegate::paint(painter, option, index);
  painter->save();
  painter->setPen(QPen(lineColor_, 1));
  painter->drawLine(option.rect.topLeft(), option.rect.topRight());
  painter->restore();
}
