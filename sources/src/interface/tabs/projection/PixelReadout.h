#pragma once
// The pixel read-out that the projection and reconstruction status bars
// share: a 2 x 2 table with the pixel's indices in row 0 and its position in
// row 1, whose row header names the length unit, and a value field beside it.

#include <QString>

class QLineEdit;
class QTableWidget;

namespace pixelreadout {

struct LengthUnit {
  const char* header;  // row-1 header, in English: the source text of its translation
  double factor;       // metres to that unit
};

// The row-1 header of a unit in the language shown.
QString unitName(const LengthUnit& unit);

// The unit that fits the larger of |posX| and |posY| (metres).
LengthUnit lengthUnitFor(float posX, float posY);

// Row 0 gets the indices, row 1 is emptied (its header stays); the value
// field shows `valueText` from its start.
void showPixel(QTableWidget* table, QLineEdit* valueField, int xid, int yid, const QString& valueText);
// Row 1 and its header: the position in the fitting unit, two decimals.
void showPosition(QTableWidget* table, float posX, float posY);
void clear(QTableWidget* table, QLineEdit* valueField);

// Sizes the columns and the row header once for the widest texts expected
// (the longest unit name of the language shown) and fixes the table to show
// every cell; the cells are left empty and the row-1 header names that
// longest unit until a position is shown.
void fitTable(QTableWidget* table);
// fitTable at the first paint of a status bar only: `firstPaint` turns false.
void fitAtFirstPaint(bool& firstPaint, QTableWidget* table);
// After a change of language: the row-1 header in the new language, or, once
// the table has been fitted, the table fitted again for the new names.
void retranslate(bool firstPaint, QTableWidget* table);
// Fixes the table's minimum and maximum size to what shows every cell.
void fixFullSize(QTableWidget* table);
// Both header views of the table stop reacting to clicks; the row-1 header
// names millimetres, in the language shown.
void prepareTable(QTableWidget* table);

}  // namespace pixelreadout
