#include "interface/widgets/NumberCell.h"

#include <QPointer>
#include <QTableWidget>
#include <QTimer>
#include <QToolTip>

namespace spinbox {

namespace {

// As long as a spin box's message shows.
constexpr int kTooltipMs = 3000;

// Shown once the cell's editor has closed: the focus going back to the table
// would hide a tooltip shown at once.
void tellAt(QTableWidget& table, const QTableWidgetItem& item, const QString& message) {
  const QPointer<QTableWidget> shown(&table);
  const int row = item.row(), column = item.column();
  QTimer::singleShot(0, &table, [shown, row, column, message] {
    if (!shown || !shown->item(row, column)) return;
    QWidget* viewport = shown->viewport();
    QToolTip::showText(viewport->mapToGlobal(shown->visualItemRect(shown->item(row, column)).topLeft()), message,
                       viewport, QRect(), kTooltipMs);
  });
}

}  // namespace

void showInCell(QTableWidgetItem& item, double value, const NumberField& field) {
  item.setText(shownText(value, field));
}

std::optional<double> readCell(QTableWidget& table, const QTableWidgetItem& item, double before,
                               const NumberField& field) {
  const ParsedText read = readText(item.text(), field);
  if (!read.accepted) {
    if (!read.message.isEmpty()) tellAt(table, item, read.message);
    return std::nullopt;
  }
  const double value = shownValue(read.value, field);
  if (read.bare) {
    const QString note = bareReadingNote(item.text(), before, value, field);
    if (!note.isEmpty()) tellAt(table, item, note);
  }
  return value;
}

}  // namespace spinbox
