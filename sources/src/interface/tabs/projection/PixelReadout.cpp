#include "interface/tabs/projection/PixelReadout.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableWidget>

#include <algorithm>
#include <cmath>

#include "interface/widgets/StatusFields.h"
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

constexpr LengthUnit kUnits[] = {
    {QT_TRANSLATE_NOOP("PixelReadout", "Nanometers"), 1e9},  {QT_TRANSLATE_NOOP("PixelReadout", "Micrometers"), 1e6},
    {QT_TRANSLATE_NOOP("PixelReadout", "Millimeters"), 1e3}, {QT_TRANSLATE_NOOP("PixelReadout", "Centimeters"), 100.0},
    {QT_TRANSLATE_NOOP("PixelReadout", "Meters"), 1.0},
};
constexpr int kMillimetres = 2;

// The row-1 header keeps the English name of its unit beside its text, so
// that a change of language can name the same unit again.
constexpr int kUnitRole = Qt::UserRole;

void setUnitHeader(QTableWidget* table, const LengthUnit& unit) {
  QTableWidgetItem* item = table->verticalHeaderItem(1);
  if (!item) {
    item = new QTableWidgetItem;
    table->setVerticalHeaderItem(1, item);
  }
  item->setText(unitName(unit));
  item->setData(kUnitRole, QString::fromLatin1(unit.header));
}

const LengthUnit& shownUnit(const QTableWidget* table) {
  const QTableWidgetItem* item = table->verticalHeaderItem(1);
  const QString key = item ? item->data(kUnitRole).toString() : QString();
  for (const LengthUnit& unit : kUnits)
    if (key == QLatin1String(unit.header)) return unit;
  return kUnits[kMillimetres];
}

// The unit name that takes the most room in the row header's font.
const LengthUnit& widestUnit(const QTableWidget* table) {
  const QFontMetrics metrics = table->verticalHeader()->fontMetrics();
  const LengthUnit* widest = &kUnits[0];
  for (const LengthUnit& unit : kUnits)
    if (metrics.horizontalAdvance(unitName(unit)) > metrics.horizontalAdvance(unitName(*widest))) widest = &unit;
  return *widest;
}

}  // namespace

QString unitName(const LengthUnit& unit) { return QCoreApplication::translate("PixelReadout", unit.header); }

LengthUnit lengthUnitFor(float posX, float posY) {
  // Compared in double precision, as the thresholds are written.
  const float m = std::max(std::abs(posX), std::abs(posY));
  if (m < 1e-6) return kUnits[0];
  if (m < 1e-3) return kUnits[1];
  if (m < 0.1) return kUnits[2];
  if (m < 1.0) return kUnits[3];
  return kUnits[4];
}

void showPixel(QTableWidget* table, QLineEdit* valueField, int xid, int yid, const QString& valueText) {
  setCells(table, 0, QString::number(xid), QString::number(yid));
  setCells(table, 1, QString(), QString());
  valueField->setText(valueText);
  valueField->setCursorPosition(0);
}

void showPosition(QTableWidget* table, float posX, float posY) {
  const LengthUnit unit = lengthUnitFor(posX, posY);
  setUnitHeader(table, unit);
  setCells(table, 1, statusfields::figureNumber(posX * unit.factor, 'f', 2),
           statusfields::figureNumber(posY * unit.factor, 'f', 2));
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
  setUnitHeader(table, widestUnit(table));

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

void retranslate(bool firstPaint, QTableWidget* table) {
  if (firstPaint)
    setUnitHeader(table, shownUnit(table));
  else
    fitTable(table);
}

void prepareTable(QTableWidget* table) {
  table->horizontalHeader()->setSectionsClickable(false);
  table->verticalHeader()->setSectionsClickable(false);
  setUnitHeader(table, kUnits[kMillimetres]);
}

}  // namespace pixelreadout
