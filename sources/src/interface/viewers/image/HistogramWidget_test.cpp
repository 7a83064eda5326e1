// The contrast histogram widget: its form, arriving histograms with and
// without locks, the Min/Max fields, dragging, the bin tooltip and the
// context menu.

#include <QEvent>
#include <QGraphicsLineItem>
#include <QGraphicsPolygonItem>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>

#include "common/core/Log.h"
#include "interface/testing/QtPrinters.h"
#include "interface/viewers/image/HistogramTestSupport_test.h"
#include "interface/viewers/image/HistogramWidget.h"
#include "interface/widgets/SpinBox.h"

namespace {

using histogramtest::fixRange;
using histogramtest::move;
using histogramtest::openMenu;
using histogramtest::pixelOf;
using histogramtest::press;
using histogramtest::release;

// Edges 0, 0.1 .. 1 in single precision; the first bin holds 1234567 values,
// bin i > 0 holds i + 1.
Histogram tenBins() {
  Histogram h;
  // The division is done in single precision, so the edge before the last is 0.9f and not the
  // double 0.9. Expectations below therefore write 0.9f and 0.1f.
  for (int i = 0; i <= 10; ++i) h.first.push_back(static_cast<float>(i) / 10.f);
  h.second.push_back(1234567);
  // These nine counts, 2 to 10, add up to 54, which the tests add to 1234567 to get the total
  // population.
  for (int i = 1; i < 10; ++i) h.second.push_back(i + 1);
  return h;
}

// Two equal bins with counts 3 and 1: edgesFrom(0, 10) has the edges 0, 5 and 10, a population of
// 4 and the cumulated counts 3 and 4.
Histogram edgesFrom(float first, float last) {
  return {{first, (first + last) / 2, last}, {3, 1}};
}

// Shown and exposed so that the view inside has its real size, which mapping scene points to
// pixels for a drag depends on. Tests that look only at the form or the lock buttons build a bare
// widget instead.
struct ShownWidget {
  ShownWidget() {
    widget.resize(465, 151);
    widget.show();
    (void)QTest::qWaitForWindowExposed(&widget);
  }
  HistogramWidget widget;
};

// Compares what the icons draw, as QIcon has no equality operator. A null icon is refused first,
// because two null images would compare equal if the resource drew nothing either.
bool showsIcon(const QIcon& icon, const QString& resource) {
  return !icon.isNull() && icon.pixmap(24).toImage() == QIcon(resource).pixmap(24).toImage();
}

QString binToolTip(double count, double cumulated, double low, double high, double total, double rangeLow,
                   double rangeHigh) {
  // Formats with QString's default for doubles, six significant digits, so 1234567 reads
  // 1.23457e+06 and 0.9f reads 0.9. The tooltip must give its numbers in the same form for the
  // texts to match.
  return QString("<u><b>Current bin: </b></u>Population: </i> %1<br><i>Cumulative population: </i> %2<br>"
                 "<i>Edges: </i> [%3, %4[<br><br><u><b>Global histogram: </b></u><br>Population: %5<br>"
                 "Edges: [%6, %7[")
      .arg(count)
      .arg(cumulated)
      .arg(low)
      .arg(high)
      .arg(total)
      .arg(rangeLow)
      .arg(rangeHigh);
}

// Types a value in a field and presses Enter, as the user does.
void type(SpinBox* field, const QString& text) {
  // Selecting everything first makes the typed text replace the old value instead of being
  // inserted into it.
  field->selectAll();
  QTest::keyClicks(field, text);
  // The value counts as entered here. Callers expect one onContrastChanged for the whole entry, so
  // the single key clicks must not report values of their own.
  QTest::keyClick(field, Qt::Key_Return);
}

// Fixes what a new widget looks like before any histogram arrives. The object names and texts come
// from the form; the icons are compared with the resource the buttons must show while unchecked.
TEST(HistogramWidget, BuildsItsFormDisabledWithFieldsAndLocks) {
  HistogramWidget widget;
  EXPECT_FALSE(widget.isEnabled());
  EXPECT_EQ(widget.windowTitle(), "Form");
  EXPECT_EQ(widget.contextMenuPolicy(), Qt::CustomContextMenu);
  EXPECT_EQ(widget.findChild<QLabel*>("label")->text(), "Min:");
  EXPECT_EQ(widget.findChild<QLabel*>("label_2")->text(), "Max:");
  EXPECT_EQ(widget.view()->objectName(), "histogramGraphicsView");
  EXPECT_EQ(widget.view()->minimumHeight(), 120);

  struct Field {
    SpinBox* field;
    const char* name;
    const char* styleSheet;
  };
  for (const Field& f : {Field{widget.lowValueSpinBox(), "contrastLowValueSpinBox", "QWidget{ color:green; }"},
                         Field{widget.highValueSpinBox(), "contrastHighValueSpinBox", "QWidget{ color:red; }"}}) {
    EXPECT_EQ(f.field->objectName(), f.name);
    EXPECT_EQ(f.field->styleSheet(), f.styleSheet);
    EXPECT_EQ(f.field->displayMode(), 2);
    EXPECT_EQ(f.field->digitBudget(), 5);  // precision 2
    EXPECT_EQ(f.field->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
  }

  struct Lock {
    QPushButton* button;
    const char* name;
    const char* toolTip;
  };
  for (const Lock& l : {Lock{widget.lockMinButton, "lockMinButton", "Keep fixed min contrast adjustment value."},
                        Lock{widget.lockMaxButton, "lockMaxButton", "Keep fixed max contrast adjustment value."}}) {
    EXPECT_EQ(l.button->objectName(), l.name);
    EXPECT_TRUE(l.button->isCheckable());
    EXPECT_FALSE(l.button->isChecked());
    EXPECT_TRUE(l.button->text().isEmpty());
    EXPECT_EQ(l.button->toolTip(), l.toolTip);
    EXPECT_TRUE(showsIcon(l.button->icon(), ":/commonDark/unlock.svg"));
  }
  EXPECT_FALSE(widget.lockMin);
  EXPECT_FALSE(widget.lockMax);

  // Signals, then the slot, in the order the info panels connect them by name.
  QStringList methods;
  // Starting at methodOffset leaves out what QWidget declares. The private handlers are ordinary
  // member functions connected by pointer, so they do not appear; a new signal, slot or invokable
  // method in the class would, and changes this list.
  for (int i = widget.metaObject()->methodOffset(); i < widget.metaObject()->methodCount(); ++i)
    methods << widget.metaObject()->method(i).methodSignature();
  EXPECT_EQ(methods, QStringList({"onHistogramEdgesChanged(double,double)", "onContrastChanged(double,double)",
                                  "generateHistogram(int,double,double)", "ShowContextMenu(QPoint)"}));
}

// Runs the four combinations of the two locks, each on a fresh widget, because locks and lines
// would otherwise carry over from one case to the next.
TEST(HistogramWidget, AnArrivingHistogramMovesTheLinesThatAreNotLocked) {
  struct Case {
    bool lockMin;
    bool lockMax;
    float low;
    float high;
  };
  // The lines stood at -5 and 50 before the histogram of edges 0 .. 10 came.
  const Case cases[] = {{false, false, 0, 10}, {true, false, -5, 10}, {false, true, 0, 50}, {true, true, -5, 50}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "lock min " << c.lockMin << ", lock max " << c.lockMax);
    ShownWidget shown;
    HistogramWidget& widget = shown.widget;
    // Works before any histogram has arrived: the lines take the values, while the fields wait.
    // The locks set next hold the lines at these values.
    widget.setContrastLines(-5, 50);
    widget.lockMinButton->setChecked(c.lockMin);
    widget.lockMaxButton->setChecked(c.lockMax);
    // The spies start after the set-up, so they count only what the arriving histogram causes.
    QSignalSpy contrast(&widget, &HistogramWidget::onContrastChanged);
    QSignalSpy lowField(widget.lowValueSpinBox(), QOverload<double>::of(&QDoubleSpinBox::valueChanged));

    widget.setHistogram(edgesFrom(0, 10));

    EXPECT_TRUE(widget.isEnabled());
    ASSERT_EQ(contrast.size(), 1);
    EXPECT_EQ(contrast[0].at(0).toDouble(), c.low);
    EXPECT_EQ(contrast[0].at(1).toDouble(), c.high);
    // The field has a new value but must not have signalled it, or the widget would handle it as
    // typed and report the contrast a second time.
    EXPECT_TRUE(lowField.isEmpty());
    EXPECT_EQ(widget.lowValueSpinBox()->value(), c.low);
    EXPECT_EQ(widget.highValueSpinBox()->value(), c.high);
    // One hundredth of the distance between the lines, not of the histogram's range: lines at -5
    // and 50 give 0.55 although the edges span 10. It is computed in single precision, hence the
    // float comparison.
    EXPECT_FLOAT_EQ(widget.lowValueSpinBox()->singleStep(), (c.high - c.low) / 100);
    EXPECT_FLOAT_EQ(widget.highValueSpinBox()->singleStep(), (c.high - c.low) / 100);
    EXPECT_EQ(widget.view()->lowLineValue(), c.low);
    EXPECT_EQ(widget.view()->highLineValue(), c.high);
    // A locked line outside the edges widens the drawing to it.
    EXPECT_EQ(widget.view()->lowEdge(), std::min(0.0f, c.low));
    // The range follows the edges in all four cases; the locks hold lines, not the range.
    EXPECT_EQ(widget.histogramRange(), std::make_pair(0.0, 10.0));
    EXPECT_EQ(widget.totalPopulation(), 4.0);
    EXPECT_EQ(widget.cumulatedHistogram().second, (std::vector<long long>{3, 4}));
    EXPECT_EQ(widget.view()->histogram(), edgesFrom(0, 10));
  }
}

TEST(HistogramWidget, AnEmptyHistogramDisablesTheWidgetAndKeepsTheFields) {
  ShownWidget shown;
  HistogramWidget& widget = shown.widget;
  widget.setHistogram(edgesFrom(0, 10));
  // Values away from the edges 0 and 10, so that a line or field put back on an edge would be
  // noticed.
  widget.setContrastLines(2, 8);
  QSignalSpy contrast(&widget, &HistogramWidget::onContrastChanged);

  widget.setHistogram({});
  // Unlike clear(), an empty histogram also leaves free lines and the range as they were, which
  // the checks below confirm.
  EXPECT_FALSE(widget.isEnabled());
  EXPECT_EQ(widget.view()->outline(), nullptr);
  EXPECT_FALSE(widget.view()->lowLine()->isVisible());
  EXPECT_EQ(widget.lowValueSpinBox()->value(), 2.0);
  EXPECT_EQ(widget.highValueSpinBox()->value(), 8.0);
  EXPECT_EQ(widget.lowLine(), 2.0);
  EXPECT_EQ(widget.histogramRange(), std::make_pair(0.0, 10.0));
  EXPECT_TRUE(contrast.isEmpty());

  // Lines moved while empty reach the view, not the fields.
  widget.setContrastLines(3, 7);
  EXPECT_EQ(widget.lowValueSpinBox()->value(), 2.0);
  EXPECT_EQ(widget.view()->lowLineValue(), 3.0);

  widget.setHistogram(edgesFrom(0, 4));
  EXPECT_TRUE(widget.isEnabled());
  EXPECT_NE(widget.view()->outline(), nullptr);
  // The fields catch up as soon as a histogram is there again: the free low line goes from 3 to
  // the first edge, 0.
  EXPECT_EQ(widget.lowValueSpinBox()->value(), 0.0);

  // Edges without counts: lines and fields follow, nothing is drawn and the
  // tooltip names no bin.
  widget.view()->setToolTip(QString());
  // Only the list of edges decides whether a histogram counts as empty, so this one enables the
  // widget and moves the lines. The tooltip was cleared just before, so text from an earlier hover
  // cannot hide a wrong update.
  widget.setHistogram({{1.f, 3.f}, {}});
  EXPECT_TRUE(widget.isEnabled());
  EXPECT_EQ(widget.lowLine(), 1.0);
  EXPECT_EQ(widget.view()->outline(), nullptr);
  emit widget.view()->onMouseOver(2.0);
  EXPECT_TRUE(widget.view()->toolTip().isEmpty());
}

TEST(HistogramWidget, ContrastLinesFromTheOwnerMoveLinesAndFieldsSilently) {
  ShownWidget shown;
  HistogramWidget& widget = shown.widget;
  widget.setHistogram(edgesFrom(0, 10));
  QSignalSpy contrast(&widget, &HistogramWidget::onContrastChanged);
  QSignalSpy highField(widget.highValueSpinBox(), QOverload<double>::of(&QDoubleSpinBox::valueChanged));

  // Both values are exact in single precision, so they come back unchanged from the float members
  // and can be compared with EXPECT_EQ.
  widget.setContrastLines(1.5, 7.25);
  EXPECT_TRUE(contrast.isEmpty());
  EXPECT_TRUE(highField.isEmpty());
  EXPECT_EQ(widget.lowLine(), 1.5);
  EXPECT_EQ(widget.highValueSpinBox()->value(), 7.25);
  EXPECT_EQ(widget.view()->highLineValue(), 7.25);
  // Checks the line item as drawn, not only the number the view has stored.
  EXPECT_EQ(widget.view()->highLine()->line().x1(), 7.25);
}

TEST(HistogramWidget, NewEdgesAskForA256BinHistogramAndMoveTheUnlockedLines) {
  ShownWidget shown;
  HistogramWidget& widget = shown.widget;
  widget.setHistogram(edgesFrom(0, 10));
  // Locked while the high line stands on 10, so the request for edges up to 20 may move only the
  // low line.
  widget.lockMaxButton->setChecked(true);
  QSignalSpy requests(&widget, &HistogramWidget::generateHistogram);
  QSignalSpy contrast(&widget, &HistogramWidget::onContrastChanged);

  widget.setHistogramEdges(-2, 20);
  ASSERT_EQ(requests.size(), 1);
  EXPECT_EQ(requests[0].at(0).toInt(), 256);
  EXPECT_EQ(requests[0].at(1).toDouble(), -2.0);
  EXPECT_EQ(requests[0].at(2).toDouble(), 20.0);
  EXPECT_EQ(widget.histogramRange(), std::make_pair(-2.0, 20.0));
  EXPECT_EQ(widget.lowLine(), -2.0);
  EXPECT_EQ(widget.highLine(), 10.0);
  // (10 - (-2)) / 100, taken from the lines after the move. The step changes at once, ahead of the
  // field values.
  EXPECT_FLOAT_EQ(widget.lowValueSpinBox()->singleStep(), 0.12f);
  // The view and the fields wait for the histogram.
  EXPECT_EQ(widget.view()->lowLineValue(), 0.0);
  EXPECT_EQ(widget.lowValueSpinBox()->value(), 0.0);
  // The low line is already -2 inside the widget, but listeners hear of it only when the histogram
  // arrives and setHistogram emits.
  EXPECT_TRUE(contrast.isEmpty());
}

// Each field is tried with a value past the other line and with one exactly on it. The second is
// not beyond, so it is taken as typed; both ways must end with equal lines.
TEST(HistogramWidget, ATypedValueBeyondTheOtherLineGoesBackOntoIt) {
  struct Case {
    bool lowField;
    QString typed;
    double coinciding;
  };
  // Lines at 1.5 and 7.25.
  const Case cases[] = {{true, "20", 7.25}, {true, "7.25", 7.25}, {false, "-3", 1.5}, {false, "1.5", 1.5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed.toStdString());
    ShownWidget shown;
    HistogramWidget& widget = shown.widget;
    widget.setHistogram(edgesFrom(0, 10));
    widget.setContrastLines(1.5, 7.25);
    QSignalSpy contrast(&widget, &HistogramWidget::onContrastChanged);
    // Set up before the typing, so that the message the view logs for coinciding lines is caught.
    kvr::log::CaptureSink log;

    SpinBox* field = c.lowField ? widget.lowValueSpinBox() : widget.highValueSpinBox();
    type(field, c.typed);

    EXPECT_EQ(field->value(), c.coinciding);
    EXPECT_EQ(widget.lowLine(), c.lowField ? c.coinciding : 1.5);
    EXPECT_EQ(widget.highLine(), c.lowField ? 7.25 : c.coinciding);
    // One report per entry: writing the field back is silent and must not start a second round.
    ASSERT_EQ(contrast.size(), 1);
    EXPECT_EQ(contrast[0].at(0).toDouble(), widget.lowLine());
    EXPECT_EQ(contrast[0].at(1).toDouble(), widget.highLine());
    // The view keeps its lines one step apart, and says so.
    EXPECT_TRUE(log.contains("The low edge of the contrast range, " + QString::number(c.coinciding).toStdString() +
                             ", is not below its high edge"));
    // Only the view separates the lines, raising its high line to the next double above. The
    // widget's own two lines stay equal, as checked above.
    EXPECT_EQ(widget.view()->highLineValue(), std::nextafter(c.coinciding, 100.0));
  }

  // A value inside the window moves its line.
  ShownWidget shown;
  // Puts the lines on 0 and 10, so 2.5 lies between them and is applied unchanged.
  shown.widget.setHistogram(edgesFrom(0, 10));
  QSignalSpy contrast(&shown.widget, &HistogramWidget::onContrastChanged);
  type(shown.widget.lowValueSpinBox(), "2.5");
  EXPECT_EQ(shown.widget.lowLine(), 2.5);
  EXPECT_EQ(shown.widget.view()->lowLineValue(), 2.5);
  ASSERT_EQ(contrast.size(), 1);
  EXPECT_EQ(contrast[0].at(0).toDouble(), 2.5);
}

TEST(HistogramWidget, AFieldAlwaysShowsTheLineApplied) {
  // The other line sits where the field's five digits round it past itself:
  // 1.23456 shows "1.2346" (above it), 1.23454 shows "1.2345" (below it).
  struct Case {
    bool lowField;
    double low, high;
    QString typed;
  };
  // Typing 5 sends the low line onto 1.23456, and typing -3 sends the high line onto 1.23454. In
  // both cases the field's rounded text lies on the far side of the other line.
  const Case cases[] = {{true, 0.5, 1.23456, "5"}, {false, 1.23454, 7, "-3"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lowField ? "Min" : "Max");
    ShownWidget shown;
    HistogramWidget& widget = shown.widget;
    widget.setHistogram(edgesFrom(0, 10));
    widget.setContrastLines(c.low, c.high);
    QSignalSpy contrast(&widget, &HistogramWidget::onContrastChanged);

    SpinBox* field = c.lowField ? widget.lowValueSpinBox() : widget.highValueSpinBox();
    type(field, c.typed);

    // The widget keeps its lines in single precision, so the expected value takes the same
    // rounding; the plain double 1.23456 would not compare equal.
    const double other = static_cast<float>(c.lowField ? c.high : c.low);
    const double applied = c.lowField ? widget.lowLine() : widget.highLine();
    EXPECT_EQ(applied, other) << "the line goes onto the other one";
    // Compares texts, since the field can show only the rounded form of the line.
    EXPECT_EQ(field->text(), field->textFromValue(applied));
    // If the text 1.2346 came back as a new value, it would again lie beyond 1.23456 and be
    // reported once more.
    ASSERT_EQ(contrast.size(), 1);
    EXPECT_EQ(contrast[0].at(0).toDouble(), widget.lowLine());
    EXPECT_EQ(contrast[0].at(1).toDouble(), widget.highLine());
  }
}

TEST(HistogramWidget, DraggingALineFillsTheFieldsSilentlyAndReportsEveryMove) {
  ShownWidget shown;
  HistogramWidget& widget = shown.widget;
  widget.setHistogram(edgesFrom(0, 10));
  HistogramGraphicsView& view = *widget.view();
  QSignalSpy contrast(&widget, &HistogramWidget::onContrastChanged);
  QSignalSpy lowField(widget.lowValueSpinBox(), QOverload<double>::of(&QDoubleSpinBox::valueChanged));
  QSignalSpy highField(widget.highValueSpinBox(), QOverload<double>::of(&QDoubleSpinBox::valueChanged));

  // Half the highest count is a height inside the drawing, where the line can be grabbed.
  const double middle = view.maximumCount() / 2;
  // The arriving histogram has put the high line on its last edge, 10, so the press lands on that
  // line.
  press(view, pixelOf(view, 10, middle));
  // The left button has to be passed with each move, as the events are sent one by one and no real
  // button is held down.
  for (double x : {9.0, 8.0, 6.5}) move(view, pixelOf(view, x, middle), Qt::LeftButton);
  release(view, pixelOf(view, 6.5, middle));

  // One report for each of the three moves; neither the press nor the release adds one.
  ASSERT_EQ(contrast.size(), 3);
  // pixelOf gives whole pixels, so the line ends close to 6.5 and not exactly on it.
  EXPECT_NEAR(contrast.last().at(1).toDouble(), 6.5, 0.05);
  EXPECT_EQ(contrast.last().at(1).toDouble(), widget.highLine());
  EXPECT_EQ(widget.lowLine(), 0.0);
  // The field rounds to its display digits while the line keeps its float, hence the small
  // tolerance.
  EXPECT_NEAR(widget.highValueSpinBox()->value(), widget.highLine(), 1e-3);
  EXPECT_TRUE(lowField.isEmpty());
  EXPECT_TRUE(highField.isEmpty());
  // The view's stored lines wait for the owner.
  EXPECT_EQ(view.highLineValue(), 10.0);
}

TEST(HistogramWidget, TheToolTipDescribesTheBinUnderTheMouse) {
  ShownWidget shown;
  HistogramWidget& widget = shown.widget;
  widget.setHistogram(tenBins());
  const double total = 1234567 + 54;

  // Emitting the view's signal stands in for the mouse and gives the exact scene position. With
  // bins 0.1 wide, 0.95 falls in bin 9, which holds 10 values; as it is the last bin, its
  // cumulated count is the total.
  emit widget.view()->onMouseOver(0.95);
  EXPECT_EQ(widget.view()->toolTip(), binToolTip(10, total, 0.9f, 1.0, total, 0.0, 1.0));
  // The text belongs to the view, so the fields and buttons around it do not show it.
  EXPECT_TRUE(widget.toolTip().isEmpty());
  // The text as the user reads it: six significant digits.
  EXPECT_TRUE(widget.view()->toolTip().contains("Population: 1.23462e+06<br>Edges: [0, 1["));

  // Left of the range (the low line lies left of the first edge): bin 0.
  widget.setContrastLines(-0.4, 1.0);
  // (-0.3 - 0) / 0.1 is about -3, which is raised to bin 0. Moving the low line to -0.4 did not
  // change the range the bins are counted from.
  emit widget.view()->onMouseOver(-0.3);
  EXPECT_EQ(widget.view()->toolTip(), binToolTip(1234567, 1234567, 0.0, 0.1f, total, 0.0, 1.0));
  // Right of it, the last bin.
  emit widget.view()->onMouseOver(3.0);
  // 3.0 / 0.1 is about 30, brought down to the last bin, 9.
  EXPECT_TRUE(widget.view()->toolTip().contains("[0.9, 1["));
}

TEST(HistogramWidget, AZeroWidthRangeStillNamesABin) {
  ShownWidget shown;
  HistogramWidget& widget = shown.widget;
  widget.setHistogram(tenBins());
  // Sets both ends of the range to 0.5 and with them a bin width of zero. The range has to be
  // fixed before the next histogram arrives, or that one would set it back to 0 to 1.
  widget.setHistogramEdges(0.5, 0.5);
  ASSERT_TRUE(fixRange(widget));
  widget.setHistogram(tenBins());
  ASSERT_EQ(widget.histogramRange(), std::make_pair(0.5, 0.5));

  emit widget.view()->onMouseOver(0.5);  // 0 / 0
  // 0 / 0 is NaN, which must end in the first bin.
  EXPECT_TRUE(widget.view()->toolTip().contains("[0, 0.1["));
  emit widget.view()->onMouseOver(0.7);  // 0.2 / 0
  // A positive number over zero is plus infinity, which is brought down to the last bin.
  EXPECT_TRUE(widget.view()->toolTip().contains("[0.9, 1["));
  emit widget.view()->onMouseOver(0.2);  // -0.3 / 0
  // Minus infinity is raised to the first bin.
  EXPECT_TRUE(widget.view()->toolTip().contains("[0, 0.1["));
}

// One widget goes through the whole sequence, so the later steps build on the state the earlier
// ones leave.
TEST(HistogramWidget, TheMenuFixesTheRangeAndSwitchesToTheCumulatedHistogram) {
  ShownWidget shown;
  HistogramWidget& widget = shown.widget;
  widget.setHistogram(tenBins());

  QMenu* menu = openMenu(widget);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->title(), "Histogram settings");
  // The tests and fixRange pick the entries by position: 0 fixes the range, 1 switches the
  // cumulation.
  ASSERT_EQ(menu->actions().size(), 2);
  QAction* fix = menu->actions()[0];
  QAction* cumulation = menu->actions()[1];
  EXPECT_EQ(fix->text(), "Fix histogram range");
  EXPECT_TRUE(fix->isCheckable());
  EXPECT_FALSE(fix->isChecked());
  EXPECT_TRUE(fix->icon().isNull());
  EXPECT_EQ(cumulation->text(), "Show cumulated histogram");
  EXPECT_TRUE(cumulation->isCheckable());
  EXPECT_FALSE(cumulation->isChecked());
  EXPECT_TRUE(showsIcon(cumulation->icon(), ":/commonDark/histogram.svg"));

