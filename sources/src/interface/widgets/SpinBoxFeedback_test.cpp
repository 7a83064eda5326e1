// How the spin box tells the user about a rejected text, and how wide it is.

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QFont>
#include <QFontMetrics>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

#include <memory>

#include "interface/testing/EventWait.h"
#include "interface/testing/QtPrinters.h"
#include "interface/widgets/ScreenScale.h"
#include "interface/widgets/SpinBox.h"

namespace {

const QString kRed = "SpinBox { background: rgb(125, 18, 20); selection-background-color: rgb(125, 125, 125); }";

TEST(SpinBoxFeedback, ARejectionBlinksTenStepsOfAHundredMilliseconds) {
  SpinBox box;
  QList<std::pair<int, QString>> steps;  // blink count and the style it left
  QObject::connect(&box, &SpinBox::doBlink, &box, [&](int n, bool) { steps << std::make_pair(n, box.styleSheet()); });
  QElapsedTimer clock;
  clock.start();
  box.valueFromText("x");
  ASSERT_TRUE(QTest::qWaitFor([&] { return steps.size() == 11; }, kvr::test::kPatientMs)) << steps.size();
  // Ten steps of 100 ms: no sooner, and not at ten times that pace either.
  EXPECT_GE(clock.elapsed(), 900);
  EXPECT_LT(clock.elapsed(), 10000);
  for (int i = 0; i < steps.size(); ++i) {
    EXPECT_EQ(steps[i].first, 10 - i);
    // Red on the even steps; the last step clears the style.
    const bool red = i % 2 == 0 && i < 10;
    EXPECT_EQ(steps[i].second, red ? kRed : QString()) << "step " << i;
  }
  QTest::qWait(250);
  EXPECT_EQ(steps.size(), 11) << "the sequence ends";
  EXPECT_EQ(box.styleSheet(), QString());
}

// The one-off timers of a blink that is under way.
QList<QPointer<QTimer>> blinkTimers(const SpinBox& box) {
  QList<QPointer<QTimer>> timers;
  for (QTimer* timer : box.findChildren<QTimer*>("blinkStep")) timers << timer;
  return timers;
}

TEST(SpinBoxFeedback, BlinkTimersEndWithTheWidget) {
  auto box = std::make_unique<SpinBox>();
  box->valueFromText("x");
  // A step or two into the blink, which has ten more to go.
  QSignalSpy stepped(box.get(), &SpinBox::doBlink);
  ASSERT_TRUE(QTest::qWaitFor([&] { return stepped.count() >= 1; }, kvr::test::kPatientMs));
  const QList<QPointer<QTimer>> running = blinkTimers(*box);
  ASSERT_FALSE(running.isEmpty()) << "the blink is under way";
  for (const QPointer<QTimer>& timer : running) EXPECT_TRUE(timer->isActive());
  box.reset();
  for (const QPointer<QTimer>& timer : running) EXPECT_TRUE(timer.isNull()) << "a timer outlived the widget";

  // A blink that ends on its own leaves no timer behind either.
  SpinBox kept;
  kept.valueFromText("x");
  ASSERT_TRUE(QTest::qWaitFor([&] { return blinkTimers(kept).isEmpty(); }, kvr::test::kPatientMs));
  QTest::qWait(250);
  EXPECT_TRUE(blinkTimers(kept).isEmpty());
}

TEST(SpinBoxFeedback, ABlinkGivesTheFieldItsOwnSheetBack) {
  const QString cases[] = {
      "SpinBox { background: rgb(5, 127, 68); }",  // the green Min of the contrast fields
      "SpinBox { border: none; padding: 0px; }",   // a compact table cell
  };
  for (const QString& own : cases) {
    SCOPED_TRACE(own.toStdString());
    SpinBox box;
    box.setStyleSheet(own);
    QStringList sheets;  // the sheet each step left
    QObject::connect(&box, &SpinBox::doBlink, &box, [&](int, bool) { sheets << box.styleSheet(); });
    box.valueFromText("x");
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheets.size() == 11; }, kvr::test::kPatientMs));
    for (int i = 0; i < sheets.size(); ++i)
      EXPECT_EQ(sheets[i], i % 2 == 0 && i < 10 ? kRed : own) << "step " << i;
    EXPECT_EQ(box.styleSheet(), own);
  }

  // A sheet the owner sets during the blink is the one that stays.
  SpinBox box;
  box.valueFromText("x");
  QSignalSpy stepped(&box, &SpinBox::doBlink);
  ASSERT_TRUE(QTest::qWaitFor([&] { return stepped.count() >= 1; }, kvr::test::kPatientMs));
  ASSERT_FALSE(blinkTimers(box).isEmpty()) << "the blink is under way";
  const QString later = "SpinBox { background: rgb(125, 18, 20); border: 1px solid white; }";
  box.setStyleSheet(later);
  ASSERT_TRUE(QTest::qWaitFor([&] { return blinkTimers(box).isEmpty(); }, kvr::test::kPatientMs));
  EXPECT_EQ(box.styleSheet(), later);
}

