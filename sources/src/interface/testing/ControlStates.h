#pragma once
// What a user sees of a page, control by control: a snapshot of every
// control below a widget, for comparing one page with another (a page
// refreshed in place with the same page built anew). It reads what each kind
// of control shows and what it would take: the text, range and enabled state
// of a field, the choice and the entries of a list, the checked state, text,
// style sheet (a colour swatch) and tooltip of a button, a slider's value,
// a label's text, a table's cells, spans and cell editors, and whether each
// control is shown at all.
//
// Controls are named by their path of object names from the snapshot's root;
// one without a name by its class and its rank among such siblings, a table's
// cell editor by its cell. A control's own children (a spin box's line edit,
// a list's popup) are part of the control and not listed apart.

#include <QMap>
#include <QString>

class QWidget;

namespace kvr::test {

// Path of a control -> what it shows.
using ControlStates = QMap<QString, QString>;

ControlStates controlStates(const QWidget& root);

// One line per control that differs or is in one snapshot only, with what
// each shows ("<none>" where it is missing); empty when they are the same.
QString differences(const ControlStates& left, const ControlStates& right, const QString& leftName,
                    const QString& rightName);

}  // namespace kvr::test
