// The range slider: its interface as callers connect to it, the order of its
// signals, the double mapping, and drags with the mouse on a fixed-size
// horizontal slider under the Fusion style.

#include <QHelpEvent>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QMouseEvent>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOptionSlider>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "ctkRangeSlider.h"
#include "ctkRangeSlider_p.h"
#include "interface/testing/QtPrinters.h"

namespace {

// Every signal of the slider, in the order a listener sees them: a double
// signal comes before its integer one, whose emission the slider's own
// connection (made first) turns into the double signal.
class Recorder {
public:
  // A recorder notes what is emitted after it is built, so the tests bring the slider to its
  // starting values first and create the recorder just before the call they check.
  explicit Recorder(ctkRangeSlider& slider) {
    recordInt(slider, &ctkRangeSlider::minimumValueChanged, "minimumValueChanged");
    recordDouble(slider, &ctkRangeSlider::minimumDoubleValueChanged, "minimumDoubleValueChanged");
    recordInt(slider, &ctkRangeSlider::maximumValueChanged, "maximumValueChanged");
    recordDouble(slider, &ctkRangeSlider::maximumDoubleValueChanged, "maximumDoubleValueChanged");
    recordPair(slider, &ctkRangeSlider::valuesChanged, "valuesChanged");
    // QString::arg writes a double in its shortest form at six digits, so 300.0 is recorded as
    // "300" and the expected strings need no decimal point.
    QObject::connect(&slider, &ctkRangeSlider::doubleValuesChanged, &context_, [this](double a, double b) {
      signals_ << QString("doubleValuesChanged(%1,%2)").arg(a).arg(b);
    });
    recordInt(slider, &ctkRangeSlider::minimumPositionChanged, "minimumPositionChanged");
    recordInt(slider, &ctkRangeSlider::maximumPositionChanged, "maximumPositionChanged");
    recordPair(slider, &ctkRangeSlider::positionsChanged, "positionsChanged");
  }

  // Hands over the list and leaves an empty one behind, so a second call in the same test sees
  // just what was emitted since the first.
  QStringList take() { return std::exchange(signals_, {}); }

private:
  template <class Signal>
  void recordInt(ctkRangeSlider& slider, Signal signal, const QString& name) {
    // The name is captured by value because the lambda outlives this call; a reference would
    // dangle by the first emission.
    QObject::connect(&slider, signal, &context_, [this, name](int v) { signals_ << QString("%1(%2)").arg(name).arg(v); });
  }
  template <class Signal>
  void recordDouble(ctkRangeSlider& slider, Signal signal, const QString& name) {
    QObject::connect(&slider, signal, &context_,
                     [this, name](double v) { signals_ << QString("%1(%2)").arg(name).arg(v); });
  }
  template <class Signal>
  void recordPair(ctkRangeSlider& slider, Signal signal, const QString& name) {
    QObject::connect(&slider, signal, &context_,
                     [this, name](int a, int b) { signals_ << QString("%1(%2,%3)").arg(name).arg(a).arg(b); });
  }

