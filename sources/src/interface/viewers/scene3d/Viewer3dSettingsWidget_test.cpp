// The 3-D view settings dialog: its form, the positive-number fields, OK and
// Cancel, and the background colours that follow the pickers live, run as the
// program runs them, through the dialog seam.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <utility>
#include <vector>

#include "interface/testing/FakeDialogs.h"
#include "interface/testing/QtPrinters.h"
#include "interface/viewers/scene3d/PositiveDoubleValidator.h"
#include "interface/viewers/scene3d/Viewer3dSettingsWidget.h"

// In QColor's namespace, so that gtest finds it for the colour pairs too.
static void PrintTo(const QColor& colour, std::ostream* out) { *out << colour.name().toStdString(); }

namespace {

using kvr::test::FakeDialogs;
using ColourPair = std::pair<QColor, QColor>;

// Each queued colour answer is given one of these titles, which tells the top picker from the
// bottom one.
const QString kTopTitle = "Select top background color";
const QString kBottomTitle = "Select bottom background color";

// The fixture plays the host. The dialog gets the addresses of lineWidth and pointSize and the
// variables top and bottom, so a test reads in these members what the dialog has written back, and
// in emitted each colour pair it has sent, in order.
class SettingsDialog : public ::testing::Test {
 protected:
  SettingsDialog() {
    // The constructor's body runs once all members are built, so emitted exists before the first
    // signal can reach it. A signal sent while the dialog itself is being constructed would not be
    // recorded.
    QObject::connect(&dialog, &Viewer3dSettingsWidget::backgroundColorModified,
                     [this](const QColor& t, const QColor& b) { emitted.emplace_back(t, b); });
  }
  // findChild gives null for a name the form does not have, and many tests use the result
  // unchecked, so they depend on the form's object names staying as they are.
  QLineEdit* field(const char* name) const { return dialog.findChild<QLineEdit*>(name); }
  QPushButton* button(const char* name) const { return dialog.findChild<QPushButton*>(name); }
  QGroupBox* group(const char* name) const { return dialog.findChild<QGroupBox*>(name); }
  // Types into a field as the user does: refused keystrokes leave no trace.
  void type(const char* name, const char* text) {
    // clear() does not ask the validator, but keyClicks sends one key at a time, so each character
    // is judged together with the text that stands before it.
    field(name)->clear();
    QTest::keyClicks(field(name), text);
  }

