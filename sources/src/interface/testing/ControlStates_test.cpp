// The control snapshot that page sweeps compare: every kind of control a page
// holds tells apart two pages that show it differently, and a control the
// user cannot see tells nothing.

#include "interface/testing/ControlStates.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using kvr::test::controlStates;
using kvr::test::differences;

// A page of one control of each kind, built the same each time.
struct Form {
  // The controls become children of `page` through its layout and are deleted with it; the
  // pointers kept here are for the changes to reach them.
  Form() {
    page.setObjectName("page");
    auto* layout = new QVBoxLayout(&page);
    const auto add = [layout](QWidget* control, const char* name) {
      control->setObjectName(name);
      layout->addWidget(control);
    };
    add(edit = new QLineEdit("H2O"), "composition");
    add(field = new QDoubleSpinBox, "density");
    field->setRange(0, 10);
    field->setValue(1);
    add(list = new QComboBox, "model");
    // The first entry becomes the current one, so the lists start at "None".
    list->addItems({"None", "Gaussian", "Lorentzian"});
    add(link = new QPushButton("Unlink scales"), "link");
    // setChecked has no effect on a button that is not checkable, so this has to come first.
    link->setCheckable(true);
    link->setChecked(true);
    add(swatch = new QPushButton, "colour");
    swatch->setStyleSheet("background-color: rgb(255, 0, 0);");
    add(slider = new QSlider, "opacity");
    // The range comes before the value: a slider goes up to 99 by default and would cut 107 down.
    slider->setRange(0, 255);
    slider->setValue(107);
    add(label = new QLabel("Anode angle:"), "anodeLabel");
    add(table = new QTableWidget(3, 3), "transformation");
    table->setItem(2, 0, new QTableWidgetItem("12.5 mm"));
    // The editor gets no name, since its path is taken from its cell:
    // page/transformation[0,0]/editor.
    table->setCellWidget(0, 0, new QDoubleSpinBox);
    add(pages = new QStackedWidget, "pages");
    pages->addWidget(new QLineEdit("tube"));
    // The stack shows its first page, so this second one counts as hidden and its text is not in
    // the snapshot.
    pages->addWidget(hiddenEdit = new QLineEdit("line"));
    // A window never shown counts as hidden and gives an empty snapshot. Two empty snapshots are
    // equal, so without this no change would be found.
    page.show();
  }

  QWidget page;
  QLineEdit* edit;
  QDoubleSpinBox* field;
  QComboBox* list;
  QPushButton* link;
  QPushButton* swatch;
  QSlider* slider;
  QLabel* label;
  QTableWidget* table;
  QStackedWidget* pages;
  QLineEdit* hiddenEdit;
};

// One edit to the right-hand page and where the snapshots must then differ.
struct Change {
  const char* name;
  std::function<void(Form&)> change;
  // What the paths that differ begin with; empty when nothing may differ.
  const char* path;
};

void PrintTo(const Change& c, std::ostream* os) { *os << c.name; }

// The changes keep to one property where they can: lowering the maximum to 5 leaves the value at
// 1, so the range alone tells the pages apart. The span of 1 x 3 alters three cells of row 1,
// which is why its path stops after "[1,".
const Change kChanges[] = {
    {"a line's text", [](Form& f) { f.edit->setText("NaCl"); }, "page/composition"},
    {"a line's colour", [](Form& f) { f.edit->setStyleSheet("background: red;"); }, "page/composition"},
    {"a field's value", [](Form& f) { f.field->setValue(2); }, "page/density"},
    {"a field's range", [](Form& f) { f.field->setMaximum(5); }, "page/density"},
    {"a disabled field", [](Form& f) { f.field->setEnabled(false); }, "page/density"},
    {"a list's choice", [](Form& f) { f.list->setCurrentIndex(2); }, "page/model"},
    {"a list's entries", [](Form& f) { f.list->setItemText(0, "<custom>"); }, "page/model"},
    {"a toggle's state", [](Form& f) { f.link->setChecked(false); }, "page/link"},
    {"a button's text", [](Form& f) { f.link->setText("Link scales"); }, "page/link"},
    {"a colour swatch", [](Form& f) { f.swatch->setStyleSheet("background-color: rgb(0, 0, 255);"); }, "page/colour"},
    {"a button's tooltip", [](Form& f) { f.swatch->setToolTip("Save current material"); }, "page/colour"},
    {"a slider's value", [](Form& f) { f.slider->setValue(0); }, "page/opacity"},
    {"a label's text", [](Form& f) { f.label->setText("Anode thickness:"); }, "page/anodeLabel"},
    {"a hidden control", [](Form& f) { f.label->hide(); }, "page/anodeLabel"},
    {"a cell's text", [](Form& f) { f.table->item(2, 0)->setText("3 mm"); }, "page/transformation[2,0]"},
    {"a cell's span", [](Form& f) { f.table->setSpan(1, 0, 1, 3); }, "page/transformation[1,"},
    {"a cell's editor", [](Form& f) { static_cast<QDoubleSpinBox*>(f.table->cellWidget(0, 0))->setValue(3); },
     "page/transformation[0,0]/editor"},
    {"a cell's editor gone", [](Form& f) { f.table->removeCellWidget(0, 0); }, "page/transformation[0,0]/editor"},
    {"a stack's page", [](Form& f) { f.pages->setCurrentIndex(1); }, "page/pages"},
    {"the text of a control not shown", [](Form& f) { f.hiddenEdit->setText("other"); }, ""},
};

// Runs the same comparison once per row of kChanges.
class ControlStatesOf : public ::testing::TestWithParam<Change> {};

TEST_P(ControlStatesOf, TellTwoPagesApartByWhatTheUserSees) {
  const Change& c = GetParam();
  Form left, right;
  // Two untouched forms must give equal snapshots first; otherwise a later difference could come
  // from building the page rather than from the change.
  ASSERT_EQ(differences(controlStates(left.page), controlStates(right.page), "left", "right"), "");
  c.change(right);
  const QString found = differences(controlStates(left.page), controlStates(right.page), "left", "right");
  // The case where the user sees no difference, so the report must be empty.
  if (QString(c.path).isEmpty()) {
    EXPECT_EQ(found.toStdString(), "");
  } else {
    // The report is sorted by path, so this looks at the first control that differs; the loop
    // below covers the others. Turning the stack's page, for one, alters the stack's entry and
    // those of both line edits in it.
    EXPECT_TRUE(found.startsWith(c.path)) << found.toStdString();
    // Only the control and what it holds.
    for (const QString& line : found.split('\n'))
      if (!line.startsWith(' ')) EXPECT_TRUE(line.startsWith(c.path)) << line.toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(Controls, ControlStatesOf, ::testing::ValuesIn(kChanges));

}  // namespace
