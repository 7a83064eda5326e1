#include "interface/tabs/projection/PixelReadout.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QTableWidget>

#include <algorithm>
#include <cmath>

#include "interface/widgets/WidgetHelpers.h"

namespace pixelreadout {

namespace {

void setCell(QTableWidget* table, int row, int column, const QString& text) {
  QTableWidgetItem* item = table->item(row, column);
  if (!item) {
    item = new QTableWidgetItem;
    table->setItem(row, column, item);
  }
  item->setText(text);
}

void setCells(QTableWidget* table, int row, const QString& x, const QString& y) {
  setCell(table, row, 0, x);
  setCell(table, row, 1, y);
}

void setRowHeader(QTableWidget* table, int row, const QString& text) {
  QTableWidgetItem* item = table->verticalHeaderItem(row);
  if (!item) {
    item = new QTableWidgetItem;
    table->setVerticalHeaderItem(row, item);
  }
  item->setText(text);
}

}  // namespace

LengthUnit lengthUnitFor(float posX, float posY) {
  // Compared in double precision, as the thresholds are written.
  const float m = std::max(std::abs(posX), std::abs(posY));
  if (m < 1e-6) return {"Nanometers", 1e9};
  if (m < 1e-3) return {"Micrometers", 1e6};
  if (m < 0.1) return {"Millimeters", 1e3};
  if (m < 1.0) return {"Centimeters", 100.0};
  return {"Meters", 1.0};
}

void showPixel(QTableWidget* table, QLineEdit* valueField, int xid, int yid, const QString& valueText) {
  setCells(table, 0, QString::number(xid), QString::number(yid));
  setCells(table, 1, QString(), QString());
  valueField->setText(valueText);
  valueField->setCursorPosition(0);
}

void showPosition(QTableWidget* table, float posX, float posY) {
  const LengthUnit unit = lengthUnitFor(posX, posY);
  setRowHeader(table, 1, QString::fromLatin1(unit.header));
  setCells(table, 1, QString::number(posX * unit.factor, 'f', 2), QString::number(posY * unit.factor, 'f', 2));
}

void clear(QTableWidget* table, QLineEdit* valueField) {
  setCells(table, 0, QString(), QString());
  setCells(table, 1, QString(), QString());
  valueField->clear();
}

void fitTable(QTableWidget* table) {
  const QString widest = QStringLiteral("-000.00");
  setCells(table, 0, widest, widest);
  setCells(table, 1, widest, widest);
  setRowHeader(table, 1, QStringLiteral("Micrometers"));

  QHeaderView* columns = table->horizontalHeader();
  QHeaderView* rows = table->verticalHeader();
  columns->setSectionResizeMode(QHeaderView::ResizeToContents);
  rows->setSectionResizeMode(QHeaderView::ResizeToContents);
  // The headers resize their sections only at their next layout, which the
  // fixed mode below would cancel: resize them now.
  table->resizeColumnsToContents();
  table->resizeRowsToContents();
  columns->setSectionResizeMode(QHeaderView::Fixed);
  // The row header's own width follows its texts only at the next layout:
  // its size hint is the width those texts need now.
  rows->setFixedWidth(std::max(rows->width(), rows->sizeHint().width()));
  for (int c = 0; c < table->columnCount(); ++c) table->setColumnWidth(c, table->columnWidth(c));
  fixFullSize(table);

  setCells(table, 0, QString(), QString());
  setCells(table, 1, QString(), QString());
}

void fitAtFirstPaint(bool& firstPaint, QTableWidget* table) {
  if (!firstPaint) return;
  fitTable(table);
  firstPaint = false;
}

void fixFullSize(QTableWidget* table) {
  const QSize size = getTableWidgetFullSize(table);
  table->setMinimumSize(size);
  table->setMaximumSize(size);
}

void makeHeadersUnclickable(QTableWidget* table) {
  table->horizontalHeader()->setSectionsClickable(false);
  table->verticalHeader()->setSectionsClickable(false);
}

}  // namespace pixelreadout