  // The receiver of the connections. Its destruction cuts them, which matters in the drag tests:
  // there the slider belongs to the fixture and outlives a local recorder, whose lambdas hold a
  // pointer to it.
  QObject context_;
  QStringList signals_;
};

// Both ends as one pair, so a single comparison checks them together and a failure prints both.
std::pair<int, int> values(const ctkRangeSlider& s) { return {s.minimumValue(), s.maximumValue()}; }
std::pair<int, int> positions(const ctkRangeSlider& s) { return {s.minimumPosition(), s.maximumPosition()}; }

TEST(ctkRangeSlider, ConstructionSetsBothHandlesAtTheRange) {
  ctkRangeSlider vertical(nullptr, 100);
  ctkRangeSlider horizontal(Qt::Horizontal, nullptr, 100);
  EXPECT_EQ(vertical.orientation(), Qt::Vertical);
  EXPECT_EQ(horizontal.orientation(), Qt::Horizontal);
  for (const ctkRangeSlider* slider : {&vertical, &horizontal}) {
    EXPECT_EQ(slider->minimum(), 0);
    // 99 is the toolkit's default maximum for a slider. The step count passed in is 100 and does
    // not change the integer range.
    EXPECT_EQ(slider->maximum(), 99);
    EXPECT_EQ(values(*slider), std::make_pair(0, 99));
    EXPECT_EQ(positions(*slider), std::make_pair(0, 99));
    EXPECT_EQ(slider->minimumDoubleValue(), 0);
    // 0 + (1000 - 0) * 99 / 100 = 990: with 100 steps and a range that ends at 99, the top handle
    // stays one step short of the interval's end.
    EXPECT_EQ(slider->maximumDoubleValue(), 990);
    EXPECT_FALSE(slider->symmetricMoves());
    EXPECT_TRUE(slider->handleToolTip().isEmpty());
    EXPECT_FALSE(slider->isMinimumHandleDown());
    EXPECT_FALSE(slider->isMaximumHandleDown());
  }
}

TEST(ctkRangeSlider, SignalsSlotsAndPropertiesInTheirMetaObjectOrder) {
  const QMetaObject& meta = ctkRangeSlider::staticMetaObject;
  QStringList methods;
  // Starting at methodOffset() leaves out the methods inherited from QSlider. The list follows the
  // order of declaration in the header, so moving, adding or renaming a signal or slot there has
  // to be matched here.
  for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) methods << meta.method(i).methodSignature();
  EXPECT_EQ(methods, QStringList({"minimumValueChanged(int)",
                                  "minimumDoubleValueChanged(double)",
                                  "maximumValueChanged(int)",
                                  "maximumDoubleValueChanged(double)",
                                  "valuesChanged(int,int)",
                                  "doubleValuesChanged(double,double)",
                                  "minimumPositionChanged(int)",
                                  "maximumPositionChanged(int)",
                                  "positionsChanged(int,int)",
                                  "setMinimumValue(int)",
                                  "setMinimumDoubleValue(double)",
                                  "notifyMinValueChanged(int)",
                                  "setMaximumValue(int)",
                                  "setMaximumDoubleValue(double)",
                                  "notifyMaxValueChanged(int)",
                                  "setValues(int,int)",
                                  "setDoubleValues(double,double)",
                                  "notifyRangeValueChanged(int,int)",
                                  "onRangeChanged(int,int)"}));

  QStringList properties;
  for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i) properties << meta.property(i).name();
  EXPECT_EQ(properties, QStringList({"minimumValue", "maximumValue", "minimumPosition", "maximumPosition",
                                     "symmetricMoves", "handleToolTip"}));

  ctkRangeSlider slider(Qt::Horizontal, nullptr, 100);
  // setProperty() returns true just for a property declared with Q_PROPERTY; for an unknown name
  // it would add a dynamic property and return false. This therefore checks the names as well as
  // the write functions behind them.
  EXPECT_TRUE(slider.setProperty("maximumValue", 70));
  EXPECT_TRUE(slider.setProperty("symmetricMoves", true));
  EXPECT_TRUE(slider.setProperty("handleToolTip", "%1 keV"));
  EXPECT_EQ(slider.property("maximumValue").toInt(), 70);
  EXPECT_TRUE(slider.symmetricMoves());
  // The text comes back with its "%1" in place; the value is put in when a tooltip is shown.
  EXPECT_EQ(slider.handleToolTip(), "%1 keV");
}

// One call setValues(a, b) from a known start, the pair that should be stored, and the signals in
// order. An empty list means that the call must stay silent.
struct SetValuesCase {
  const char* what;
  int a;
  int b;
  std::pair<int, int> stored;
  QStringList emitted;
};

