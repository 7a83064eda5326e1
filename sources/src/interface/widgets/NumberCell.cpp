#include "interface/widgets/NumberCell.h"

#include <QTableWidget>
#include <QToolTip>

namespace spinbox {

namespace {

// As long as a spin box's message shows.
constexpr int kTooltipMs = 3000;

void tellAt(QTableWidget& table, const QTableWidgetItem& item, const QString& message) {
  QWidget* viewport = table.viewport();
  QToolTip::showText(viewport->mapToGlobal(table.visualItemRect(&item).topLeft()), message, viewport, QRect(),
                     kTooltipMs);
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
