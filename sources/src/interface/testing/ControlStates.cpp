/*
 * Turns a widget tree into a map from control path to a line of text, and compares two such maps.
 * controlStates starts a Walk at the root; its visit records one widget, then goes down into the
 * cells of a table or the direct children of anything else, extending the path at each step.
 * shownValue picks the text by the control's kind, and record adds the enabled state, style sheet
 * and tooltip. differences works on the finished maps and no longer needs the widgets.
 */
#include "interface/testing/ControlStates.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPair>
#include <QSet>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStringList>
#include <QTabWidget>
#include <QTableWidget>

namespace kvr::test {

namespace {

// 17 significant digits tell any two different doubles apart, so a small change of a range can't
// vanish in rounding. The price is texts such as 0.10000000000000001 for 0.1.
QString number(double value) { return QString::number(value, 'g', 17); }

QString range(double minimum, double maximum) { return "range " + number(minimum) + ".." + number(maximum); }

// The base class knows no range, so it is read through the two concrete kinds; another kind of
// spin box gives its text alone. text() includes the prefix and suffix.
QString spinBoxState(const QAbstractSpinBox& box) {
  QStringList parts{"text '" + box.text() + "'"};
  if (const auto* real = qobject_cast<const QDoubleSpinBox*>(&box)) parts << range(real->minimum(), real->maximum());
  if (const auto* whole = qobject_cast<const QSpinBox*>(&box)) parts << range(whole->minimum(), whole->maximum());
  return parts.join(", ");
}

QString listState(const QComboBox& list) {
  QStringList entries;
  for (int i = 0; i < list.count(); ++i) entries << list.itemText(i);
  // The last two texts go in by one arg call, which replaces both places at once. In chained
  // calls, a "%3" within the current text would be taken for a place to fill.
  return QString("entry %1 '%2' of [%3]").arg(list.currentIndex()).arg(list.currentText(), entries.join("|"));
}

QString buttonState(const QAbstractButton& button) {
  QString state = "text '" + button.text() + "'";
  if (button.isCheckable()) state += button.isChecked() ? ", on" : ", off";
  return state;
}

// What the control shows, without its visibility; empty for a container.
QString shownValue(const QWidget& widget) {
  if (const auto* box = qobject_cast<const QAbstractSpinBox*>(&widget)) return spinBoxState(*box);
  if (const auto* list = qobject_cast<const QComboBox*>(&widget)) return listState(*list);
  if (const auto* edit = qobject_cast<const QLineEdit*>(&widget))
    return "text '" + edit->text() + "'" + (edit->isReadOnly() ? ", read-only" : "");
  if (const auto* button = qobject_cast<const QAbstractButton*>(&widget)) return buttonState(*button);
  if (const auto* slider = qobject_cast<const QAbstractSlider*>(&widget))
    return QString("value %1, ").arg(slider->value()) + range(slider->minimum(), slider->maximum());
  if (const auto* label = qobject_cast<const QLabel*>(&widget)) return "text '" + label->text() + "'";
  if (const auto* group = qobject_cast<const QGroupBox*>(&widget))
    return "title '" + group->title() + "'" + (group->isCheckable() ? (group->isChecked() ? ", on" : ", off") : "");
  if (const auto* stack = qobject_cast<const QStackedWidget*>(&widget)) return QString("page %1").arg(stack->currentIndex());
  if (const auto* tabs = qobject_cast<const QTabWidget*>(&widget)) return QString("tab %1").arg(tabs->currentIndex());
  if (const auto* table = qobject_cast<const QTableWidget*>(&widget))
    return QString("%1 x %2").arg(table->rowCount()).arg(table->columnCount());
  // Even an empty line edit gives "text ''", so an empty result means that no kind matched, and
  // record leaves the value out.
  return {};
}

// Controls whose children are parts of them, not controls of their own.
bool isWhole(const QWidget& widget) {
  // visit stops at these. A table is an item view as well, so its cells have to be handled before
  // this is asked.
  return qobject_cast<const QAbstractSpinBox*>(&widget) || qobject_cast<const QComboBox*>(&widget) ||
         qobject_cast<const QAbstractItemView*>(&widget);
}

class Walk {
public:
  explicit Walk(const QWidget& root) : root_(root) {}