// The pair signals come before those of the single sides, and a side that kept its value sends
// none of its own. In the reversed case (80, 20) is ordered to (20, 80), which is the starting
// pair, so nothing is emitted. In the clamped case 150 becomes 99 and -5 becomes 0 before they are
// stored as (0, 99).
TEST(ctkRangeSlider, SetValuesOrdersClampsAndTellsWhatChanged) {
  // From (20, 80); N = 100 over [0, 1000], so a double is ten times its value.
  const std::vector<SetValuesCase> cases = {
      {"reversed", 80, 20, {20, 80}, {}},
      {"both moved",
       30,
       70,
       {30, 70},
       {"doubleValuesChanged(300,700)", "valuesChanged(30,70)", "minimumDoubleValueChanged(300)",
        "minimumValueChanged(30)", "maximumDoubleValueChanged(700)", "maximumValueChanged(70)"}},
      {"maximum only",
       20,
       50,
       {20, 50},
       {"doubleValuesChanged(200,500)", "valuesChanged(20,50)", "maximumDoubleValueChanged(500)",
        "maximumValueChanged(50)"}},
      {"clamped into the range",
       150,
       -5,
       {0, 99},
       {"doubleValuesChanged(0,990)", "valuesChanged(0,99)", "minimumDoubleValueChanged(0)",
        "minimumValueChanged(0)", "maximumDoubleValueChanged(990)", "maximumValueChanged(99)"}},
  };
  for (const SetValuesCase& c : cases) {
    SCOPED_TRACE(c.what);
    ctkRangeSlider slider(Qt::Horizontal, nullptr, 100);
    // Set before the recorder exists, so the signals of this first change do not mix with those of
    // the case.
    slider.setValues(20, 80);
    Recorder recorder(slider);
    slider.setValues(c.a, c.b);
    EXPECT_EQ(values(slider), c.stored);
    // setValues() moves the positions along with the values, so the drawn handles cannot be left
    // behind by a change from code.
    EXPECT_EQ(positions(slider), c.stored);
    EXPECT_EQ(recorder.take(), c.emitted);
  }
}