  cumulation->trigger();
  // The menu deletes itself after closing, so its actions must not be used from here on; each
  // later step opens a new one.
  menu->close();
  EXPECT_TRUE(widget.showsCumulated());
  EXPECT_EQ(widget.view()->histogram(), widget.cumulatedHistogram());
  // The last cumulated count is the whole population, so the drawing's maximum rises to the total.
  EXPECT_EQ(widget.view()->maximumCount(), 1234567 + 54);
  // Population stays the plain count.
  emit widget.view()->onMouseOver(0.15);
  // 0.15 lies in bin 1, which holds 2 values. Its cumulated count is 1234569, shown with six
  // digits as 1.23457e+06.
  EXPECT_TRUE(widget.view()->toolTip().startsWith("<u><b>Current bin: </b></u>Population: </i> 2<br><i>Cumulative "
                                                  "population: </i> 1.23457e+06<br>"));

  // An arriving histogram is shown cumulated too.
  widget.setHistogram(edgesFrom(0, 10));
  EXPECT_EQ(widget.view()->histogram().second, (std::vector<long long>{3, 4}));

  menu = openMenu(widget);
  ASSERT_NE(menu, nullptr);
  // The text names what a click will do, while the icon shows the current state, so both differ
  // from the first opening.
  EXPECT_EQ(menu->actions()[1]->text(), "Show uncumulated histogram");
  EXPECT_TRUE(menu->actions()[1]->isChecked());
  EXPECT_TRUE(showsIcon(menu->actions()[1]->icon(), ":/commonDark/cumulativeHistogram.svg"));
  menu->actions()[1]->trigger();
  menu->close();
  EXPECT_FALSE(widget.showsCumulated());
  // Back to the plain counts of the histogram that arrived last, not of the one shown when the
  // cumulation was switched on.
  EXPECT_EQ(widget.view()->histogram(), edgesFrom(0, 10));

