// The spectrum tab: the curves of a computed tube spectrum and their check
// boxes, the view kept inside the data, the status figures, the save menu and
// the language change.

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTranslator>

#include <qcustomplot.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/core/Log.h"
#include "interface/bus/WorldAccessor.h"
#include "interface/resources/ColourContrast.h"
#include "interface/tabs/spectrum/SpectrumStatusBarWidget.h"
#include "interface/tabs/spectrum/SpectrumTabTestSupport_test.h"
#include "interface/tabs/spectrum/SpectrumWidget.h"
#include "interface/testing/EventWait.h"
#include "interface/testing/FakeDialogs.h"
#include "interface/testing/QtPrinters.h"
#include "interface/testing/Screenshot.h"

namespace {

using spectrumtab::test::tubeSpectrum;

// The index of a row in kCurves is also the index of its graph in the plot, so the tests reach a
// curve's graph as graph(i). `key` finds the curve in Spectrum::curves, `name` is the untranslated
// text on its check box, and `row` and `column` give the box's cell in the grid.
struct CurveRow {
  const char* key;
  const char* name;
  QColor color;
  int row, column;
};

// In the order the graphs are drawn.
const std::vector<CurveRow> kCurves = {
    {"Discretized total", "Sampled spectrum", QColor(245, 183, 0), 0, 0},
    {"Filter", "Filter transmission", QColor(25, 123, 189), 0, 1},
    {"Scintillator\nsensitivity", "Scintillator efficiency", QColor(251, 97, 7), 0, 2},
    {"Source\nspectrum", "Source spectrum", QColor(123, 197, 24), 1, 0},
    {"Total", "Detected spectrum", QColor(200, 170, 255), 1, 1},
};

// Looks through every curve, since whichever reaches furthest sets the right end of the reset
// view. The energies widen to double without loss, so the result can be compared exactly. A
// spectrum without points gives 0.
double largestEnergy(const Spectrum& spectrum) {
  double largest = 0.0;
  for (const auto& curve : spectrum.curves) {
    for (const CurvePoint& p : curve.second) largest = std::max(largest, double(p.x));
  }
  return largest;
}

// The graph's points against the curve's, in energy order.
::testing::AssertionResult holds(QCPGraph* graph, const std::vector<CurvePoint>& curve) {
  std::vector<std::pair<double, double>> expected;
  for (const CurvePoint& p : curve) expected.emplace_back(p.x, p.y);
  // QCustomPlot keeps a graph's points sorted by key, so the expected points are sorted too. The
  // sort is stable because points of one energy must keep their order in the curve: a spike's 0,
  // flux, 0 stays in that order.
  std::stable_sort(expected.begin(), expected.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::pair<double, double>> shown;
  for (auto it = graph->data()->constBegin(); it != graph->data()->constEnd(); ++it) {
    shown.emplace_back(it->key, it->value);
  }
  // Comparing the sizes first keeps expected[i] in range below.
  if (shown.size() != expected.size()) {
    return ::testing::AssertionFailure() << shown.size() << " points shown, " << expected.size() << " in the curve";
  }
  for (std::size_t i = 0; i < shown.size(); ++i) {
    // There is no tolerance: both sides are the same curve values widened to double, so any
    // arithmetic on the way into the graph shows up.
    if (!(shown[i] == expected[i])) {
      return ::testing::AssertionFailure() << "point " << i << ": (" << shown[i].first << ", " << shown[i].second
                                           << ") shown, (" << expected[i].first << ", " << expected[i].second
                                           << ") in the curve";
    }
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult rangeIs(const QCPRange& range, double lower, double upper) {
  if (range.lower == lower && range.upper == upper) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "[" << range.lower << ", " << range.upper << "] instead of [" << lower
                                       << ", " << upper << "]";
}

// gtest builds a new fixture for each test, so a test starts with a fresh tab that is not shown
// and holds no spectrum. A test that needs the window on screen shows the tab itself.
class SpectrumTab : public ::testing::Test {
protected:
  // Runs once before the suite's tests. The tests walk kCurves rather than the spectrum, so a
  // curve added to the spectrum but not to the table would otherwise go unnoticed.
  static void SetUpTestSuite() { ASSERT_EQ(tubeSpectrum().curves.size(), kCurves.size()); }

  QCustomPlot* plot() const { return tab.findChild<QCustomPlot*>("plotWidget"); }
  // Matches the text the box shows now, so after a language change the translated text must be
  // passed. On no match it records a failure and returns null, and the caller decides whether the
  // test can go on.
  QCheckBox* box(const QString& text) const {
    for (QCheckBox* b : tab.findChildren<QCheckBox*>()) {
      if (b->text() == text) return b;
    }
    ADD_FAILURE() << "no check box " << text.toStdString();
    return nullptr;
  }
  QLineEdit* field(const char* name) const { return tab.findChild<QLineEdit*>(name); }

  SpectrumWidget tab;
};

TEST_F(SpectrumTab, CurvesBoxesAndPlotFollowTheTable) {
  // Stops the test on a wrong count, since the loop below dereferences graph(i) for each row of
  // the table.
  ASSERT_EQ(plot()->graphCount(), int(kCurves.size()));
  auto* grid = tab.findChild<QGridLayout*>("checkBoxesLayout");
  ASSERT_NE(grid, nullptr);
  for (int i = 0; i < int(kCurves.size()); ++i) {
    const CurveRow& c = kCurves[i];
    SCOPED_TRACE(c.name);
    EXPECT_EQ(plot()->graph(i)->pen().color(), c.color);
    EXPECT_EQ(plot()->graph(i)->pen().width(), 2);
    QCheckBox* b = box(c.name);
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->isChecked());
    EXPECT_EQ(b->styleSheet(), QString("QCheckBox { font-size: 10pt; color: rgb(%1, %2, %3); }")
                                   .arg(c.color.red())
                                   .arg(c.color.green())
                                   .arg(c.color.blue()));
    EXPECT_EQ(grid->itemAtPosition(c.row, c.column)->widget(), b);
  }
  EXPECT_EQ(plot()->xAxis->label(), "Energy (keV)");
  EXPECT_EQ(plot()->xAxis->labelColor(), QColor(Qt::white));
  EXPECT_TRUE(plot()->xAxis->labelFont().bold());
  EXPECT_EQ(plot()->xAxis->labelFont().pointSize(), 14);
  EXPECT_EQ(plot()->xAxis->tickLabelFont().pointSize(), 10);
  // Alpha 0 keeps the y axis's numbers and base line from being seen while the axis itself still
  // carries the range.
  EXPECT_EQ(plot()->yAxis->tickLabelColor().alpha(), 0);
  EXPECT_EQ(plot()->yAxis->basePen().color().alpha(), 0);
  EXPECT_TRUE(plot()->interactions().testFlag(QCP::iRangeDrag));
  EXPECT_TRUE(plot()->interactions().testFlag(QCP::iRangeZoom));
  // The y view is already the full [0, 1] before any spectrum has been set.
  EXPECT_TRUE(rangeIs(plot()->yAxis->range(), 0.0, 1.0));
}

TEST_F(SpectrumTab, EveryGraphHoldsItsCurve) {
  tab.setSpectrum(tubeSpectrum(), true);
  for (int i = 0; i < int(kCurves.size()); ++i) {
    SCOPED_TRACE(kCurves[i].name);
    EXPECT_TRUE(holds(plot()->graph(i), tubeSpectrum().curves.at(kCurves[i].key)));
    EXPECT_TRUE(plot()->graph(i)->visible());
  }
}

// The sampled spectrum: one spike per band, three points of one energy (0,
// the band's flux, 0). Drawn in energy order, each spike stays a spike: no
// line runs from the top of one spike to the foot of another.
struct SpikeCase {
  const char* name;
  int bands;
  bool descending;  // the bands as the set-up lists them
};

void PrintTo(const SpikeCase& c, std::ostream* os) { *os << c.name; }

class SampledSpikes : public ::testing::TestWithParam<SpikeCase> {};

TEST_P(SampledSpikes, EachSpikeIsDrawnAsASpike) {
  const SpikeCase& c = GetParam();
  Spectrum spectrum;
  std::vector<CurvePoint>& spikes = spectrum.curves["Discretized total"];
  for (int band = 0; band < c.bands; ++band) {
    // The energy index of the band at this place in the list. With six descending bands k runs 5,
    // 4, ... 0, so the energies come in as 47.5 keV down to 10 keV and the graph has to put them
    // in order.
    const int k = c.descending ? c.bands - 1 - band : band;
    // Steps of 7.5 from 10 are exact in float, so the energies can be compared with 10.0 + 7.5 *
    // band in double below.
    const float keV = 10.f + 7.5f * float(k);
    // The remainder plus 1 lies in 1..bands, so the flux is above 0.2 and at most 1, and a top
    // can't be mistaken for a foot. With six bands, k = 0 gives 0.2 + 0.8 * 1/6, about 0.33, and k
    // = 1 gives 0.2 + 0.8 * 6/6 = 1.
    const float flux = 0.2f + 0.8f * float((k * 5) % c.bands + 1) / float(c.bands);
    spikes.insert(spikes.end(), {{keV, 0.f}, {keV, flux}, {keV, 0.f}});
  }
  SpectrumWidget tab;
  tab.setSpectrum(spectrum, true);

  // The sampled spectrum is the first row of kCurves and so graph 0. It is the one curve in this
  // spectrum; the tab must accept that the other four are absent.
  QCPGraph* graph = tab.findChild<QCustomPlot*>("plotWidget")->graph(0);
  // Three points per band must have arrived, or the indexing by 3 * band below would run past the
  // end.
  ASSERT_EQ(graph->data()->size(), 3 * c.bands);
  std::vector<std::pair<double, double>> shown;
  for (auto it = graph->data()->constBegin(); it != graph->data()->constEnd(); ++it)
    shown.emplace_back(it->key, it->value);
  for (int band = 0; band < c.bands; ++band) {
    SCOPED_TRACE("band " + std::to_string(band));
    // Points 3 * band to 3 * band + 2 belong to one spike once the graph is in energy order,
    // whatever order the bands were given in.
    const auto* spike = &shown[std::size_t(3 * band)];
    EXPECT_DOUBLE_EQ(spike[0].first, 10.0 + 7.5 * band) << "in energy order";
    EXPECT_TRUE(spike[1].first == spike[0].first && spike[2].first == spike[0].first) << "one energy";
    EXPECT_EQ(spike[0].second, 0.0);
    // This is what an unstable sort by energy would break: the three points have equal keys, so
    // the top could land first or last and the line would slope to the next spike.
    EXPECT_GT(spike[1].second, 0.0) << "the top in the middle";
    EXPECT_EQ(spike[2].second, 0.0);
  }
}

// An unstable sort can leave a short list in order by chance, so the cases go from 3 points to
// 120, and the descending ones force real reordering. The names become part of the test names,
// which is why they hold letters only.
INSTANTIATE_TEST_SUITE_P(Bands, SampledSpikes,
                         ::testing::Values(SpikeCase{"One", 1, false}, SpikeCase{"Five", 5, false},
                                           SpikeCase{"Six", 6, false}, SpikeCase{"SixDescending", 6, true},
                                           SpikeCase{"Forty", 40, false}, SpikeCase{"FortyDescending", 40, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A drag of the voltage slider brings a spectrum per step: a tab that does
// not show takes each one's curves and draws none of them until it shows,
// then the newest; a shown tab draws each at once.
TEST_F(SpectrumTab, AHiddenTabDrawsTheNewestSpectrumOnceItShows) {
  // The spy must exist before the first spectrum, or a draw by the hidden tab would go uncounted.
  QSignalSpy replots(plot(), &QCustomPlot::afterReplot);
  for (int step = 0; step < 5; ++step) tab.setSpectrum(tubeSpectrum(), true);
  EXPECT_EQ(replots.count(), 0) << "a hidden tab drew";
  EXPECT_TRUE(tab.replotPending());
  // The points are in the graph although nothing has been drawn: only the drawing waits, not the
  // data.
  EXPECT_TRUE(holds(plot()->graph(0), tubeSpectrum().curves.at(kCurves[0].key)));

  tab.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&tab));
  // The draw may come through the event loop after the window is exposed, so the test waits for it
  // instead of reading the count at once.
  EXPECT_TRUE(QTest::qWaitFor([&] { return replots.count() > 0; })) << "the shown tab never drew";
  EXPECT_FALSE(tab.replotPending());
  // The rescale asked for while the tab was hidden is in force once it shows.
  EXPECT_TRUE(rangeIs(plot()->xAxis->range(), 0.0, largestEnergy(tubeSpectrum())));

  // Delivers what showing the tab has left in the event queue before the count is cleared, so that
  // the count of 1 below belongs to the next setSpectrum alone.
  kvr::test::deliverPostedEvents();
  replots.clear();
  tab.setSpectrum(tubeSpectrum(), false);
  EXPECT_EQ(replots.count(), 1) << "a shown tab draws a new spectrum at once";
  EXPECT_FALSE(tab.replotPending());
}

TEST_F(SpectrumTab, HiddenCurveStaysHiddenAcrossSpectra) {
  tab.setSpectrum(tubeSpectrum(), true);
  QCheckBox* filter = box("Filter transmission");
  ASSERT_NE(filter, nullptr);
  QCPGraph* graph = plot()->graph(1);
  // A click goes through the box's own signal, as the user's does, so it tests the connection to
  // the graph as well as the state.
  filter->click();
  EXPECT_FALSE(graph->visible());

  // The set-up changes: half the filter transmission.
  Spectrum changed = tubeSpectrum();
  // `changed` is a copy, so the spectrum that the other tests compare with keeps its values.
  for (CurvePoint& p : changed.curves.at("Filter")) p.y *= 0.5f;
  tab.setSpectrum(changed, false);
  EXPECT_FALSE(filter->isChecked());
  EXPECT_FALSE(graph->visible());

  filter->click();
  EXPECT_TRUE(graph->visible());
  // The graph took the halved points while it was hidden; showing it again must not bring back the
  // old ones.
  EXPECT_TRUE(holds(graph, changed.curves.at("Filter")));
  // One connection per box however many spectra came: a second click hides it again.
  filter->click();
  EXPECT_FALSE(graph->visible());
}

TEST_F(SpectrumTab, UnknownCurveIsLoggedAndTheOthersShown) {
  Spectrum extra = tubeSpectrum();
  extra.curves["Compton"] = {{10.f, 0.5f}, {20.f, 1.f}};
  // The sink has to be in place before setSpectrum, which writes the message while it runs.
  kvr::log::CaptureSink log;
  tab.setSpectrum(extra, true);
  bool logged = false;
  for (const auto& record : log.records()) {
    // Severity and full text must match in the same record; records about other matters are passed
    // over.
    logged = logged || (record.severity == boost::log::trivial::error &&
                        record.message == "Can't find curve information for curve Compton");
  }
  EXPECT_TRUE(logged);
  // The unknown name must not end the loading early: the five known curves still reach their
  // graphs.
  for (int i = 0; i < int(kCurves.size()); ++i) {
    EXPECT_TRUE(holds(plot()->graph(i), tubeSpectrum().curves.at(kCurves[i].key))) << kCurves[i].name;
  }
}

TEST_F(SpectrumTab, RescaleChoosesBetweenTheUsersViewAndTheWholeData) {
  const double largest = largestEnergy(tubeSpectrum());
  // The views used below have to lie inside the data. If the spectrum ended below 20 keV, the
  // range handler would move the view [5, 20] and the test would fail for the wrong reason.
  ASSERT_TRUE(largest > 50.0 && largest <= 60.5) << largest;
  tab.setSpectrum(tubeSpectrum(), true);
  plot()->xAxis->setRange(5.0, 20.0);
  plot()->yAxis->setRange(0.25, 0.75);

  tab.setSpectrum(tubeSpectrum(), false);
  EXPECT_TRUE(rangeIs(plot()->xAxis->range(), 5.0, 20.0));
  EXPECT_TRUE(rangeIs(plot()->yAxis->range(), 0.25, 0.75));

  tab.setSpectrum(tubeSpectrum(), true);
  EXPECT_TRUE(rangeIs(plot()->xAxis->range(), 0.0, largest));
  EXPECT_TRUE(rangeIs(plot()->yAxis->range(), 0.0, 1.0));
}

TEST_F(SpectrumTab, ViewStaysInsideTheData) {
  const double largest = largestEnergy(tubeSpectrum());
  tab.setSpectrum(tubeSpectrum(), true);
  // `asked` is the range set on the axis and `expected` the one it must have afterwards. A view
  // that fits is shifted and keeps its width: x [-3, 7] becomes [0, 10] and y [0.75, 1.25] becomes
  // [0.5, 1]. A view wider than the data becomes the whole data.
  struct Case {
    const char* what;
    QCPAxis* axis;
    QCPRange asked;
    QCPRange expected;
  };
  const std::vector<Case> cases = {
      {"x dragged left of 0", plot()->xAxis, {-3.0, 7.0}, {0.0, 10.0}},
      {"x dragged past the largest energy", plot()->xAxis, {largest - 5.0, largest + 5.0}, {largest - 10.0, largest}},
      {"x zoomed out beyond both ends", plot()->xAxis, {-50.0, largest + 50.0}, {0.0, largest}},
      {"x inside", plot()->xAxis, {10.0, 30.0}, {10.0, 30.0}},
      {"y dragged below 0", plot()->yAxis, {-0.5, 0.5}, {0.0, 1.0}},
      {"y dragged above 1", plot()->yAxis, {0.75, 1.25}, {0.5, 1.0}},
      {"y zoomed out", plot()->yAxis, {-1.0, 2.0}, {0.0, 1.0}},
  };
  for (const Case& c : cases) {
    // setRange emits the axis's range change, and the tab's handler corrects the range within that
    // call, so the next line already reads the corrected view. Each case replaces the whole range
    // and does not depend on the one before.
    c.axis->setRange(c.asked);
    EXPECT_TRUE(rangeIs(c.axis->range(), c.expected.lower, c.expected.upper)) << c.what;
  }
}

TEST_F(SpectrumTab, RealDragStopsAtZeroWithTheSameWidth) {
  tab.resize(600, 400);
  // The user drags a plot on show, laid out by its drawing.
  tab.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&tab));
  tab.setSpectrum(tubeSpectrum(), true);
  plot()->xAxis->setRange(10.0, 30.0);
  // Read after the tab is shown, because the rect's place and width come from the layout, and the
  // drag distance is measured in that width.
  const QRect area = plot()->axisRect()->rect();
  const QPoint from = area.center();
  // The view's width is the axis rect's: three widths to the right would move
  // it 40 keV below 0.
  const QPoint to = from + QPoint(3 * area.width(), 0);
  // The events are sent straight to the plot, so the drag may end far outside it. In a move event
  // no button changes, hence NoButton, while the second argument says that the left one is still
  // held.
  QMouseEvent press(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(plot(), &press);
  QMouseEvent move(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(plot(), &move);
  QMouseEvent release(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(plot(), &release);
  // The view is 20 keV wide, so three widths to the right ask for [10 - 60, 30 - 60] = [-50, -30],
  // wholly outside the data. Shifted back with its width kept, it is [0, 20].
  EXPECT_TRUE(rangeIs(plot()->xAxis->range(), 0.0, 20.0));
}

TEST_F(SpectrumTab, DragBeforeAnySpectrumEnds) {
  // No data: the bound is 0 keV and no view of positive width fits; the
  // handler must give up rather than loop.
  plot()->xAxis->setRange(-3.0, 7.0);
  // No particular view is required without data, just one that can still be drawn: finite ends and
  // a positive width.
  const QCPRange range = plot()->xAxis->range();
  EXPECT_TRUE(std::isfinite(range.lower) && std::isfinite(range.upper));
  EXPECT_TRUE(range.upper > range.lower);
}

TEST_F(SpectrumTab, DoubleClickShowsTheWholeData) {
  tab.resize(600, 400);
  tab.setSpectrum(tubeSpectrum(), true);
  plot()->xAxis->setRange(10.0, 30.0);
  plot()->yAxis->setRange(0.2, 0.4);
  // The click lands in the middle of the axis rect, within the area where the curves are drawn.
  // Both axes were narrowed before, so both have to be reset.
  QTest::mouseDClick(plot(), Qt::LeftButton, Qt::NoModifier, plot()->axisRect()->rect().center());
  EXPECT_TRUE(rangeIs(plot()->xAxis->range(), 0.0, largestEnergy(tubeSpectrum())));
  EXPECT_TRUE(rangeIs(plot()->yAxis->range(), 0.0, 1.0));
}

TEST_F(SpectrumTab, StatusFiguresInTheirFormats) {
  tab.setMeanADU(12345.678, QColor(10, 200, 30), 1.23456, QColor(250, 20, 40));
  // The mean is rounded to whole counts and the noise to two decimals. The energy goes in as eV
  // and is shown in keV: 45678 / 1000 = 45.68. The fluxes keep four significant digits, so 1234567
  // turns to the exponent form 1.235e+06 while 0.000123456 is still written out as 0.0001235.
  tab.setMeanEnergy(45678.0);
  tab.setFlux(1234567.0);
  tab.setFilteredFlux(0.000123456);
  const std::vector<std::pair<const char*, QString>> shown = {
      {"radioMeanLineEdit", "12346 counts"},
      {"radioNoiseLineEdit", "1.23 %"},
      {"meanEnergyLineEdit", "45.68 keV"},
      {"fluxLineEdit", "1.235e+06 photons/pixel/image"},
      {"filteredFluxLineEdit", "0.0001235 photons/pixel/image"},
  };
  for (const auto& [name, text] : shown) {
    QLineEdit* f = field(name);
    ASSERT_NE(f, nullptr) << name;
    EXPECT_EQ(f->text(), text) << name;
    // With the cursor at 0 a field too narrow for its text shows the beginning, the figure, and
    // cuts off the unit.
    EXPECT_EQ(f->cursorPosition(), 0) << name;
    EXPECT_FALSE(f->isEnabled()) << name;
  }
  EXPECT_EQ(field("radioMeanLineEdit")->styleSheet(), "QLineEdit:read-only {background: rgb(10, 200, 30);}");
  EXPECT_EQ(field("radioNoiseLineEdit")->styleSheet(), "QLineEdit:read-only {background: rgb(250, 20, 40);}");
  EXPECT_TRUE(field("radioMeanLineEdit")->isReadOnly());
  EXPECT_TRUE(field("radioNoiseLineEdit")->isReadOnly());
}

// In the program's style the disabled fields' text is grey: the colour-coded
// figures take a text colour that reads on their backgrounds (4.5 : 1).
TEST_F(SpectrumTab, StatusFiguresReadOnTheirColours) {
  ASSERT_TRUE(kvr::test::useProgramStyleSheet());
  const std::pair<const char*, QColor> coded[] = {{"radioMeanLineEdit", QColor(255, 235, 153)},
                                                  {"radioNoiseLineEdit", QColor(250, 20, 40)}};
  tab.resize(900, 500);
  tab.show();
  tab.setMeanADU(12345.678, coded[0].second, 1.23456, coded[1].second);
  for (const auto& [name, background] : coded) {
    QLineEdit* f = field(name);
    // Inside the frame, whose dark border would stand out by itself.
    EXPECT_GE(kvr::test::strongestContrast(f->grab(f->rect().adjusted(3, 3, -3, -3)).toImage(), background), 4.5)
        << name;
  }
  // The style sheet belongs to the application, not to the tab, so it would stay on for the tests
  // that follow.
  qApp->setStyleSheet(QString());
}

// Opens the spectrum menu by `open`, then `act`s on it while it is shown.
void onMenu(const std::function<void()>& open, const std::function<void(QMenu&)>& act) {
  bool seen = false;
  // The timer is armed before open(), since a menu run modally returns only after it has closed.
  // The callback then fires in the menu's own event loop, while `seen` and `act` are still alive.
  QTimer::singleShot(0, [&] {
    // Null when no popup is open or the popup is no menu; `seen` then stays false and the check at
    // the end reports it.
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return;
    seen = true;
    act(*menu);
    // Closing the menu ends its event loop and lets open() return; a menu left open would hang the
    // test.
    menu->close();
  });
  open();
  EXPECT_TRUE(seen) << "no menu was shown";
}

TEST_F(SpectrumTab, MenuOpensWhereTheUserClicked) {
  tab.resize(600, 400);
  // Moves the tab away from the screen's corner, so that a position passed on without mapping to
  // global coordinates differs from the expected one.
  tab.move(20, 20);
  tab.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&tab));
  const QPoint pos(30, 40);
  struct Place {
    const char* from;
    std::function<void()> open;
    QPoint expected;
  };
  // The same point is asked for twice. From the plot it is in the plot's coordinates, so the
  // plot's place in the tab is added before mapping to the screen.
  const std::vector<Place> places = {
      {"widget", [&] { emit tab.customContextMenuRequested(pos); }, tab.mapToGlobal(pos)},
      {"plot", [&] { emit plot()->customContextMenuRequested(pos); }, tab.mapToGlobal(plot()->pos() + pos)},
  };
  for (const Place& place : places) {
    onMenu(place.open, [&](QMenu& menu) {
      EXPECT_EQ(menu.title(), "Spectrum Menu") << place.from;
      // A failed ASSERT leaves only this lambda; onMenu goes on and closes the menu.
      ASSERT_EQ(menu.actions().size(), 1) << place.from;
      EXPECT_EQ(menu.actions()[0]->text(), "Save spectrums");
      EXPECT_FALSE(menu.actions()[0]->icon().isNull());
      EXPECT_EQ(menu.pos(), place.expected) << place.from;
    });
  }
}

TEST_F(SpectrumTab, SavePrefixKeepsTheFolderWhole) {
  // For "run1.spec.dat" only ".dat" goes and "run1.spec" stays. For "/data/v1.2/spec" the last dot
  // is in the folder, so nothing may be cut.
  struct Case {
    QString chosen;
    QString prefix;  // empty: nothing is sent
  };
  const std::vector<Case> cases = {
      {"/data/runs/run1.spec.dat", "/data/runs/run1.spec"},
      {"spec", "spec"},
      {"/data/v1.2/spec", "/data/v1.2/spec"},
      {"/data/v1.2/spec.dat", "/data/v1.2/spec"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen.toStdString());
    // The fake dialogs and the spy are new for each case, so their counts start at 0. The answer
    // must be set before the menu entry is triggered, because that opens the dialog.
    kvr::test::FakeDialogs fake;
    fake.answerSaveFile(c.chosen, "Save prefix");
    QSignalSpy sent(WorldAccessor::instance(), &WorldAccessor::onSaveSpectrum);
    onMenu([&] { tab.showContextMenu(QPoint(5, 5)); }, [](QMenu& menu) { menu.actions()[0]->trigger(); });
    ASSERT_EQ(fake.asked().size(), 1u);
    const dialogs::FileRequest& request = fake.asked()[0].file;
    EXPECT_EQ(request.parent, &tab);
    EXPECT_TRUE(request.directory.isEmpty());
    EXPECT_TRUE(request.filter.isEmpty());
    // An empty name is what a cancelled file dialog gives: the dialog was asked, but no save
    // request may go out.
    if (c.prefix.isEmpty()) {
      EXPECT_EQ(sent.count(), 0);
    } else {
      ASSERT_EQ(sent.count(), 1);
      EXPECT_EQ(sent[0][0].toString(), c.prefix);
    }
  }
}

// Marks every text of the tab's contexts, so a text left untranslated shows.
class MarkingTranslator : public QTranslator {
public:
  // A QTranslator without a loaded file counts as empty, and Qt announces no language change for
  // an empty one. Without this override the tab would never be told to retranslate.
  bool isEmpty() const override { return false; }
  QString translate(const char* context, const char* source, const char*, int) const override {
    static const std::set<QByteArray> contexts = {"SpectrumWidget", "SpectrumForm", "SpectrumStatusBarForm",
                                                  "SpectrumStatusBarWidget"};
    // A null string means that this translator has no translation, so texts of other contexts stay
    // as they are.
    return contexts.count(context) ? QString("<%1>").arg(source) : QString();
  }
};

TEST_F(SpectrumTab, LanguageChangeRetranslatesNamesAndForms) {
  tab.setSpectrum(tubeSpectrum(), true);
  tab.setMeanADU(100.0, Qt::green, 2.0, Qt::green);
  tab.setFlux(1000.0);
  MarkingTranslator translator;
  QCoreApplication::installTranslator(&translator);
  // Qt posts the language change to the top-level widgets, so the tab gets it only when events are
  // processed.
  QCoreApplication::processEvents();
  // Removing the translator posts another language change, which waits in the queue. The marked
  // texts stay as long as nothing below processes events.
  QCoreApplication::removeTranslator(&translator);

  EXPECT_EQ(tab.windowTitle(), "<Form>");
  for (const CurveRow& c : kCurves) EXPECT_NE(box(QString("<%1>").arg(c.name)), nullptr);
  EXPECT_EQ(tab.findChild<QLabel*>("radioMeanLabel")->text(), "<Mean:>");
  // The figures stay, their units in the new language.
  EXPECT_EQ(field("radioMeanLineEdit")->text(), "100< counts>");
  EXPECT_EQ(field("fluxLineEdit")->text(), "1000< photons/pixel/image>");
  EXPECT_EQ(plot()->xAxis->label(), "<Energy (keV)>");
  // The boxes still drive their graphs.
  box("<Detected spectrum>")->click();
  // Graph 4 is the detected spectrum, the last row of kCurves.
  EXPECT_FALSE(plot()->graph(4)->visible());
}

}  // namespace