  // These values and the colours below must stay declared above dialog: members are built in order
  // of declaration, and the dialog is initialised from them.
  double lineWidth = 1.5;
  double pointSize = 3.0;
  const QColor openingTop{10, 20, 30};
  const QColor openingBottom{200, 210, 220};
  // The host's own copies, which the dialog may change; openingTop and openingBottom stay as the
  // values to compare with.
  QColor top = openingTop;
  QColor bottom = openingBottom;
  // As a GL implementation might report them.
  const DrawableSizes drawable{{1, 10}, {1, 64}};
  // With no parent, the dialog belongs to the fixture alone, and each test starts from a new one.
  Viewer3dSettingsWidget dialog{nullptr, &lineWidth, &pointSize, top, bottom, drawable};
  std::vector<ColourPair> emitted;
  FakeDialogs fake;
};

TEST_F(SettingsDialog, FormWithTheHostsValues) {
  EXPECT_EQ(dialog.objectName(), "Viewer3dSettingsForm");
  EXPECT_EQ(dialog.windowTitle(), "3D view settings");
  EXPECT_EQ(dialog.size(), QSize(306, 516));
  EXPECT_EQ(field("lineWidthLineEdit")->text(), "1.5");
  // 3.0 is shown without a decimal part.
  EXPECT_EQ(field("pointSizeLineEdit")->text(), "3");
  // The upper ends, 10 and 64, are those of the two ranges in drawable, so this also shows that
  // the line range has not been swapped with the point range.
  for (const auto& [name, highest] : {std::pair{"lineWidthLineEdit", 10.0}, std::pair{"pointSizeLineEdit", 64.0}}) {
    // qobject_cast gives null both for a missing validator and for one of another class, so the
    // one assertion covers both.
    const auto* validator = qobject_cast<const PositiveDoubleValidator*>(field(name)->validator());
    ASSERT_NE(validator, nullptr) << name;
    EXPECT_EQ(validator->range().lowest, 1.0);
    EXPECT_EQ(validator->range().highest, highest);
    EXPECT_EQ(field(name)->maximumWidth(), 50);
    EXPECT_EQ(field(name)->minimumHeight(), 25);
  }
  // At opening the colour is set inside a QPushButton selector. After a picker has run, the tests
  // below expect the bare declaration instead, so the two forms cannot be compared as text.
  EXPECT_EQ(button("topColorButton")->styleSheet(), "QPushButton{ background-color: rgb(10, 20, 30); }");
  EXPECT_EQ(button("bottomColorButton")->styleSheet(), "QPushButton{ background-color: rgb(200, 210, 220); }");
  EXPECT_EQ(button("topColorButton")->toolTip(), "Select a background color of the 3D view");

  auto* grid = dialog.findChild<QGridLayout*>("gridLayout");
  ASSERT_NE(grid, nullptr);
  const struct {
    const char* name;
    const char* title;
    int row;
    bool enabled;
  } groups[] = {{"groupBox_2", "Background", 1, true},
                {"groupBox", "Mesh rendering", 2, true},
                {"groupBox_3", "Axes", 3, false},
                {"groupBox_4", "Lighting", 4, false}};
  for (const auto& g : groups) {
    QGroupBox* box = group(g.name);
    ASSERT_NE(box, nullptr) << g.name;
    EXPECT_EQ(box->title(), g.title);
    EXPECT_EQ(box->isEnabled(), g.enabled) << g.name;
    EXPECT_EQ(box->font().pointSize(), 7) << g.name;
    EXPECT_TRUE(box->font().bold()) << g.name;
    // Starting from -1, which is no row or column expected here, a box that is not in the grid
    // cannot pass by a leftover value.
    int row = -1, column = -1, rows = 0, columns = 0;
    grid->getItemPosition(grid->indexOf(box), &row, &column, &rows, &columns);
    EXPECT_EQ(row, g.row) << g.name;
    EXPECT_EQ(column, 0) << g.name;
  }
  // Qt hands a parent's font down to its children, so a label in a bold group stays bold unless it
  // sets a weight of its own.
  EXPECT_FALSE(dialog.findChild<QLabel*>("lineWidthLabel")->font().bold());
  EXPECT_EQ(dialog.findChild<QLabel*>("lineWidthLabel")->text(), "Line width (wireframe):");
  EXPECT_EQ(dialog.findChild<QLabel*>("pointSizeLabel")->text(), "Point size (point cloud):");
  // Shown without effect: disabled, and the tool tip says so, the controls
  // inside the Axes and Lighting groups too (never the background's tip).
  for (const char* name : {"FOVColorButton", "detectorColorButton", "occlusionRatioSpinBox", "maxPeelsSpinBox",
                           "groupBox_3", "groupBox_4", "axesColorButton", "diffuseColorButton", "checkBox",
                           "axesFontSizeSpinBox", "diffuseSpinBox", "specularSpinBox", "specularPowerSpinBox"}) {
    // Looked up as a plain QWidget because the names belong to widgets of several classes.
    // isEnabled() is also false for a child whose parent is disabled.
    const QWidget* control = dialog.findChild<QWidget*>(name);
    ASSERT_NE(control, nullptr) << name;
    EXPECT_FALSE(control->isEnabled()) << name;
    EXPECT_EQ(control->toolTip(), "This setting has no effect yet.") << name;
  }
  EXPECT_EQ(button("okButton")->text(), "OK");
  EXPECT_EQ(button("cancelButton")->text(), "Cancel");
  EXPECT_EQ(button("okButton")->maximumWidth(), 100);
}

// A line edit drops a keystroke that makes its text Invalid and keeps one that makes it
// Intermediate. So 0 has to be Intermediate although it lies below the range of 1 to 10: refusing
// it would make it impossible to type a number such as 0.25 and be told the range.
TEST(PositiveDoubleValidator, OnlyPlainNumbersReadWholeWithinTheRangeAreAcceptable) {
  const PositiveDoubleValidator validator(nullptr, SizeRange{1, 10});
  const struct {
    const char* text;
    // 1e400 is larger than a double can hold, yet it is expected to stand like 200, while the word
    // inf is refused.
    QValidator::State state;
  } cases[] = {
      {"-1", QValidator::Invalid},          {"abc", QValidator::Invalid},        {"nan", QValidator::Invalid},
      {"inf", QValidator::Invalid},         {"-", QValidator::Invalid},          {"0", QValidator::Intermediate},
      {"", QValidator::Intermediate},       {"0.", QValidator::Intermediate},    {"1e", QValidator::Intermediate},
      {"2.5", QValidator::Acceptable},      {"4", QValidator::Acceptable},       {"1e1", QValidator::Acceptable},
      {".5", QValidator::Intermediate},
      // Numbers outside what the driver draws stand while typing: OK names the range.
      {"10.5", QValidator::Intermediate},   {"200", QValidator::Intermediate},   {"1e300", QValidator::Intermediate},
      {"1e400", QValidator::Intermediate},
      // Read whole: no prefix, no unit, no group separator.
      {"1a", QValidator::Invalid},          {"2 k", QValidator::Invalid},        {"1,5", QValidator::Invalid},
      {"2px", QValidator::Invalid},
  };
  for (const auto& c : cases) {
    QString text = c.text;
    // validate() takes the text and the cursor position by reference and may change both, hence
    // the local copies. The cursor is put at the end, as after typing.
    int position = text.size();
    EXPECT_EQ(validator.validate(text, position), c.state) << c.text;
    // The validator may judge the text but not rewrite it.
    EXPECT_EQ(text, c.text);
  }
}

TEST_F(SettingsDialog, RefusedKeystrokesLeaveTheFieldAsItWas) {
  type("lineWidthLineEdit", "-1");
  // The minus is refused on its own, then the 1 is typed into a field that is still empty.
  EXPECT_EQ(field("lineWidthLineEdit")->text(), "1");
  type("lineWidthLineEdit", "abc");
  // All three letters are refused one by one, so only the cleared field is left.
  EXPECT_EQ(field("lineWidthLineEdit")->text(), "");
  type("lineWidthLineEdit", "1a");
  EXPECT_EQ(field("lineWidthLineEdit")->text(), "1");
  type("pointSizeLineEdit", "0.25");
  // The text passes through 0, 0. and 0.2, all below the lowest size of 1 and all left standing;
  // the range is enforced by OK.
  EXPECT_EQ(field("pointSizeLineEdit")->text(), "0.25");
}

// Each refusal names what was typed (a paste of megabytes by its ends) and
// the range the driver draws; the host's values stay as they were.
TEST_F(SettingsDialog, OkRefusesWhatTheViewCannotDrawAndStaysOpen) {
  const QString width = "'%1' is no line width: type a number from 1 to 10, the widths in pixels the graphics driver draws.";
  const QString size = "'%1' is no point size: type a number from 1 to 64, the sizes in pixels the graphics driver draws.";
  // 1 << 20 is 1 048 576 nines. The message is expected to quote 60 of them, three dots and 40
  // more, 103 characters in all.
  const QString megabyte(1 << 20, '9');
  const struct {
    QString lineWidth;
    QString pointSize;
    QString message;
  } cases[] = {
      {"0", "4", width.arg("0")},
      {"", "4", width.arg("")},
      {"0.5", "4", width.arg("0.5")},
      {"200", "4", width.arg("200")},
      {"1e300", "4", width.arg("1e300")},
      // Put in without the validator, as a program or a paste might.
      {"nan", "4", width.arg("nan")},
      {"1a", "4", width.arg("1a")},
      {megabyte, "4", width.arg(QString(60, '9') + "..." + QString(40, '9'))},
      {"2.5", "0", size.arg("0")},
      {"2.5", "inf", size.arg("inf")},
      {"2.5", "65", size.arg("65")},
  };
  for (const auto& c : cases) {
    // Only the first ten characters of the width go into the failure text, or the megabyte case
    // would flood the log.
    const std::string shown = c.lineWidth.left(10).toStdString() + " / " + c.pointSize.toStdString();
    // Queued before the click, since the message box is opened and answered while click() is still
    // running.
    fake.answerMessageBox(QMessageBox::Ok, "Error");
    field("lineWidthLineEdit")->setText(c.lineWidth);
    field("pointSizeLineEdit")->setText(c.pointSize);
    // Sets a known result before each click, so that Accepted could only come from this one.
    dialog.setResult(QDialog::Rejected);
    button("okButton")->click();
    // back() on an empty list is undefined, so the test has to stop here if no box was asked for.
    ASSERT_FALSE(fake.asked().empty());
    const kvr::test::AskedDialog& box = fake.asked().back();
    EXPECT_EQ(box.text, c.message) << shown;
    EXPECT_EQ(box.messageBox.icon, QMessageBox::Critical);
    EXPECT_EQ(box.messageBox.buttons, QMessageBox::Ok);
    EXPECT_EQ(box.messageBox.parent, &dialog);
    // Still Rejected means that OK did not accept the dialog.
    EXPECT_EQ(dialog.result(), QDialog::Rejected) << shown;
    EXPECT_EQ(lineWidth, 1.5) << shown;
    EXPECT_EQ(pointSize, 3.0) << shown;
  }
  // Eleven cases, eleven boxes: a refusal reports one field and does not ask twice.
  EXPECT_EQ(fake.asked().size(), std::size(cases));
  EXPECT_TRUE(emitted.empty());
}

TEST_F(SettingsDialog, AValidOkHandsTheValuesBack) {
  // The answer is queued first and runs while the dialog is being executed below; its click on OK
  // is what ends that execution.
  fake.answerDialog(
      [this](QDialog&) {
        type("lineWidthLineEdit", "2.5");
        type("pointSizeLineEdit", "4");
        button("okButton")->click();
      },
      "3D view settings");
  EXPECT_EQ(dialogs::exec(dialog), QDialog::Accepted);
  EXPECT_EQ(lineWidth, 2.5);
  EXPECT_EQ(pointSize, 4.0);
  // OK with untouched colours sends no colour signal.
  EXPECT_TRUE(emitted.empty());
}

TEST_F(SettingsDialog, ACancelledPickerPutsTheColourBack) {
  // Reads the button's style at the moment of each signal, which shows that the button is
  // repainted before the host is told, not after.
  std::vector<QString> stylesWhileEmitting;
  QObject::connect(&dialog, &Viewer3dSettingsWidget::backgroundColorModified,
                   [&] { stylesWhileEmitting.push_back(button("topColorButton")->styleSheet()); });
  // The list holds the colours previewed in turn; nullopt in place of a final colour stands for
  // Cancel.
  fake.answerColourPreview({QColor(1, 2, 3), QColor(4, 5, 6)}, std::nullopt, kTopTitle);
  button("topColorButton")->click();

  // Two previews and then a third signal that takes the view back to the opening pair. The bottom
  // colour goes along unchanged each time.
  EXPECT_EQ(emitted,
            (std::vector<ColourPair>{
                {QColor(1, 2, 3), openingBottom}, {QColor(4, 5, 6), openingBottom}, {openingTop, openingBottom}}));
  EXPECT_EQ(stylesWhileEmitting,
            (std::vector<QString>{"background-color: rgb(1, 2, 3);", "background-color: rgb(4, 5, 6);",
                                  "background-color: rgb(10, 20, 30);"}));
  EXPECT_EQ(top, openingTop);
  ASSERT_EQ(fake.asked().size(), 1u);
  // The picker opens on the host's present colour and is asked for once, however many colours are
  // previewed.
  EXPECT_EQ(fake.asked()[0].colourPreview.initial, openingTop);
  EXPECT_EQ(fake.asked()[0].colourPreview.parent, &dialog);
}

TEST_F(SettingsDialog, AnAcceptedPickerSetsTheHostsColourWithoutAnotherEmission) {
  // The accepted colour equals the last preview, which the host has already been sent, so only the
  // preview's signal is expected. Accepting writes the host's variable.
  fake.answerColourPreview({QColor(40, 50, 60)}, QColor(40, 50, 60), kBottomTitle);
  button("bottomColorButton")->click();
  EXPECT_EQ(bottom, QColor(40, 50, 60));
  EXPECT_EQ(top, openingTop);
  EXPECT_EQ(emitted, (std::vector<ColourPair>{{openingTop, QColor(40, 50, 60)}}));
  EXPECT_EQ(button("bottomColorButton")->styleSheet(), "background-color: rgb(40, 50, 60);");
}

// Each picker sends the other colour as the host has it now: after a new top
// colour, the bottom picker's previews and its cancel keep that new top.
TEST_F(SettingsDialog, APickerCarriesTheOtherColourAsItIsNow) {
  const QColor newTop(90, 80, 70);
  // Both answers are queued before either button is clicked, in the order in which the pickers
  // open.
  fake.answerColourPreview({newTop}, newTop, kTopTitle);
  fake.answerColourPreview({QColor(5, 5, 5)}, std::nullopt, kBottomTitle);
  button("topColorButton")->click();
  button("bottomColorButton")->click();
  EXPECT_EQ(emitted,
            (std::vector<ColourPair>{{newTop, openingBottom}, {newTop, QColor(5, 5, 5)}, {newTop, openingBottom}}));
  // The next picker starts from the accepted colour.
  fake.answerColourPreview({}, std::nullopt, kTopTitle);
  button("topColorButton")->click();
  EXPECT_EQ(fake.asked().back().colourPreview.initial, newTop);
}

// An accepted picker is still provisional: its colour has already been written to the host, and
// leaving by any of these ways must undo that as well as the preview.
TEST_F(SettingsDialog, EveryWayOutButOkRestoresTheOpeningColours) {
  struct Case {
    const char* way;
    std::function<void(Viewer3dSettingsWidget&)> leave;
  };
  const Case cases[] = {
      {"Cancel", [](Viewer3dSettingsWidget& d) { d.findChild<QPushButton*>("cancelButton")->click(); }},
      {"Escape", [](Viewer3dSettingsWidget& d) { QTest::keyClick(&d, Qt::Key_Escape); }},
      {"close button", [](Viewer3dSettingsWidget& d) { d.close(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.way);
    double width = 1.5, size = 3.0;
    QColor hostTop = openingTop, hostBottom = openingBottom;
    // Each way out ends the dialog, so every case gets a new one with host variables of its own;
    // the fixture's dialog is not used here.
    Viewer3dSettingsWidget settings(nullptr, &width, &size, hostTop, hostBottom, drawable);
    std::vector<ColourPair> seen;
    QObject::connect(&settings, &Viewer3dSettingsWidget::backgroundColorModified,
                     [&seen](const QColor& t, const QColor& b) { seen.emplace_back(t, b); });
    // A previewed and accepted top colour, then a way out.
    fake.answerColourPreview({QColor(1, 1, 1)}, QColor(1, 1, 1), kTopTitle);
    // The colour answer above is used up inside this one: the lambda runs during exec and opens
    // the picker itself.
    fake.answerDialog(
        [&](QDialog&) {
          // QDialog turns a close event into a rejection only while it is visible, so the close
          // button case needs the dialog shown.
          settings.show();
          settings.findChild<QPushButton*>("topColorButton")->click();
          c.leave(settings);
        },
        "3D view settings");
    EXPECT_EQ(dialogs::exec(settings), QDialog::Rejected);
    // Only a preview and a restoration are required; how many signals come between them is left
    // open.
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen.front(), (ColourPair{QColor(1, 1, 1), openingBottom})) << "the preview";
    EXPECT_EQ(seen.back(), (ColourPair{openingTop, openingBottom}));
    // The accepted picker had set this to (1, 1, 1), so equality here means it was written back.
    EXPECT_EQ(hostTop, openingTop);
    EXPECT_EQ(hostBottom, openingBottom);
    // The fields are left to the host, which reads them only after OK.
    EXPECT_EQ(width, 1.5);
    EXPECT_EQ(size, 3.0);
  }
}

// Enter in a field is OK, with its checks, not a click on the first colour
// button (which Qt would otherwise make the default once the dialog shows).
TEST_F(SettingsDialog, EnterInAFieldIsOk) {
  fake.answerMessageBox(QMessageBox::Ok, "Error");
  dialog.show();
  // A widget has the keyboard focus only in the active window, so without this the check of
  // hasFocus() could fail.
  QApplication::setActiveWindow(&dialog);
  field("lineWidthLineEdit")->setFocus();
  ASSERT_TRUE(field("lineWidthLineEdit")->hasFocus());
  field("lineWidthLineEdit")->setText("0");
  // The line edit lets Return through to the dialog, which clicks its default button, even though
  // 0 is not an acceptable text.
  QTest::keyClick(field("lineWidthLineEdit"), Qt::Key_Return);
  ASSERT_EQ(fake.asked().size(), 1u);
  EXPECT_EQ(fake.asked()[0].text,
            "'0' is no line width: type a number from 1 to 10, the widths in pixels the graphics driver draws.");

  field("lineWidthLineEdit")->setText("3");
  // Key_Enter is the keypad's key, sent to the other field, so both keys and both fields are
  // covered. The point size is still 3, within 1 to 64, and OK goes through.
  QTest::keyClick(field("pointSizeLineEdit"), Qt::Key_Enter);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(lineWidth, 3.0);
  // Still the one box from the refusal above.
  EXPECT_EQ(fake.asked().size(), 1u);
}

TEST_F(SettingsDialog, ALanguageChangeSetsTheFormsTextsAgain) {
  // A text the form never sets, so the expected title can only come from the texts being set
  // again.
  group("groupBox_3")->setTitle("?");
  dialog.findChild<QLabel*>("label_12")->setText("?");
  QEvent change(QEvent::LanguageChange);
  // sendEvent delivers at once and does not take ownership, so the event may live on the stack and
  // the texts can be checked on the next line.
  QCoreApplication::sendEvent(&dialog, &change);
  EXPECT_EQ(group("groupBox_3")->title(), "Axes");
  EXPECT_EQ(dialog.findChild<QLabel*>("label_12")->text(), "Max peels:");
  // The colours stay.
  EXPECT_EQ(button("topColorButton")->styleSheet(), "QPushButton{ background-color: rgb(10, 20, 30); }");
  // The unwired colour buttons keep saying they have no effect, not the background's tool tip.
  for (const char* name : {"FOVColorButton", "detectorColorButton", "axesColorButton", "diffuseColorButton"}) {
    EXPECT_EQ(button(name)->toolTip(), "This setting has no effect yet.") << name;
    EXPECT_FALSE(button(name)->isEnabled()) << name;
  }
}

}  // namespace