TEST(SpinBoxFeedback, TheMessageShowsAsATooltip) {
  SpinBox box;
  box.setMaximum(10);
  box.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
  box.valueFromText("12");
  EXPECT_EQ(QToolTip::text(), "'12' is greater than the authorized maximum of 10");
}

// A number typed alone is in the base unit. Where that reading moves the
// field to another prefix than it showed (0.5 beside 200 µm is 50 cm), or
// the field's unit has a prefix of its own (a pitch in µm), a tooltip says
// how it was read; the value is taken, nothing blinks.
struct ReadingCase {
  int mode;
  const char* unit;
  double before;
  const char* typed;
  const char* shown;
  const char* note;  // empty: no note
};

TEST(SpinBoxFeedback, ANumberAloneReadOtherwiseThanShownSaysHowItWasRead) {
  const ReadingCase cases[] = {
      {3, "m", 200e-6, "0.5", "50 cm", "'0.5' is read as 50 cm: a number typed without a unit is in m."},
      {3, "m", 0.3, "25", "25 m", "'25' is read as 25 m: a number typed without a unit is in m."},
      {3, "m", 200e-6, "0.0003", "300 \u00B5m", ""},
      {3, "m", 200e-6, "0.5 mm", "500 \u00B5m", ""},
      {3, "m", 2, "3", "3 m", ""},
      {2, "\u00B5m", 6.5, "0.0000065", "6.5 \u00B5m",
       "'0.0000065' is read as 6.5 \u00B5m: a number typed without a unit is in m."},
      {2, "\u00B5m", 6.5, "6.5", "6.5e+6 \u00B5m",
       "'6.5' is read as 6.5e+6 \u00B5m: a number typed without a unit is in m."},
      {2, "\u00B5m", 6.5, "0.0065 mm", "6.5 \u00B5m", ""},
      {2, "%", 12, "15", "15 %", ""},
  };
  for (const ReadingCase& c : cases) {
    SpinBox box(nullptr, c.mode);
    box.setUnit(QString::fromUtf8(c.unit));
    box.setValue(c.before);
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    QToolTip::hideText();
    QSignalSpy blinks(&box, &SpinBox::doBlink);
    QSignalSpy errors(&box, &SpinBox::showErrorTooltip);
    box.findChild<QLineEdit*>()->setText(c.typed);
    box.interpretText();
    EXPECT_EQ(box.text(), QString::fromUtf8(c.shown)) << c.typed;
    EXPECT_EQ(QToolTip::isVisible() ? QToolTip::text() : QString(), QString::fromUtf8(c.note)) << c.typed;
    EXPECT_EQ(blinks.count(), 0) << c.typed;
    EXPECT_EQ(errors.count(), 0) << c.typed;
  }
}

class SpinBoxSize : public ::testing::Test {
protected:
  void TearDown() override { overrideScreenScaleFactor(std::nullopt); }
};

TEST_F(SpinBoxSize, WidthFollowsTheScreenScaleAndHeightDoesNot) {
  SpinBox box(nullptr, 3);
  box.setUnit("m");
  overrideScreenScaleFactor(1.0f);
  const QSize single = box.computeMinimumSize();
  overrideScreenScaleFactor(2.0f);
  const QSize twice = box.computeMinimumSize();
  EXPECT_GT(single.width(), 0);
  EXPECT_NEAR(twice.width(), 2 * single.width(), 1);
  EXPECT_EQ(twice.height(), single.height());
  EXPECT_GE(single.height(), QFontMetrics(QFont()).height() + 11);
  EXPECT_EQ(box.sizeHint(), twice);
}

TEST_F(SpinBoxSize, WidthIsThatOfTheWidestTypicalText) {
  overrideScreenScaleFactor(1.0f);
  const QFontMetrics metrics{QFont()};
  SpinBox length(nullptr, 3);
  length.setUnit("m");
  EXPECT_EQ(length.minimumWidth(), metrics.horizontalAdvance("642.14 Mm"));
  SpinBox count(nullptr, 5);
  EXPECT_EQ(count.minimumWidth(), metrics.horizontalAdvance("100000"));
  count.setMaximum(1e9);
  count.setUnit("photons");  // applies the new size
  EXPECT_EQ(count.minimumWidth(), metrics.horizontalAdvance("1000000000 photons"));
}

TEST_F(SpinBoxSize, ALongerUnitGivesAWiderField) {
  overrideScreenScaleFactor(1.0f);
  SpinBox box(nullptr, 4);
  box.setUnit("m");
  const int narrow = box.minimumWidth();
  box.setUnit("g/cm" + QString(QChar(0x00B3)));
  EXPECT_GT(box.minimumWidth(), narrow);
  EXPECT_EQ(box.minimumSize(), box.sizeHint());
}

TEST_F(SpinBoxSize, ShowingTheFieldAppliesTheSize) {
  overrideScreenScaleFactor(1.0f);
  SpinBox box;
  const int before = box.minimumWidth();
  overrideScreenScaleFactor(3.0f);
  box.show();
  EXPECT_NEAR(box.minimumWidth(), 3 * before, 2);
}

}  // namespace
