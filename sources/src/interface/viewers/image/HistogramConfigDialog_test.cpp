// The histogram settings dialog: its form, the automatic edges option, and
// the checks of OK, run as the program runs it, through the dialog seam.

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include "interface/testing/FakeDialogs.h"
#include "interface/testing/QtPrinters.h"
#include "interface/viewers/image/HistogramConfigDialog.h"

namespace {

// Finds a field by the object name it has in the form. An unknown name gives null, which the
// callers dereference.
QLineEdit* field(const QDialog& dialog, const char* name) { return dialog.findChild<QLineEdit*>(name); }
QCheckBox* autoEdges(const QDialog& dialog) { return dialog.findChild<QCheckBox*>("autoEdgeConfigCheckBox"); }

// The next widget that Tab reaches.
QWidget* nextTabStop(QWidget* widget) {
  // The focus chain is a ring that also holds widgets Tab skips, such as labels. The walk passes
  // over those and ends at the starting widget when no other one takes Tab focus.
  QWidget* next = widget->nextInFocusChain();
  while (next != widget && !(next->focusPolicy() & Qt::TabFocus)) next = next->nextInFocusChain();
  return next;
}

TEST(HistogramConfigDialog, BuildsItsFormWithTheGivenSettings) {
  // Automatic edges are off, so -1 and 1 must not show up in the fields. 0.125 and 4096.5 are
  // exact in single precision and need at most six digits, so texts and getters can be compared
  // for equality.
  HistogramConfigDialog dialog(256, false, -1.f, 1.f, 0.125f, 4096.5f);
  EXPECT_EQ(dialog.objectName(), "HistogramConfigDialog");
  EXPECT_EQ(dialog.windowTitle(), "Histogram settings");
  EXPECT_EQ(field(dialog, "nbBinsLineEdit")->text(), "256");
  EXPECT_EQ(field(dialog, "lowEdgeLineEdit")->text(), "0.125");
  EXPECT_EQ(field(dialog, "highEdgeLineEdit")->text(), "4096.5");
  EXPECT_TRUE(field(dialog, "lowEdgeLineEdit")->isEnabled());
  EXPECT_FALSE(autoEdges(dialog)->isChecked());
  EXPECT_EQ(autoEdges(dialog)->text(), "Automatic histogram edges configuration");

  const auto* validator = qobject_cast<const QIntValidator*>(field(dialog, "nbBinsLineEdit")->validator());
  // An assertion that ends the test, because the pointer is dereferenced next.
  ASSERT_NE(validator, nullptr);
  EXPECT_EQ(validator->bottom(), 1);
  EXPECT_EQ(validator->top(), 2147483647);
  // The field owns its validator, which is therefore deleted along with it.
  EXPECT_EQ(validator->parent(), field(dialog, "nbBinsLineEdit"));

  auto* grid = dialog.findChild<QGridLayout*>("gridLayout");
  ASSERT_NE(grid, nullptr);
  // Gives row, column, row span and column span of a widget in the grid. A widget that is not in
  // the grid leaves the starting values, which match none of the expected cells.
  const auto cell = [grid](QWidget* widget) {
    int row = -1, column = -1, rows = 0, columns = 0;
    grid->getItemPosition(grid->indexOf(widget), &row, &column, &rows, &columns);
    return std::vector<int>{row, column, rows, columns};
  };
  auto* buttons = dialog.findChild<QDialogButtonBox*>("buttonBox");
  ASSERT_NE(buttons, nullptr);
  EXPECT_EQ(cell(field(dialog, "nbBinsLineEdit")), (std::vector<int>{0, 1, 1, 1}));
  // Row 2, starting at column 0, one row high and three columns wide.
  EXPECT_EQ(cell(autoEdges(dialog)), (std::vector<int>{2, 0, 1, 3}));
  EXPECT_EQ(cell(field(dialog, "lowEdgeLineEdit")), (std::vector<int>{3, 1, 1, 1}));
  EXPECT_EQ(cell(field(dialog, "highEdgeLineEdit")), (std::vector<int>{4, 1, 1, 1}));
  EXPECT_EQ(cell(buttons), (std::vector<int>{6, 0, 1, 3}));
  EXPECT_EQ(buttons->standardButtons(), QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  EXPECT_TRUE(buttons->centerButtons());

  // Tab order follows the form from the bin count through the option to the low and high edge.
  EXPECT_EQ(nextTabStop(field(dialog, "nbBinsLineEdit")), autoEdges(dialog));
  EXPECT_EQ(nextTabStop(autoEdges(dialog)), field(dialog, "lowEdgeLineEdit"));
  EXPECT_EQ(nextTabStop(field(dialog, "lowEdgeLineEdit")), field(dialog, "highEdgeLineEdit"));

  EXPECT_EQ(dialog.getNbBins(), 256);
  EXPECT_EQ(dialog.getLowEdge(), 0.125f);
  EXPECT_EQ(dialog.getHighEdge(), 4096.5f);
  EXPECT_FALSE(dialog.isAutoEdgeConfig());
}

TEST(HistogramConfigDialog, TickingAutomaticEdgesFillsInTheAutomaticOnes) {
  // All four edges differ, so each text below shows which pair the dialog put in the fields.
  HistogramConfigDialog dialog(64, true, -2.5f, 1234567.f, 3.f, 7.f);
  QLineEdit* low = field(dialog, "lowEdgeLineEdit");
  QLineEdit* high = field(dialog, "highEdgeLineEdit");
  // The given edges, not the automatic ones, greyed out.
  EXPECT_EQ(low->text(), "3");
  EXPECT_EQ(high->text(), "7");
  EXPECT_FALSE(low->isEnabled());
  EXPECT_FALSE(high->isEnabled());
  EXPECT_TRUE(dialog.isAutoEdgeConfig());

  // click() emits clicked, the signal the dialog listens to; setChecked() would change the box
  // without running the dialog's handler.
  autoEdges(dialog)->click();
  EXPECT_TRUE(low->isEnabled());
  EXPECT_TRUE(high->isEnabled());
  // Unticking only enables the fields; the texts in them stay as they were.
  EXPECT_EQ(low->text(), "3");
  EXPECT_FALSE(dialog.isAutoEdgeConfig());

  autoEdges(dialog)->click();
  EXPECT_EQ(low->text(), "-2.5");
  // Edges are written with six significant digits, so the seven digits of 1234567 are rounded to
  // 1.23457e+06.
  EXPECT_EQ(high->text(), "1.23457e+06");
  EXPECT_FALSE(low->isEnabled());
  EXPECT_TRUE(dialog.isAutoEdgeConfig());
}

TEST(HistogramConfigDialog, OkRefusesEdgesThatAreNoNumbersOrNotInOrder) {
  struct Case {
    QString low;
    QString high;
    QString warning;  // empty: accepted
  };
  const QString order = "Low edge should be lower than high edge";
  const QString badLow = "Invalid low edge value format";
  const QString badHigh = "Invalid high edge value format";
  // Typed numbers are read as in every numeric field: a prefix is read, and
  // a refusal quotes what was typed.
  const Case cases[] = {{"1", "2", ""},
                        {"1e3", "2.5e3", ""},
                        {"-7", "-6.5", ""},
                        {"1 k", "2.5k", ""},
                        {"2", "2", order},
                        {"3", "2", order},
                        // Apart in double precision, one edge in single precision.
                        {"1.00000001", "1.00000002", order},
                        {"abc", "2", badLow + "\n'abc' isn't a number."},
                        {"", "2", badLow},
                        {"1", "", badHigh},
                        {"1", "2,5", badHigh + "\n'2,5' isn't a valid number."},
                        {"inf", "2", badLow + "\n'inf' isn't a number."},
                        {"-inf", "2", badLow + "\n'-inf' isn't a number."},
                        {"nan", "2", badLow + "\n'nan' isn't a number."},
                        {"1", "inf", badHigh + "\n'inf' isn't a number."},
                        {"1", "1e39", badHigh + "\n'1e39' is greater than the authorized maximum of 3.4028234663852886e+38"},
                        {"abc", "nan", badLow + "\n'abc' isn't a number."}};
  for (const Case& c : cases) {
    SCOPED_TRACE((c.low + " / " + c.high).toStdString());
    // A new dialog and a new fake for each case, so no text, result or recorded question carries
    // over.
    HistogramConfigDialog dialog(256, false, 0.f, 1.f, 0.f, 1.f);
    kvr::test::FakeDialogs fake;
    // The answers have to be in place before the dialog is run. The one for the warning is set
    // only where the case expects a warning.
    if (!c.warning.isEmpty()) fake.answerMessageBox(QMessageBox::Ok, "Warning");
    fake.answerDialog(
        [&](QDialog& d) {
          field(d, "lowEdgeLineEdit")->setText(c.low);
          field(d, "highEdgeLineEdit")->setText(c.high);
          // Called directly, as OK would; on a refusal it opens the warning and returns with the
          // dialog not accepted.
          d.accept();
        },
        "Histogram settings");

    const int result = dialogs::exec(dialog);

    const auto boxes = fake.asked(dialogs::Kind::MessageBox);
    if (c.warning.isEmpty()) {
      EXPECT_EQ(result, QDialog::Accepted);
      EXPECT_TRUE(boxes.empty());
      continue;
    }
    // A refusal returns before QDialog::accept(), so the result never becomes Accepted.
    EXPECT_EQ(result, QDialog::Rejected);
    // Exactly one box: a bad edge must not also bring up the warning about the order. The test
    // ends here otherwise, since boxes[0] is read next.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, c.warning);
    EXPECT_EQ(boxes[0].messageBox.icon, QMessageBox::Warning);
    EXPECT_EQ(boxes[0].messageBox.buttons, QMessageBox::Ok);
    // The warning belongs to this dialog, not to some other window.
    EXPECT_EQ(boxes[0].messageBox.parent, &dialog);
    // The user's text stays for correction.
    EXPECT_EQ(field(dialog, "lowEdgeLineEdit")->text(), c.low);
    EXPECT_EQ(field(dialog, "highEdgeLineEdit")->text(), c.high);
  }
}

TEST(HistogramConfigDialog, GivesBackWhatWasAccepted) {
  // Starts with automatic edges on, so the click below turns them off and enables the edge fields.
  HistogramConfigDialog dialog(256, true, 0.f, 1.f, 0.f, 1.f);
  kvr::test::FakeDialogs fake;
  fake.answerDialog([](QDialog& d) {
    field(d, "nbBinsLineEdit")->clear();
    autoEdges(d)->click();
    field(d, "lowEdgeLineEdit")->setText("1e3");
    field(d, "highEdgeLineEdit")->setText("4096");
    d.accept();
  });
  ASSERT_EQ(dialogs::exec(dialog), QDialog::Accepted);
  // The bins are not checked: an empty field gives 0.
  EXPECT_EQ(dialog.getNbBins(), 0);
  // "1e3" is read as 1000, which single precision holds exactly.
  EXPECT_EQ(dialog.getLowEdge(), 1000.f);
  EXPECT_EQ(dialog.getHighEdge(), 4096.f);
  EXPECT_FALSE(dialog.isAutoEdgeConfig());

  // The getters read the fields at the time of the call and not a copy taken on acceptance, so a
  // later change shows in them.
  field(dialog, "nbBinsLineEdit")->setText("1024");
  EXPECT_EQ(dialog.getNbBins(), 1024);
  // setText bypasses the validator, so the 0 does reach the field. The getter itself refuses it,
  // as the smallest count it accepts is 1, and its answer for a refused text is 0 too.
  field(dialog, "nbBinsLineEdit")->setText("0");
  EXPECT_EQ(dialog.getNbBins(), 0);
  field(dialog, "lowEdgeLineEdit")->setText("x");
  // A text that is no number gives 0, without a warning: only accept() warns.
  EXPECT_EQ(dialog.getLowEdge(), 0.f);
}

TEST(HistogramConfigDialog, CancelClosesWithoutChecks) {
  // The low edge 5 lies above the high edge 1, so OK would refuse these settings; Cancel must
  // close the dialog without asking anything.
  HistogramConfigDialog dialog(256, false, 0.f, 1.f, 5.f, 1.f);
  kvr::test::FakeDialogs fake;
  fake.answerDialog([](QDialog& d) { d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click(); });
  EXPECT_EQ(dialogs::exec(dialog), QDialog::Rejected);
  EXPECT_TRUE(fake.asked(dialogs::Kind::MessageBox).empty());
}

}  // namespace