// Two conditions act separately here. Being down decides whether position signals are sent;
// tracking decides whether setPositions() also changes the values. With neither, the positions
// move to (30, 70), the values stay at (20, 80) and no signal is sent.
TEST(ctkRangeSlider, PositionSignalsComeOnlyWhileTheSliderIsDown) {
  struct Case {
    const char* what;
    bool down;
    bool tracking;
    std::function<void(ctkRangeSlider&)> call;
    std::pair<int, int> values;
    QStringList emitted;
  };
  // What a change of the values from (20, 80) to (30, 70) emits, whichever setter caused it. The
  // position signals come before these, but in a different order: setValues() sends the pair
  // first, setPositions() sends the single sides first.
  const QStringList valueSignals = {"doubleValuesChanged(300,700)", "valuesChanged(30,70)",
                                    "minimumDoubleValueChanged(300)", "minimumValueChanged(30)",
                                    "maximumDoubleValueChanged(700)", "maximumValueChanged(70)"};
  const std::vector<Case> cases = {
      {"setValues, down", true, true, [](ctkRangeSlider& s) { s.setValues(30, 70); }, {30, 70},
       QStringList({"positionsChanged(30,70)", "minimumPositionChanged(30)", "maximumPositionChanged(70)"}) +
           valueSignals},
      {"setValues, up", false, true, [](ctkRangeSlider& s) { s.setValues(30, 70); }, {30, 70}, valueSignals},
      {"setPositions, down, tracking", true, true, [](ctkRangeSlider& s) { s.setPositions(70, 30); }, {30, 70},
       QStringList({"minimumPositionChanged(30)", "maximumPositionChanged(70)", "positionsChanged(30,70)"}) +
           valueSignals},
      {"setPositions, down, no tracking", true, false, [](ctkRangeSlider& s) { s.setPositions(30, 70); }, {20, 80},
       {"minimumPositionChanged(30)", "maximumPositionChanged(70)", "positionsChanged(30,70)"}},
      {"setPositions, up, tracking", false, true, [](ctkRangeSlider& s) { s.setPositions(30, 70); }, {30, 70},
       valueSignals},
      {"setPositions, up, no tracking", false, false, [](ctkRangeSlider& s) { s.setPositions(30, 70); }, {20, 80},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ctkRangeSlider slider(Qt::Horizontal, nullptr, 100);
    slider.setValues(20, 80);
    slider.setTracking(c.tracking);
    // Puts the slider into its pressed state without a mouse event, so the setters can be tested
    // apart from the drag code.
    slider.setSliderDown(c.down);
    Recorder recorder(slider);
    c.call(slider);
    // The positions are the same in all the cases, also without tracking; what differs is whether
    // the values followed. The call setPositions(70, 30) shows that positions are ordered like
    // values.
    EXPECT_EQ(positions(slider), std::make_pair(30, 70));
    EXPECT_EQ(values(slider), c.values);
    EXPECT_EQ(recorder.take(), c.emitted);
  }
}

// From (20, 80), a minimum of 90 gives (90, 90). Pushing is not the same as ordering:
// setValues(90, 80) would be stored as (80, 90), so a one-sided setter cannot simply pass its
// argument on with the other side unchanged.
TEST(ctkRangeSlider, OneSideSetPastTheOtherPushesItAlong) {
  struct Case {
    const char* what;
    std::function<void(ctkRangeSlider&)> call;
    std::pair<int, int> expected;
  };
  const std::vector<Case> cases = {
      {"minimum value above", [](ctkRangeSlider& s) { s.setMinimumValue(90); }, {90, 90}},
      {"minimum value inside", [](ctkRangeSlider& s) { s.setMinimumValue(50); }, {50, 80}},
      {"maximum value below", [](ctkRangeSlider& s) { s.setMaximumValue(10); }, {10, 10}},
      {"maximum value inside", [](ctkRangeSlider& s) { s.setMaximumValue(50); }, {20, 50}},
      {"minimum position above", [](ctkRangeSlider& s) { s.setMinimumPosition(90); }, {90, 90}},
      {"maximum position below", [](ctkRangeSlider& s) { s.setMaximumPosition(10); }, {10, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ctkRangeSlider slider(Qt::Horizontal, nullptr, 100);
    slider.setValues(20, 80);
    c.call(slider);
    // The position cases can expect new values too because tracking is on by default.
    EXPECT_EQ(values(slider), c.expected);
    EXPECT_EQ(positions(slider), c.expected);
  }
}

// With 50 steps over [0, 1000] a step is worth 20. Narrowing the range to 30..60 moves 20 up to
// 30, which is 600, and 80 down to 60. That would be 1200, so the signal carries the clamped 1000.
TEST(ctkRangeSlider, RangeChangeReclampsTheValues) {
  ctkRangeSlider slider(Qt::Horizontal, nullptr, 50);
  slider.setValues(20, 80);
  Recorder recorder(slider);
  slider.setRange(30, 60);
  EXPECT_EQ(values(slider), std::make_pair(30, 60));
  EXPECT_EQ(recorder.take(), QStringList({"doubleValuesChanged(600,1000)", "valuesChanged(30,60)",
                                          "minimumDoubleValueChanged(600)", "minimumValueChanged(30)",
                                          "maximumDoubleValueChanged(1000)", "maximumValueChanged(60)"}));

  slider.setDoubleMode(true);  // [0, N]
  EXPECT_EQ(slider.minimum(), 0);
  EXPECT_EQ(slider.maximum(), 50);
  // The maximum of 60 lies above the new end of 50 and is pulled in, while 30 still fits and
  // stays.
  EXPECT_EQ(values(slider), std::make_pair(30, 50));
  slider.setDoubleMode(false);  // [0, 100]
  EXPECT_EQ(slider.maximum(), 100);
  // Widening the range does not bring back a value that was clamped earlier: the maximum remains
  // 50, not 60.
  EXPECT_EQ(values(slider), std::make_pair(30, 50));
}

TEST(ctkRangeSlider, DoubleValuesMapTheStepsOntoTheInterval) {
  ctkRangeSlider slider(Qt::Horizontal, nullptr, 100);
  slider.setValues(0, 50);
  Recorder recorder(slider);
  slider.setMinimumValue(25);
  EXPECT_EQ(slider.minimumDoubleValue(), 250);
  // The maximum did not move, so it appears in the pair signals but has none of its own.
  EXPECT_EQ(recorder.take(), QStringList({"doubleValuesChanged(250,500)", "valuesChanged(25,50)",
                                          "minimumDoubleValueChanged(250)", "minimumValueChanged(25)"}));

  slider.setDoubleRange(-1, 1);
  EXPECT_TRUE(recorder.take().isEmpty());
  // -1 + 2 * 25 / 100 = -0.5. The stored integer is still 25; just its meaning changed. The result
  // is exact in binary, so an equality check is fine.
  EXPECT_EQ(slider.minimumDoubleValue(), -0.5);

  // Beyond N the accessors extrapolate; the signals stay inside the interval.
  slider.setDoubleRange(0, 1000);
  // Both values, 25 and 50, lie inside the wider range, so this emits nothing and the list below
  // holds the signals of setMaximumValue() alone.
  slider.setRange(0, 200);
  slider.setMaximumValue(150);
  // 1000 * 150 / 100 = 1500 from the accessor, while the signal below reports 1000. A listener
  // that needs the unclamped number has to ask the slider.
  EXPECT_EQ(slider.maximumDoubleValue(), 1500);
  EXPECT_EQ(recorder.take(), QStringList({"doubleValuesChanged(250,1000)", "valuesChanged(25,150)",
                                          "maximumDoubleValueChanged(1000)", "maximumValueChanged(150)"}));

  // The double setters are there for connections only.
  slider.setMinimumDoubleValue(100);
  slider.setMaximumDoubleValue(900);
  slider.setDoubleValues(100, 900);
  EXPECT_EQ(values(slider), std::make_pair(25, 150));
  EXPECT_TRUE(recorder.take().isEmpty());
}

// A subclass bringing its own state, as the protected constructors serve.
class OwnStateSlider : public ctkRangeSlider {
public:
  // The new state ends up in the scoped pointer state_, which deletes it with the slider. Passing
  // a reference to the slider before its base is built is allowed as long as the state does not
  // use it yet.
  OwnStateSlider() : ctkRangeSlider(new ctkRangeSliderPrivate(*this), Qt::Horizontal, nullptr) {
    // The public constructors call init() themselves; here the subclass has to. Without it both
    // values would stay at the 0 they are initialised with instead of taking the slider's range.
    state_->init();
  }
};

TEST(ctkRangeSlider, WithoutStepsEveryValueStandsForTheIntervalStart) {
  // The protected constructors take 100 steps.
  OwnStateSlider own;
  EXPECT_EQ(values(own), std::make_pair(0, 99));
  own.setValues(25, 50);
  EXPECT_EQ(own.minimumDoubleValue(), 250);
  own.setRange(30, 40);  // still re-clamps
  EXPECT_EQ(values(own), std::make_pair(30, 40));

  // Zero steps would divide by zero. With -3 the formula would leave the interval: 5 + 5 * 25 / -3
  // is about -36.7. For both, each value has to map to the interval's start, 5.
  for (int steps : {0, -3}) {
    SCOPED_TRACE(steps);
    ctkRangeSlider slider(Qt::Horizontal, nullptr, steps);
    slider.setDoubleRange(5, 10);
    Recorder recorder(slider);
    slider.setValues(25, 50);
    EXPECT_EQ(slider.minimumDoubleValue(), 5);
    EXPECT_EQ(slider.maximumDoubleValue(), 5);
    // The double signals are sent because the integers changed, even though the double they report
    // was 5 before as well.
    EXPECT_EQ(recorder.take(), QStringList({"doubleValuesChanged(5,5)", "valuesChanged(25,50)",
                                            "minimumDoubleValueChanged(5)", "minimumValueChanged(25)",
                                            "maximumDoubleValueChanged(5)", "maximumValueChanged(50)"}));
  }
}

// Fusion with a maximum drag distance of its own choosing (Fusion has none).
class DragDistanceStyle : public QProxyStyle {
public:
  // The proxy style takes ownership of the Fusion style it is given, so nothing else has to delete
  // it.
  explicit DragDistanceStyle(int distance) : QProxyStyle(QStyleFactory::create("Fusion")), distance_(distance) {}
  int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
    // A negative distance means that there is no limit. Other metrics pass through to Fusion, so
    // the geometry does not depend on the distance chosen.
    if (metric == PM_MaximumDragDistance) return distance_;
    return QProxyStyle::pixelMetric(metric, option, widget);
  }

private:
  int distance_;
};

// A 200 x 24 horizontal slider over 0..99, handles at 40 and 60.
class ctkRangeSliderDrag : public ::testing::Test {
protected:
  void SetUp() override { useStyle(-1); }

  // May be called again within a test: it installs the new style and puts the handles back at 40
  // and 60. The probe needs the same style as the slider, or handleCentre() would measure a
  // different geometry.
  void useStyle(int dragDistance) {
    auto style = std::make_unique<DragDistanceStyle>(dragDistance);
    // QWidget::setStyle() does not take ownership, so the fixture has to keep the style alive for
    // as long as the widgets use it.
    slider.setStyle(style.get());
    probe_.setStyle(style.get());
    style_ = std::move(style);  // the old one only once no widget uses it
    slider.setFixedSize(200, 24);
    slider.setValues(40, 60);
  }

  // Where the style draws a handle at that position: a plain slider of the
  // same geometry shows it.
  QPoint handleCentre(int position) {
    // Copied afresh on each call, because tests change the orientation, size and range of the
    // slider between calls.
    probe_.setOrientation(slider.orientation());
    probe_.setFixedSize(slider.size());
    // The range has to be set before the value, since setValue() clamps to the range in force and
    // would otherwise move the handle to an old limit.
    probe_.setRange(slider.minimum(), slider.maximum());
    probe_.setValue(position);
    QStyleOptionSlider option;
    probe_.options(&option);
    return style_->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, &probe_).center();
  }
  // How far the pointer travels to move a handle that many steps.
  QPoint offset(int from, int steps) { return handleCentre(from + steps) - handleCentre(from); }

  // Returns whether the slider took the press. Events start out accepted, so false means that it
  // was ignored. The buttons held include the one being pressed, which lets a test add a second
  // one.
  bool press(QPoint at, Qt::MouseButtons held = Qt::LeftButton) {
    QMouseEvent event(QEvent::MouseButtonPress, at, slider.mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
    QCoreApplication::sendEvent(&slider, &event);
    return event.isAccepted();
  }
  void moveTo(QPoint at) {
    // A move is caused by no button, so the button argument is NoButton; that the left one is
    // still down is told by the set of held buttons.
    QMouseEvent event(QEvent::MouseMove, at, slider.mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&slider, &event);
  }
  void release(QPoint at) { QTest::mouseRelease(&slider, Qt::LeftButton, Qt::NoModifier, at); }

  // QSlider::initStyleOption() is protected; this subclass makes it callable so the style can be
  // asked where it puts the handle.
  struct Probe : QSlider {
    Probe() : QSlider(Qt::Horizontal) {}
    void options(QStyleOptionSlider* option) const { initStyleOption(option); }
  };

  // Declared before the widgets so that it is destroyed after them, since they hold a plain
  // pointer to it.
  std::unique_ptr<QStyle> style_;
  ctkRangeSlider slider{Qt::Horizontal, nullptr, 100};
  Probe probe_;
};

TEST_F(ctkRangeSliderDrag, SymmetricMovesMirrorTheOtherHandle) {
  slider.setSymmetricMoves(true);
  const QPoint minimumHandle = handleCentre(40);
  ASSERT_TRUE(press(minimumHandle));
  EXPECT_TRUE(slider.isSliderDown());
  EXPECT_TRUE(slider.isMinimumHandleDown());
  EXPECT_FALSE(slider.isMaximumHandleDown());
  moveTo(minimumHandle + offset(40, 5));
  // The minimum went up by 5 and the maximum down by 5: (40, 60) becomes (45, 55), with the centre
  // still at 50.
  EXPECT_EQ(values(slider), std::make_pair(45, 55));
  // Dragged on past the other handle, it stops there.
  moveTo(QPoint(slider.width() - 2, minimumHandle.y()));
  // The handles do not swap roles, and the pair does not close up at 50.
  EXPECT_EQ(values(slider), std::make_pair(45, 55));
  release(QPoint(slider.width() - 2, minimumHandle.y()));
  EXPECT_FALSE(slider.isSliderDown());
  EXPECT_FALSE(slider.isMinimumHandleDown());

  // The maximum handle has moved from 60 to 55 in the first drag, so it has to be looked up again
  // before it is grabbed.
  const QPoint maximumHandle = handleCentre(55);
  ASSERT_TRUE(press(maximumHandle));
  EXPECT_TRUE(slider.isMaximumHandleDown());
  moveTo(maximumHandle + offset(55, 3));
  // Mirroring works from this side too: 55 + 3 = 58 and 45 - 3 = 42.
  EXPECT_EQ(values(slider), std::make_pair(42, 58));
}

TEST_F(ctkRangeSliderDrag, MinimumHandleStopsAtTheMaximum) {
  const QPoint minimumHandle = handleCentre(40);
  ASSERT_TRUE(press(minimumHandle));
  Recorder recorder(slider);
  moveTo(handleCentre(80));
  // The pointer aims at 80, but a dragged minimum stops at 60 and does not push the maximum,
  // unlike setMinimumValue(80) would.
  EXPECT_EQ(values(slider), std::make_pair(60, 60));
  EXPECT_EQ(recorder.take(), QStringList({"minimumPositionChanged(60)", "positionsChanged(60,60)",
                                          "doubleValuesChanged(600,600)", "valuesChanged(60,60)",
                                          "minimumDoubleValueChanged(600)", "minimumValueChanged(60)"}));
}

// The bar is moved by its centre and a half width in whole steps. From (40, 60) the half is 10 and
// the centre 50; seven steps on, 57 - 10 and 57 + 10 give (47, 67). From (40, 61) half of 21 is
// again 10, so the result is the same and the odd step is lost.
TEST_F(ctkRangeSliderDrag, BarCarriesBothHandlesAnEvenNumberOfStepsApart) {
  for (int maximum : {60, 61}) {
    SCOPED_TRACE(maximum);
    slider.setValues(40, maximum);
    // Between the handles, on the groove.
    const QPoint bar((handleCentre(40).x() + handleCentre(maximum).x()) / 2, slider.height() / 2);
    ASSERT_TRUE(press(bar));
    EXPECT_TRUE(slider.isMinimumHandleDown());
    EXPECT_TRUE(slider.isMaximumHandleDown());
    moveTo(bar + offset(50, 7));
    EXPECT_EQ(values(slider), std::make_pair(47, 67));
    release(bar);
    EXPECT_FALSE(slider.isMinimumHandleDown());
    EXPECT_FALSE(slider.isMaximumHandleDown());
  }
}

TEST_F(ctkRangeSliderDrag, HandleSnapsBackBeyondTheStylesDragDistance) {
  struct Case {
    int dragDistance;
    int afterFarAway;
  };
  // With no limit the far pointer drags the minimum up to the maximum, 60. With a limit of 60
  // pixels the handle returns to 40, where it was pressed, and not to the 45 it reached on the
  // way.
  for (const Case& c : {Case{-1, 60}, Case{60, 40}}) {
    SCOPED_TRACE(c.dragDistance);
    useStyle(c.dragDistance);
    const QPoint minimumHandle = handleCentre(40);
    ASSERT_TRUE(press(minimumHandle));
    moveTo(minimumHandle + offset(40, 5));
    EXPECT_EQ(slider.minimumValue(), 45);
    // The height is kept, so the pointer leaves along the slider's own direction.
    moveTo(QPoint(slider.width() + 200, minimumHandle.y()));
    EXPECT_EQ(slider.minimumValue(), c.afterFarAway);
    release(minimumHandle);
  }
}

TEST_F(ctkRangeSliderDrag, WithoutTrackingTheValuesFollowAtTheRelease) {
  slider.setTracking(false);
  const QPoint minimumHandle = handleCentre(40);
  ASSERT_TRUE(press(minimumHandle));
  const QPoint dropped = minimumHandle + offset(40, 5);
  moveTo(dropped);
  EXPECT_EQ(positions(slider), std::make_pair(45, 60));
  EXPECT_EQ(values(slider), std::make_pair(40, 60));
  // Created after the move, whose position signals are therefore not in the list. The release
  // sends value signals alone, as the positions had already reached (45, 60).
  Recorder recorder(slider);
  release(dropped);
  EXPECT_EQ(values(slider), std::make_pair(45, 60));
  EXPECT_EQ(recorder.take(), QStringList({"doubleValuesChanged(450,600)", "valuesChanged(45,60)",
                                          "minimumDoubleValueChanged(450)", "minimumValueChanged(45)"}));
}

TEST_F(ctkRangeSliderDrag, OverlappingHandlesGoToTheNearerOuterEdge) {
  slider.setValues(50, 50);
  const QPoint both = handleCentre(50);
  struct Case {
    int offset;
    bool minimum;
  };
  // On a 15-pixel handle the centre is as far from either edge: the maximum wins.
  for (const Case& c : {Case{-3, true}, Case{0, false}, Case{3, false}}) {
    SCOPED_TRACE(c.offset);
    ASSERT_TRUE(press(both + QPoint(c.offset, 0)));
    EXPECT_EQ(slider.isMinimumHandleDown(), c.minimum);
    EXPECT_EQ(slider.isMaximumHandleDown(), !c.minimum);
    release(both);
  }
}

TEST_F(ctkRangeSliderDrag, VerticalSliderDragsAlongYWithTheMinimumAtTheBottom) {
  slider.setOrientation(Qt::Vertical);
  // Width and height are swapped, so the handles travel the same length as in the horizontal
  // tests.
  slider.setFixedSize(24, 200);
  const QPoint minimumHandle = handleCentre(40);
  // Widget y grows downwards, so the lower value has the larger y.
  EXPECT_GT(minimumHandle.y(), handleCentre(60).y());
  ASSERT_TRUE(press(minimumHandle));
  EXPECT_TRUE(slider.isMinimumHandleDown());
  moveTo(minimumHandle + offset(40, 5));
  EXPECT_EQ(values(slider), std::make_pair(45, 60));
  release(minimumHandle + offset(40, 5));

  // Overlapping handles: below the centre is nearer the minimum's outer edge.
  slider.setValues(50, 50);
  const QPoint both = handleCentre(50);
  // Three pixels down is nearer the bottom edge, which is the minimum's outer edge here; in the
  // horizontal slider that is the left one.
  ASSERT_TRUE(press(both + QPoint(0, 3)));
  EXPECT_TRUE(slider.isMinimumHandleDown());
  release(both);
  ASSERT_TRUE(press(both - QPoint(0, 3)));
  EXPECT_TRUE(slider.isMaximumHandleDown());
  release(both);
}

TEST_F(ctkRangeSliderDrag, PressesThatStartNoDragAreIgnored) {
  struct Case {
    const char* what;
    std::function<void(ctkRangeSlider&)> prepare;
    int position;  // pressed there, on the groove's centre line
    Qt::MouseButtons held;
  };
  // The second case presses right on the minimum handle, so the extra button alone is the reason
  // for ignoring it. In the first, setRange(5, 5) clamps both values to 5 and leaves nowhere to
  // drag to.
  const std::vector<Case> cases = {
      {"minimum equals maximum", [](ctkRangeSlider& s) { s.setRange(5, 5); }, 5, Qt::LeftButton},
      {"second button held", [](ctkRangeSlider&) {}, 40, Qt::LeftButton | Qt::RightButton},
      {"groove outside the bar", [](ctkRangeSlider&) {}, 90, Qt::LeftButton},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The range has to be restored before the values: after the 5..5 case, setValues(40, 60) would
    // be clamped to (5, 5).
    slider.setRange(0, 99);
    slider.setValues(40, 60);
    c.prepare(slider);
    const auto before = values(slider);
    // Looked up after prepare(), because the handle's place depends on the range that the case has
    // set.
    const QPoint at(handleCentre(c.position).x(), slider.height() / 2);
    EXPECT_FALSE(press(at, c.held));
    EXPECT_FALSE(slider.isSliderDown());
    EXPECT_FALSE(slider.isMinimumHandleDown() || slider.isMaximumHandleDown());
    // A move with the left button held must not act as a drag when the press before it was
    // ignored.
    moveTo(at + QPoint(20, 0));
    EXPECT_EQ(values(slider), before);
  }
}

TEST_F(ctkRangeSliderDrag, HandleTooltipShowsThatHandlesValue) {
  slider.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&slider));
  const auto tooltipEvent = [this](QPoint at) {
    QHelpEvent event(QEvent::ToolTip, at, slider.mapToGlobal(at));
    // Events start out accepted, so the flag is cleared first; otherwise an event that nobody
    // handled would look handled.
    event.ignore();
    const bool handled = QCoreApplication::sendEvent(&slider, &event) && event.isAccepted();
    // QToolTip::text() is shared by the whole application, so it is read just when this event was
    // handled; otherwise it could be the text of an earlier tooltip.
    return handled ? QToolTip::text() : QString();
  };
  EXPECT_EQ(tooltipEvent(handleCentre(60)), "");  // no text set
  slider.setHandleToolTip("Energy %1");
  EXPECT_EQ(tooltipEvent(handleCentre(40)), "Energy 40");
  EXPECT_EQ(tooltipEvent(handleCentre(60)), "Energy 60");
  // Takes the tooltip down so that its text does not carry over into another test in the same
  // process.
  QToolTip::hideText();
}

}  // namespace