  // A fixed range survives arriving histograms; requested edges still set it.
  menu = openMenu(widget);
  ASSERT_NE(menu, nullptr);
  menu->actions()[0]->trigger();
  menu->close();
  EXPECT_TRUE(widget.isRangeFixed());
  widget.setHistogram(edgesFrom(2, 12));
  EXPECT_EQ(widget.histogramRange(), std::make_pair(0.0, 10.0));
  // Fixing the range does not hold the lines: the free low line still goes to the new first edge,
  // 2.
  EXPECT_EQ(widget.lowLine(), 2.0);
  widget.setHistogramEdges(1, 5);
  EXPECT_EQ(widget.histogramRange(), std::make_pair(1.0, 5.0));
  menu = openMenu(widget);
  ASSERT_NE(menu, nullptr);
  // This is a new menu, so the tick can only come from the flag kept in the widget.
  EXPECT_TRUE(menu->actions()[0]->isChecked());
  menu->close();
}

// A set-up invalid for a moment, or a deleted image, clears the widget; the
// next image is shown with the user's locks and fixed range as they were.
TEST(HistogramWidget, LocksAndTheFixedRangeOutlastAClear) {
  struct Case {
    bool lockMin, lockMax, fixRange;
  };
  // All three held, each lock on its own with and without a fixed range, and nothing held as the
  // counter-case.
  const Case cases[] = {{true, true, true}, {true, false, false}, {false, true, true}, {false, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "lock min " << c.lockMin << ", lock max " << c.lockMax << ", fixed "
                                    << c.fixRange);
    ShownWidget shown;
    HistogramWidget& widget = shown.widget;
    widget.setHistogram(edgesFrom(0, 10));
    // Set before the locks and the clear, so that a held line is known by 2 or 8 and a released
    // one by 0.
    widget.setContrastLines(2, 8);
    widget.lockMinButton->setChecked(c.lockMin);
    widget.lockMaxButton->setChecked(c.lockMax);
    if (c.fixRange) ASSERT_TRUE(fixRange(widget));

    widget.clear();
    EXPECT_FALSE(widget.isEnabled());
    EXPECT_EQ(widget.view()->outline(), nullptr);
    EXPECT_EQ(widget.lockMinButton->isChecked(), c.lockMin);
    EXPECT_EQ(widget.lockMaxButton->isChecked(), c.lockMax);
    // The icon changes only when a button is toggled, so it shows that clear() did not uncheck and
    // check the button wrongly.
    EXPECT_TRUE(showsIcon(widget.lockMinButton->icon(), c.lockMin ? ":/commonDark/lock.svg" : ":/commonDark/unlock.svg"));
    EXPECT_EQ(widget.isRangeFixed(), c.fixRange);
    EXPECT_EQ(widget.lowValueSpinBox()->value(), c.lockMin ? 2.0 : 0.0);
    EXPECT_EQ(widget.highValueSpinBox()->value(), c.lockMax ? 8.0 : 0.0);

    QSignalSpy contrast(&widget, &HistogramWidget::onContrastChanged);
    // Edges 1 and 20 differ from the old ones, from the locked values and from zero, so each
    // result below shows where it came from.
    widget.setHistogram(edgesFrom(1, 20));
    ASSERT_EQ(contrast.size(), 1);
    EXPECT_EQ(contrast[0].at(0).toDouble(), c.lockMin ? 2.0 : 1.0);
    EXPECT_EQ(contrast[0].at(1).toDouble(), c.lockMax ? 8.0 : 20.0);
    EXPECT_EQ(widget.histogramRange(), c.fixRange ? std::make_pair(0.0, 10.0) : std::make_pair(1.0, 20.0));
    EXPECT_EQ(widget.lowValueSpinBox()->value(), c.lockMin ? 2.0 : 1.0);
  }
}