  void visit(const QWidget& widget, const QString& path) {
    // Visibility is judged relative to the root, so windows above it don't matter. Children of a
    // hidden control are not visited, which leaves one "hidden" entry for the whole branch.
    if (!widget.isVisibleTo(&root_)) {
      // What a hidden control holds is no part of the page the user sees.
      if (&widget != &root_) states_.insert(path, "hidden");
      return;
    }
    record(widget, path);
    if (const auto* table = qobject_cast<const QTableWidget*>(&widget)) {
      visitCells(*table, path);
      return;
    }
    if (isWhole(widget)) return;
    // Counts the unnamed children by class, for this parent alone: two unnamed labels become
    // QLabel#0 and QLabel#1. The rank follows the order of the children, so inserting one renames
    // those of its class after it.
    QMap<QString, int> ranks;
    for (const QWidget* child : widget.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
      // Menus and dialogs may have the control as parent but are windows of their own.
      if (child->isWindow()) continue;
      QString name = child->objectName();
      // Names beginning with "qt_" are Qt's internal ones and are treated like missing names.
      if (name.isEmpty() || name.startsWith("qt_")) {
        const QString type = child->metaObject()->className();
        name = type + "#" + QString::number(ranks[type]++);
      }
      visit(*child, path + "/" + name);
    }
  }

  ControlStates states() const { return states_; }

private:
  void record(const QWidget& widget, const QString& path) {
    const QString value = shownValue(widget);
    QStringList parts;
    if (!value.isEmpty()) parts << value;
    if (!widget.isEnabled()) parts << "disabled";
    if (!widget.styleSheet().isEmpty()) parts << "style '" + widget.styleSheet() + "'";
    if (!widget.toolTip().isEmpty()) parts << "tip '" + widget.toolTip() + "'";
    // A plain, enabled container has nothing to tell and gets no entry, though its children are
    // still visited.
    if (!parts.isEmpty()) states_.insert(path, parts.join(", "));
  }

  // A span is told at its first cell; the cells it covers are only covered.
  void visitCells(const QTableWidget& table, const QString& path) {
    QSet<QPair<int, int>> covered;
    for (int row = 0; row < table.rowCount(); ++row) {
      for (int column = 0; column < table.columnCount(); ++column) {
        const QString cell = QString("%1[%2,%3]").arg(path).arg(row).arg(column);
        // Rows and columns are walked upwards, so a span's first cell comes before the cells it
        // covers. A span of 1 x 3 at [1,0] gives "span 1 x 3" there and "covered" at [1,1] and
        // [1,2].
        if (covered.contains({row, column})) {
          states_.insert(cell, "covered");
          continue;
        }
        QStringList parts;
        if (const QTableWidgetItem* item = table.item(row, column)) parts << "item '" + item->text() + "'";
        const int rows = table.rowSpan(row, column), columns = table.columnSpan(row, column);
        if (rows != 1 || columns != 1) parts << QString("span %1 x %2").arg(rows).arg(columns);
        for (int r = row; r < row + rows; ++r)
          for (int c = column; c < column + columns; ++c)
            if (r != row || c != column) covered.insert({r, c});
        if (!parts.isEmpty()) states_.insert(cell, parts.join(", "));
        // The editor goes through visit like any other control, so a hidden one is told as hidden.
        if (const QWidget* editor = table.cellWidget(row, column)) visit(*editor, cell + "/editor");
      }
    }
  }

  const QWidget& root_;
  ControlStates states_;
};

}  // namespace

ControlStates controlStates(const QWidget& root) {
  Walk walk(root);
  // The root's name begins every path, so two pages compare control by control only when their
  // roots are named alike.
  walk.visit(root, root.objectName().isEmpty() ? QString(root.metaObject()->className()) : root.objectName());
  return walk.states();
}

QString differences(const ControlStates& left, const ControlStates& right, const QString& leftName,
                    const QString& rightName) {
  QSet<QString> paths;
  for (const QString& path : left.keys()) paths.insert(path);
  for (const QString& path : right.keys()) paths.insert(path);
  // A QSet has no fixed order; sorting gives the same report on each run.
  QStringList sorted = paths.values();
  sorted.sort();
  QStringList lines;
  for (const QString& path : sorted) {
    const QString a = left.value(path, "<none>"), b = right.value(path, "<none>");
    // The path starts its line and the two values are indented below it, so a reader of the report
    // can tell paths from values by the leading space.
    if (a != b) lines << path + ":\n    " + leftName + ": " + a + "\n    " + rightName + ": " + b;
  }
  return lines.join("\n");
}

}  // namespace kvr::test
