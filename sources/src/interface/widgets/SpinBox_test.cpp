// The spin box as the editors use it: construction, the stored value, the
// range, the integer modes and the further operations.

#include <QCoreApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QMetaMethod>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "interface/testing/EventWait.h"
#include "interface/testing/QtPrinters.h"
#include "interface/widgets/SpinBox.h"

namespace {

constexpr double kLowest = std::numeric_limits<double>::lowest();
constexpr double kHighest = std::numeric_limits<double>::max();

// The spin box's own editor, where the user types.
QLineEdit* edit(SpinBox& box) { return box.findChild<QLineEdit*>(); }

TEST(SpinBox, ConstructionSetsTheFieldUp) {
  SpinBox box;
  EXPECT_STREQ(box.metaObject()->className(), "SpinBox");
  EXPECT_EQ(box.displayMode(), 0);
  EXPECT_EQ(box.digitBudget(), 5);
  EXPECT_EQ(box.unit(), "");
  EXPECT_FALSE(box.keyboardTracking());
  EXPECT_EQ(box.minimum(), kLowest);
  EXPECT_EQ(box.maximum(), kHighest);
  EXPECT_EQ(box.decimals(), 100);
  EXPECT_EQ(box.locale().language(), QLocale::English);
  EXPECT_EQ(box.minimumSize(), box.computeMinimumSize());

  // Signals, then slots, in the order callers connect them by name.
  QStringList methods;
  for (int i = box.metaObject()->methodOffset(); i < box.metaObject()->methodCount(); ++i)
    methods << box.metaObject()->method(i).methodSignature();
  EXPECT_EQ(methods.join(" ").toStdString(),
            "doBlink(int,bool) s_suffixChanged(QString) showErrorTooltip(QString) selectNumber() "
            "suffixChanged(QString)");
}

TEST(SpinBox, ConstructionAppliesTheIntegerRulesOfItsMode) {
  const SpinBox integer(nullptr, 5);
  EXPECT_EQ(integer.singleStep(), 1);
  EXPECT_EQ(integer.minimum(), kLowest);
  const SpinBox positive(nullptr, 8);
  EXPECT_EQ(positive.minimum(), 0);
}

TEST(SpinBox, StoresTheValueItShows) {
  SpinBox box;
  box.setValue(1.23456789);
  EXPECT_EQ(box.value(), 1.2346);
  EXPECT_EQ(box.text(), "1.2346");

  SpinBox length(nullptr, 3);
  length.setUnit("m");
  length.setValue(0.0254321);
  EXPECT_EQ(length.text(), "25.432 mm");
  EXPECT_DOUBLE_EQ(length.value(), 0.025432);
  EXPECT_EQ(length.valueFromText(length.text()), length.value());
}

TEST(SpinBox, TypedTextIsStoredAsShown) {
  SpinBox box(nullptr, 3);
  box.setUnit("m");
  edit(box)->setText("1.234567 mm");
  box.interpretText();
  EXPECT_EQ(box.text(), "1.2346 mm");
  EXPECT_DOUBLE_EQ(box.value(), 1.2346e-3);
}

// A typed value outside the range is refused: the field keeps its value and
// says why, with the limit in the unit it shows; a number typed alone is in
// the base unit, and beside a field with prefixes the message says how it
// was read.
struct RefusedCase {
  int mode;
  const char* unit;
  double minimum, maximum, value;
  const char* typed;
  const char* message;
  const char* shown;
};

TEST(SpinBox, RejectedTypedTextKeepsThePreviousValue) {
  const RefusedCase cases[] = {
      {3, "m", 0, kHighest, 0.002, "-5 mm", "'-5 mm' is smaller than the authorized minimum of 0 m", "2 mm"},
      {4, "V", 20000, 150000, 60000, "62", "'62' (62 V) is smaller than the authorized minimum of 20 kV", "60 kV"},
      {4, "V", 20000, 150000, 60000, "200 kV", "'200 kV' is greater than the authorized maximum of 150 kV", "60 kV"},
      // A maximum short of 30 cm is named as itself (setMaximumBelow words it as a bound kept short of).
      {3, "m", 1e-20, std::nextafter(0.3, 0.0), 0.1, "40 cm",
       "'40 cm' is greater than the authorized maximum of 29.999999999999993 cm", "10 cm"},
      {3, "m", 1e-20, kHighest, 0.1, "-1", "'-1' (-1 m) is smaller than the authorized minimum of 10 zm", "10 cm"},
      {0, "\u00B0", 0, 360, 12, "400", "'400' is greater than the authorized maximum of 360 \u00B0", "12 \u00B0"},
      {5, "", 2, 2147483647, 180, "3000000000", "'3000000000' is greater than the authorized maximum of 2147483647",
       "180"},
  };
  for (const RefusedCase& c : cases) {
    SpinBox box(nullptr, c.mode);
    box.setUnit(QString::fromUtf8(c.unit));
    box.setMinimum(c.minimum);
    box.setMaximum(c.maximum);
    box.setValue(c.value);
    QSignalSpy messages(&box, &SpinBox::showErrorTooltip);
    QSignalSpy blinks(&box, &SpinBox::doBlink);
    edit(box)->setText(c.typed);
    box.interpretText();
    EXPECT_EQ(box.value(), c.value) << c.typed;
    EXPECT_EQ(box.text(), QString::fromUtf8(c.shown)) << c.typed;
    ASSERT_EQ(messages.count(), 1) << c.typed;
    EXPECT_EQ(messages[0][0].toString(), QString::fromUtf8(c.message));
    ASSERT_GE(blinks.count(), 1) << c.typed;
    EXPECT_EQ(blinks[0][0].toInt(), 10);
    EXPECT_TRUE(blinks[0][1].toBool());
  }
}

TEST(SpinBox, OutOfRangeValueShowsTheNearestBoundAndStillComplains) {
  struct Case {
    double value;
    double shown;
    const char* message;
  };
  const Case cases[] = {
      {20, 10, "'20' is greater than the authorized maximum of 10"},
      {-3, -1, "'-3' is smaller than the authorized minimum of -1"},
      {std::numeric_limits<double>::infinity(), 10, "'inf' isn't a number."},
  };
  for (const Case& c : cases) {
    SpinBox box;
    box.setMinimum(-1);
    box.setMaximum(10);
    box.setValue(5);
    QSignalSpy changes(&box, qOverload<double>(&QDoubleSpinBox::valueChanged));
    QSignalSpy blinks(&box, &SpinBox::doBlink);
    QSignalSpy messages(&box, &SpinBox::showErrorTooltip);
    box.setValue(c.value, false);
    EXPECT_EQ(box.value(), c.shown) << c.value;
    EXPECT_EQ(box.text(), QString::number(c.shown)) << c.value;
    EXPECT_EQ(changes.count(), 0) << "the flag blocks valueChanged";
    ASSERT_EQ(blinks.count(), 1) << c.value;
    EXPECT_EQ(blinks[0][0].toInt(), 10);
    ASSERT_EQ(messages.count(), 1) << c.value;
    EXPECT_EQ(messages[0][0].toString().toStdString(), c.message);
    EXPECT_FALSE(box.signalsBlocked());
  }
}

TEST(SpinBox, BoundsHoldTheValueAndTheTextShowsItInside) {
  // Each value lies within its bounds while its five-digit text lies beyond
  // one: the field shows the digits that read inside.
  struct Case {
    int mode;
    QString unit;
    double minimum, maximum, value;
    const char* shown;
  };
  const Case cases[] = {
      {0, "", -10, 1.234569, 1.23456, "1.23456"},
      {0, "", -1.234569, 10, -1.23456, "-1.23456"},
      {3, "m", 0, 0.001234569, 0.00123456, "1.23456 mm"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    SpinBox box(nullptr, c.mode);
    box.setUnit(c.unit);
    box.setMinimum(c.minimum);
    box.setMaximum(c.maximum);
    box.show();
    QSignalSpy blinks(&box, &SpinBox::doBlink);
    QSignalSpy messages(&box, &SpinBox::showErrorTooltip);

    box.setValue(c.value);
    EXPECT_EQ(box.value(), c.value);
    EXPECT_EQ(box.text(), c.shown);
    // Confirming the shown text keeps the value.
    box.setFocus();
    QTest::keyClick(&box, Qt::Key_Return);
    EXPECT_EQ(box.value(), c.value);
    // So does typing the value.
    edit(box)->selectAll();
    QTest::keyClicks(&box, QString::number(c.value, 'g', 10));
    QTest::keyClick(&box, Qt::Key_Return);
    EXPECT_EQ(box.value(), c.value);
    EXPECT_EQ(blinks.count(), 0);
    EXPECT_EQ(messages.count(), 0) << (messages.isEmpty() ? "" : messages[0][0].toString().toStdString());
  }

  // A value just beyond a bound is refused even where its text rounds inside.
  SpinBox box;
  box.setMaximum(1.2346);
  box.setValue(1);
  QSignalSpy messages(&box, &SpinBox::showErrorTooltip);
  box.setValue(1.23462);
  EXPECT_EQ(box.value(), 1.2346);
  ASSERT_EQ(messages.count(), 1);
  EXPECT_EQ(messages[0][0].toString().toStdString(), "'1.23462' is greater than the authorized maximum of 1.2346");
}

// A value the project stores outside the range is shown as it is, never the
// bound: no signal, no blink, the field marked and its tooltip naming the
// value and the range. Its own text confirmed keeps it; a typed value is
// checked against the field's range, and one inside ends the hold.
// The cases: the stored value, a value outside typed after it, the note
// that begins the tooltip, and the text shown.
TEST(SpinBox, AStoredValueOutsideTheRangeIsHeldAsItIs) {
  const RefusedCase cases[] = {
      {0, "\u00B0", 0, 360, 400, "500", "400 \u00B0 lies outside 0 \u00B0 to 360 \u00B0", "400 \u00B0"},
      {0, "%", 0.1, 100, 0.05, "0.01", "0.05 % lies outside 0.1 % to 100 %", "0.05 %"},
      {0, "pixels", 0, 200, 250, "300", "250 pixels lies outside 0 pixels to 200 pixels", "250 pixels"},
      {6, "", 1, 3, 10, "20", "10 lies outside 1 to 3", "10"},
      {3, "m", 0, kHighest, -0.002, "-5 mm", "-2 mm is smaller than the authorized minimum of 0 m", "-2 mm"},
  };
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(c.shown);
    SpinBox box(nullptr, c.mode);
    box.setUnit(QString::fromUtf8(c.unit));
    box.setMinimum(c.minimum);
    box.setMaximum(c.maximum);
    box.setToolTip("own tip");
    QSignalSpy changes(&box, qOverload<double>(&QDoubleSpinBox::valueChanged));
    QSignalSpy blinks(&box, &SpinBox::doBlink);
    box.showStored(c.value);
    EXPECT_EQ(box.value(), c.value);
    EXPECT_EQ(box.text(), QString::fromUtf8(c.shown));
    EXPECT_TRUE(box.holdsOutsideValue());
    EXPECT_TRUE(box.property("outsideRange").toBool());
    EXPECT_TRUE(box.toolTip().startsWith(QString::fromUtf8(c.message))) << box.toolTip().toStdString();
    EXPECT_EQ(box.acceptedMinimum(), c.minimum);
    EXPECT_EQ(box.acceptedMaximum(), c.maximum);
    EXPECT_EQ(blinks.count(), 0) << "a stored value is no user's error";
    // The field's own text confirmed: still the stored value, nothing said.
    box.interpretText();
    EXPECT_EQ(box.value(), c.value);
    // A value outside typed by the user is refused as ever.
    edit(box)->setText(QString::fromUtf8(c.typed));
    box.interpretText();
    EXPECT_EQ(box.value(), c.value);
    EXPECT_EQ(changes.count(), 0);
    EXPECT_GT(blinks.count(), 0) << "the typed value was not refused";
    // One inside ends the hold.
    edit(box)->setText(QString::number(c.minimum == 0 ? 1 : c.minimum));
    box.interpretText();
    ASSERT_EQ(changes.count(), 1);
    EXPECT_FALSE(box.holdsOutsideValue());
    EXPECT_FALSE(box.property("outsideRange").toBool());
    EXPECT_EQ(box.toolTip(), "own tip");
    EXPECT_EQ(box.minimum(), c.minimum);
    EXPECT_EQ(box.maximum(), c.maximum);
  }
}

// A page retranslated at a language switch sets its fields' tooltips again:
// a held value's note stays on show (the mark would say nothing without it),
// and the tooltip the page set is the field's own once the value is let go.
TEST(SpinBox, AHeldValueKeepsItsNoteWhenThePageSetsTheTooltipAgain) {
  SpinBox box;
  box.setToolTip("own tip");
  box.setMinimum(0);
  box.setMaximum(360);
  box.showStored(400);
  const QString note = box.toolTip();
  ASSERT_TRUE(note.startsWith("400 lies outside 0 to 360")) << note.toStdString();
  box.setToolTip("own tip, retranslated");
  EXPECT_EQ(box.toolTip(), note);
  QEvent languageChange(QEvent::LanguageChange);
  QCoreApplication::sendEvent(&box, &languageChange);
  EXPECT_EQ(box.toolTip(), note);
  EXPECT_TRUE(box.property("outsideRange").toBool());
  box.showStored(12);
  EXPECT_EQ(box.toolTip(), "own tip, retranslated");
}

TEST(SpinBox, AHeldValueFollowsTheBoundsAndAStepLandsInside) {
  SpinBox box;
  box.setMinimum(0);
  box.setMaximum(360);
  box.showStored(400);
  QSignalSpy changes(&box, qOverload<double>(&QDoubleSpinBox::valueChanged));
  // A bound moved while held: still held, still the stored value.
  box.setMaximum(300);
  EXPECT_EQ(box.value(), 400);
  EXPECT_EQ(box.acceptedMaximum(), 300);
  EXPECT_TRUE(box.toolTip().startsWith("400 lies outside 0 to 300")) << box.toolTip().toStdString();
  // A bound that takes the value in ends the hold.
  box.setMaximum(500);
  EXPECT_FALSE(box.holdsOutsideValue());
  EXPECT_EQ(box.value(), 400);
  EXPECT_EQ(changes.count(), 0);
  // A field that shows stored values holds its value when a bound moves past it.
  box.setMaximum(360);
  EXPECT_TRUE(box.holdsOutsideValue());
  EXPECT_EQ(box.value(), 400);
  EXPECT_EQ(changes.count(), 0);
  // A step is the user's edit: into the range, at the bound nearest the stepped value.
  box.stepBy(1);
  EXPECT_EQ(box.value(), 360);
  EXPECT_FALSE(box.holdsOutsideValue());
  ASSERT_EQ(changes.count(), 1);
  EXPECT_EQ(changes[0][0].toDouble(), 360);
  // A value set from outside with its signal ends the hold and says so.
  box.showStored(-5);
  EXPECT_TRUE(box.holdsOutsideValue());
  box.setValue(20);
  EXPECT_FALSE(box.holdsOutsideValue());
  ASSERT_EQ(changes.count(), 2);
  EXPECT_EQ(changes[1][0].toDouble(), 20);
  // A stored value inside, after one outside, ends the hold too.
  box.showStored(-5);
  EXPECT_TRUE(box.holdsOutsideValue());
  box.showStored(12);
  EXPECT_FALSE(box.holdsOutsideValue());
  EXPECT_EQ(box.minimum(), 0);
  EXPECT_EQ(box.maximum(), 360);
  EXPECT_EQ(box.value(), 12);
  EXPECT_EQ(changes.count(), 2);
}

TEST(SpinBox, NaNKeepsThePreviousValueAndComplains) {
  SpinBox box;
  box.setValue(5);
  QSignalSpy blinks(&box, &SpinBox::doBlink);
  QSignalSpy messages(&box, &SpinBox::showErrorTooltip);
  box.setValue(std::nan(""), false);
  EXPECT_EQ(box.value(), 5);
  EXPECT_EQ(blinks.count(), 1);
  EXPECT_EQ(messages.count(), 1);
}

TEST(SpinBox, SetValueSignalsOnlyWhenAsked) {
  SpinBox box;
  QSignalSpy changes(&box, qOverload<double>(&QDoubleSpinBox::valueChanged));
  box.setValue(2, false);
  EXPECT_EQ(changes.count(), 0);
  box.setValue(3);
  ASSERT_EQ(changes.count(), 1);
  EXPECT_EQ(changes[0][0].toDouble(), 3);
}

TEST(SpinBox, NewBoundsClampTheValueAndSignalItWithTheFlag) {
  SpinBox box;
  box.setValue(5);
  QSignalSpy changes(&box, qOverload<double>(&QDoubleSpinBox::valueChanged));
  box.setMaximum(3, true);
  EXPECT_EQ(box.value(), 3);
  ASSERT_EQ(changes.count(), 1);
  EXPECT_EQ(changes[0][0].toDouble(), 3);
  box.setMinimum(4, false);
  EXPECT_EQ(box.value(), 4);
  EXPECT_EQ(changes.count(), 1);
  box.setSingleStep(0.25, false);
  EXPECT_EQ(box.singleStep(), 0.25);
}

TEST(SpinBox, IntegerModesStepByOneAndTruncateTypedValues) {
  for (int mode : {5, 6, 7, 8}) {
    SpinBox box;
    box.setSingleStep(0.5);
    box.setDisplayMode(mode);
    EXPECT_EQ(box.singleStep(), 1) << mode;
    EXPECT_EQ(box.valueFromText("2.7"), 2) << mode;
    if (mode == 5 || mode == 7) {  // 6 and 8 refuse negative values
      EXPECT_EQ(box.valueFromText("-2.7"), -2) << mode;
    }
  }
  SpinBox box(nullptr, 5);
  box.setValue(2.7);  // shown rounded, as the formatting rounds
  EXPECT_EQ(box.value(), 3);
  SpinBox huge(nullptr, 8);
  huge.setValue(1e300);
  EXPECT_EQ(huge.value(), 1e300);
  EXPECT_EQ(huge.text(), "1e+300");
}

TEST(SpinBox, PositiveModesRaiseANegativeValueToZero) {
  for (int mode : {6, 8}) {
    SpinBox box;
    box.setValue(-3);
    box.setDisplayMode(mode);
    EXPECT_EQ(box.minimum(), 0) << mode;
    EXPECT_EQ(box.value(), 0) << mode;
  }
  SpinBox box;
  box.setValue(-3);
  box.setDisplayMode(7);
  EXPECT_EQ(box.value(), -3);
}

TEST(SpinBox, PrecisionSetsTheDigitBudget) {
  SpinBox box;
  const std::pair<int, int> cases[] = {{1, 4}, {2, 5}, {3, 6}, {0, 3}, {-2, 3}};
  for (const auto& [digits, budget] : cases) {
    box.setPrecision(digits);
    EXPECT_EQ(box.digitBudget(), budget) << digits;
  }
}

TEST(SpinBox, FurtherOperations) {
  SpinBox box;
  box.setAllowedValues({0.5, 1, 2}, 0, 2);
  EXPECT_EQ(box.minimum(), 0);
  EXPECT_EQ(box.maximum(), 2);
  EXPECT_TRUE(box.isAllowedValue(1));
  EXPECT_FALSE(box.isAllowedValue(1.5));
  EXPECT_FALSE(box.isAllowedValue(std::nan("")));
  box.setAllowedValues({}, 0, 2);
  EXPECT_TRUE(box.isAllowedValue(1.5));
  EXPECT_FALSE(box.isAllowedValue(3));

  box.setScientific(true);
  EXPECT_TRUE(box.isScientific());
  EXPECT_EQ(box.displayMode(), 1);
  box.setScientific(false);
  EXPECT_EQ(box.displayMode(), 0);

  QSignalSpy messages(&box, &SpinBox::showErrorTooltip);
  EXPECT_TRUE(box.hasInvalidText("abc"));
  EXPECT_FALSE(box.hasInvalidText("1.5"));
  EXPECT_EQ(messages.count(), 1);

  QString text = "anything at all";
  int pos = 3;
  EXPECT_EQ(box.validate(text, pos), QValidator::Acceptable);

  QSignalSpy blinks(&box, &SpinBox::doBlink);
  box.setBlinkOnError(false);
  box.valueFromText("x");
  EXPECT_EQ(blinks.count(), 0);
}

TEST(SpinBox, SelectsTheNumberWithoutPrefixAndUnit) {
  SpinBox box(nullptr, 3);
  box.setUnit("m");
  box.setValue(0.0254);
  box.selectNumber();
  EXPECT_EQ(edit(box)->selectedText(), "25.4");
  box.setUnit(QString());
  box.setDisplayMode(0);
  box.setValue(42);
  box.selectNumber();
  EXPECT_EQ(edit(box)->selectedText(), "42");

  edit(box)->deselect();
  box.setDisplayMode(3);
  box.setUnit("m");
  box.setValue(0.5);
  box.stepBy(1);  // 1.5 m; the toolkit selects the whole text
  EXPECT_TRUE(QTest::qWaitFor([&] { return edit(box)->selectedText() == "1.5"; }, kvr::test::kPatientMs))
      << edit(box)->selectedText().toStdString();

  edit(box)->deselect();
  QFocusEvent focusIn(QEvent::FocusIn, Qt::TabFocusReason);
  QCoreApplication::sendEvent(&box, &focusIn);
  EXPECT_TRUE(QTest::qWaitFor([&] { return edit(box)->selectedText() == "1.5"; }, kvr::test::kPatientMs))
      << edit(box)->selectedText().toStdString();
}

}  // namespace