// Released with the project (or for images of another quantity), the locks
// take the fixed range along: the next histogram sets the range again, and
// the tooltip finds the bin under the mouse within it.
TEST(HistogramWidget, ReleasingTheLocksUnfixesTheRange) {
  ShownWidget shown;
  HistogramWidget& widget = shown.widget;
  // Gives the range 0 to 10, which is then fixed; the ten bins arriving later span only 0 to 1.
  widget.setHistogram(edgesFrom(0, 10));
  widget.lockMinButton->setChecked(true);
  widget.lockMaxButton->setChecked(true);
  ASSERT_TRUE(fixRange(widget));

  widget.releaseLocks();
  EXPECT_FALSE(widget.isRangeFixed());
  // Reads the flags themselves, as setHistogram goes by them and not by the buttons.
  EXPECT_FALSE(widget.lockMin || widget.lockMax);
  QMenu* menu = openMenu(widget);
  ASSERT_NE(menu, nullptr);
  EXPECT_FALSE(menu->actions()[0]->isChecked());
  menu->close();

  widget.setHistogram(tenBins());
  EXPECT_EQ(widget.histogramRange(), std::make_pair(0.0, 1.0));
  // Had the range stayed at 0 to 10, each bin would count as 1 wide and 0.95 would be looked up in
  // bin 0 instead of bin 9.
  emit widget.view()->onMouseOver(0.95);
  EXPECT_EQ(widget.view()->toolTip(), binToolTip(10, 1234567 + 54, 0.9f, 1.0, 1234567 + 54, 0.0, 1.0));
}

