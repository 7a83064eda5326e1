#pragma once
// A numeric table cell: a QTableWidgetItem that shows and reads its number
// as a SpinBox of the same spinbox::NumberField does, with the same unit,
// the same reading of a typed text and the same messages, shown as a tooltip
// at the cell. One reading for every field, spin box or cell.

#include <QString>

#include <optional>

#include "interface/widgets/SpinBoxText.h"

class QTableWidget;
class QTableWidgetItem;

namespace spinbox {

// The cell's text for the value.
void showInCell(QTableWidgetItem& item, double value, const NumberField& field);

// The value the cell's typed text names, as the cell will show it; nothing
// when the text is refused, whose message then shows at the cell. A number
// typed alone that the field shows in another unit than the user may have
// meant (`before` being what the cell held) is taken with a note saying how
// it was read.
std::optional<double> readCell(QTableWidget& table, const QTableWidgetItem& item, double before,
                               const NumberField& field);

}  // namespace spinbox