TEST(HistogramWidget, LockButtonsSetTheFlagsAndTheirIcons) {
  HistogramWidget widget;
  struct Lock {
    QPushButton* button;
    // A reference, so the checks read the widget's flag as it is after each toggle; a copy would
    // keep the value from the start.
    const bool& flag;
  };
  for (const Lock& l : {Lock{widget.lockMinButton, widget.lockMin}, Lock{widget.lockMaxButton, widget.lockMax}}) {
    l.button->setChecked(true);
    EXPECT_TRUE(l.flag);
    EXPECT_TRUE(showsIcon(l.button->icon(), ":/commonDark/lock.svg"));
    // Unchecking must undo both effects, as releaseLocks relies on it to bring back the open lock
    // icon.
    l.button->setChecked(false);
    EXPECT_FALSE(l.flag);
    EXPECT_TRUE(showsIcon(l.button->icon(), ":/commonDark/unlock.svg"));
  }
}

TEST(HistogramWidget, ALanguageChangeRetranslatesTheForm) {
  HistogramWidget widget;
  // Overwrites the texts first, since they would otherwise be right already and the test would
  // pass without a retranslation.
  widget.findChild<QLabel*>("label")->setText("?");
  widget.lockMaxButton->setToolTip("?");
  QEvent change(QEvent::LanguageChange);
  // sendEvent delivers at once, so the texts can be checked on the next line without running an
  // event loop.
  QCoreApplication::sendEvent(&widget, &change);
  EXPECT_EQ(widget.findChild<QLabel*>("label")->text(), "Min:");
  EXPECT_EQ(widget.lockMaxButton->toolTip(), "Keep fixed max contrast adjustment value.");
}

}  // namespace
