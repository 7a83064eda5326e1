// The curve plot: scale set by the curves, the outlines, the axis with its
// grid, errors that leave the plot as it was, and zoom and pan.

#include <QGraphicsLineItem>
#include <QGraphicsPolygonItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QMouseEvent>
#include <QPen>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "CurvesWidget.h"
#include "common/core/Log.h"
#include "interface/testing/QtPrinters.h"

namespace {

using Points = std::vector<std::pair<float, float>>;

// A ramp from x = 0 up to xMax.
Points rampTo(float xMax) { return {{0.f, 0.f}, {xMax / 2, 0.5f}, {xMax, 1.f}}; }

// Picks the scene's items of one concrete type, since qgraphicsitem_cast compares type() and
// yields null for the others. Ascending order lists them from the bottom of the stack upwards, so
// two calls on an unchanged plot give the same sequence, which Snapshot and the grid checks
// compare element by element.
template <class Item>
std::vector<Item*> itemsOf(const CurvesWidget& plot) {
  std::vector<Item*> found;
  for (QGraphicsItem* item : plot.scene()->items(Qt::AscendingOrder))
    if (auto* typed = qgraphicsitem_cast<Item*>(item)) found.push_back(typed);
  return found;
}

// A line counts as vertical when its dx is exactly 0, and as horizontal otherwise. Lines with
// another pen style are passed over, so the baseline does not turn up among the grid lines.
std::vector<QLineF> dashedLines(const CurvesWidget& plot, bool vertical) {
  std::vector<QLineF> lines;
  for (auto* item : itemsOf<QGraphicsLineItem>(plot)) {
    const QLineF line = item->line();
    if (item->pen().style() == Qt::DashLine && (line.dx() == 0) == vertical) lines.push_back(line);
  }
  return lines;
}

QStringList texts(const CurvesWidget& plot) {
  QStringList shown;
  for (auto* item : itemsOf<QGraphicsSimpleTextItem>(plot)) shown << item->text();
  return shown;
}

// Found by its exact text, because tick labels are simple text items too. Null when no title is
// drawn, so callers check before they dereference.
QGraphicsSimpleTextItem* title(const CurvesWidget& plot) {
  for (auto* item : itemsOf<QGraphicsSimpleTextItem>(plot))
    if (item->text() == "Energy (keV)") return item;
  return nullptr;
}

// Curves are told apart by pen colour, so each curve of a test needs its own. The pointer is good
// only until the next redraw, which rebuilds the curve items.
QGraphicsPolygonItem* outlineIn(const CurvesWidget& plot, const QColor& colour) {
  for (auto* item : itemsOf<QGraphicsPolygonItem>(plot))
    if (item->pen().color() == colour) return item;
  return nullptr;
}

// Everything a failed call must leave as it was.
struct Snapshot {
  QRectF sceneRect;
  std::vector<QPolygonF> outlines;
  std::vector<bool> shown;
  int itemCount;

  // The total item count also catches stray axis lines or labels, which the two lists of outlines
  // do not hold.
  explicit Snapshot(const CurvesWidget& plot) : sceneRect(plot.sceneRect()), itemCount(plot.scene()->items().size()) {
    for (auto* item : itemsOf<QGraphicsPolygonItem>(plot)) {
      outlines.push_back(item->polygon());
      shown.push_back(item->isVisible());
    }
  }
  bool operator==(const Snapshot& o) const {
    return sceneRect == o.sceneRect && outlines == o.outlines && shown == o.shown && itemCount == o.itemCount;
  }
};

TEST(CurvesWidget, CurvesSetTheScaleAndLaterShorterOnesLowerNothing) {
  CurvesWidget plot;
  plot.addCurve("first", rampTo(150), Qt::red, 1);
  // x maximum 150, plot height 100 (inside [75, 300]), margins 1.5 and 1.
  EXPECT_EQ(plot.sceneRect(), QRectF(-1.5, -1, 153, 120));

  // The width is 500 plus a margin of 5 on either side, 510, and the height is 1.2 times the plot
  // height of 250, 300.
  plot.addCurve("long", rampTo(500), Qt::green, 2);
  // Height raised to half of 500, margins 5 and 2.5.
  EXPECT_EQ(plot.sceneRect(), QRectF(-5, -2.5, 510, 300));

  // A curve that ends at 20 must not shrink the plot, or the one reaching 500 would run out of the
  // scene.
  plot.addCurve("short", rampTo(20), Qt::blue, 3);
  EXPECT_EQ(plot.sceneRect(), QRectF(-5, -2.5, 510, 300));

  // The baseline runs along the plot height to the x maximum.
  bool baselineFound = false;
  // The baseline is recognised by its z value of 20. Scene y grows downwards, so it lies at the
  // plot height, 250, and not at 0. The flag is needed because a loop that met no such line would
  // pass without checking anything.
  for (auto* line : itemsOf<QGraphicsLineItem>(plot))
    if (line->zValue() == 20) {
      baselineFound = true;
      EXPECT_EQ(line->line(), QLineF(0, 250, 500, 250));
    }
  EXPECT_TRUE(baselineFound);
}

TEST(CurvesWidget, HeightFollowsSmallCurvesDownToTwiceTheirExtent) {
  CurvesWidget plot;
  plot.addCurve("narrow", rampTo(30), Qt::red, 1);
  // 100 clamped into [15, 60]; margins 0.3 and 0.6 (in float).
  const QRectF rect = plot.sceneRect();
  // 0.3 and 0.6 have no exact float form, hence the tolerances on whatever includes a margin. The
  // height comes from 60, which is exact, so it is compared for equality.
  EXPECT_NEAR(rect.x(), -0.3, 1e-6);
  EXPECT_NEAR(rect.y(), -0.6, 1e-6);
  EXPECT_NEAR(rect.width(), 30.6, 1e-5);
  EXPECT_EQ(rect.height(), 1.2 * 60);
}

TEST(CurvesWidget, OutlineIsClosedAlongTheBaseline) {
  CurvesWidget plot;
  const QColor colour(10, 200, 30);
  plot.addCurve("spectrum", {{10, 0}, {20, 1}, {30, 0.5}}, colour, 7);
  // x maximum 30: plot height 60, y = 1 at the top (0), y = 0 on the baseline (60).
  QGraphicsPolygonItem* outline = outlineIn(plot, colour);
  ASSERT_NE(outline, nullptr);
  // The outline starts on the baseline below the first point, follows the curve, drops to the
  // baseline below the last point and returns to its start. The first point here has y = 0, so
  // (10, 60) appears twice in a row. The fraction 0.5 lands at 60 - 0.5 * 60 = 30.
  EXPECT_EQ(outline->polygon(),
            QPolygonF({{10, 60}, {10, 60}, {20, 0}, {30, 30}, {30, 60}, {10, 60}}));

  const QPen pen = outline->pen();
  EXPECT_EQ(pen.widthF(), 2);
  // A cosmetic pen keeps its 2 pixels under any transform; otherwise a horizontal zoom would
  // thicken the steep parts of the curve.
  EXPECT_TRUE(pen.isCosmetic());
  EXPECT_EQ(pen.style(), Qt::SolidLine);
  EXPECT_EQ(pen.capStyle(), Qt::RoundCap);
  EXPECT_EQ(outline->brush().color().alpha(), 0);
  EXPECT_EQ(outline->zValue(), 7);
  EXPECT_FALSE(outline->flags() & QGraphicsItem::ItemIsSelectable);
}

// Widths chosen so that 300 pixels span 15 keV: a tick every 10 keV.
struct GridCase {
  float xMax;
  int width;
  // One more than the number of steps, because both ends carry a tick: 0 to 120 by 10 gives 12
  // steps and 13 ticks.
  int tickCount;
  std::vector<double> gridAt;
};

TEST(CurvesWidget, VerticalGridFallsOnTheDivisorOfTheTickCountClosestToFour) {
  const std::vector<GridCase> cases = {
      {120, 2400, 13, {0, 40, 80, 120}},                   // 12 steps: every 4th tick
      {100, 2000, 11, {0, 50, 100}},                       // 10 steps (1, 2, 5): every 5th
      {70, 1400, 8, {0, 10, 20, 30, 40, 50, 60, 70}},      // 7 steps (1 only): every tick
      {150, 3000, 16, {0, 30, 60, 90, 120, 150}},          // 15 steps: 3 and 5 tie, the smaller wins
  };
  for (const GridCase& c : cases) {
    SCOPED_TRACE(c.xMax);
    CurvesWidget plot;
    // The size is set before the curve is added, because the tick step is worked out from the
    // width at the time of drawing.
    plot.resize(c.width, 400);
    plot.addCurve("c", rampTo(c.xMax), Qt::yellow, 1);

    std::vector<double> gridAt;
    for (const QLineF& line : dashedLines(plot, true)) {
      gridAt.push_back(line.x1());
      // All four x maxima keep the plot height at 100: even for 70 the allowed span is 35 to 140.
      // One pair of line ends therefore fits every case.
      EXPECT_EQ(line.y1(), 0);
      EXPECT_EQ(line.y2(), 100);
    }
    // The comparison includes the order, so the lines have to come from left to right in the
    // stacking order.
    EXPECT_EQ(gridAt, c.gridAt);

    QStringList labels = texts(plot);
    // The title is a text item as well and would be counted as a tick label.
    labels.removeAll("Energy (keV)");
    EXPECT_EQ(labels.size(), c.tickCount);
    EXPECT_TRUE(labels.contains(QString::number(int(c.xMax))));

    std::vector<double> horizontalAt;
    for (const QLineF& line : dashedLines(plot, false)) horizontalAt.push_back(line.y1());
    // The horizontal lines sit at quarters of the height of 100. The fourth quarter is the
    // baseline, which is not dashed.
    EXPECT_EQ(horizontalAt, std::vector<double>({0, 25, 50, 75}));
  }
}

TEST(CurvesWidget, TitleAndLabelsKeepTheirSizeWhateverTheZoom) {
  CurvesWidget plot;
  plot.addCurve("c", rampTo(150), Qt::red, 1);
  QGraphicsSimpleTextItem* shownTitle = title(plot);
  ASSERT_NE(shownTitle, nullptr);
  EXPECT_EQ(shownTitle->font().pointSize(), 14);
  for (auto* text : itemsOf<QGraphicsSimpleTextItem>(plot)) {
    // With this flag the text is laid out in pixels and skips the view's scale, which differs
    // between x and y and would stretch the letters.
    EXPECT_TRUE(text->flags() & QGraphicsItem::ItemIgnoresTransformations) << text->text().toStdString();
    if (text != shownTitle) {
      EXPECT_EQ(text->font().pointSize(), 9) << text->text().toStdString();
    }
  }
}

// Drawing without width or without curves measures nothing; it must return
// (the test's time-out catches a drawing that never ends).
TEST(CurvesWidget, DrawingWithoutWidthOrCurvesPutsNoTicks) {
  struct Case {
    const char* what;
    int width;
    int height;
    bool withCurve;
  };
  for (const Case& c : {Case{"no width", 0, 300, true}, Case{"collapsed", 0, 0, true},
                        Case{"no curve", 600, 300, false}}) {
    SCOPED_TRACE(c.what);
    CurvesWidget plot;
    plot.resize(c.width, c.height);
    // Makes sure that the widget really took the requested width, or the case would test an
    // ordinary plot.
    ASSERT_EQ(plot.width(), c.width);
    if (c.withCurve)
      plot.addCurve("c", rampTo(150), Qt::red, 1);
    else
      plot.drawCurves();
    // The title must be the sole text left, so one comparison covers both the title and the
    // absence of tick labels.
    EXPECT_EQ(texts(plot), QStringList({"Energy (keV)"}));
    EXPECT_TRUE(dashedLines(plot, true).empty());
    EXPECT_EQ(dashedLines(plot, false).size(), 4u);
    // A height divided by a scale of zero would give an infinite or undefined rectangle, which
    // this catches for each item.
    for (auto* item : plot.scene()->items()) EXPECT_TRUE(std::isfinite(item->sceneBoundingRect().height()));
  }
}

TEST(CurvesWidget, RefusedCallsLeaveThePlotAsItWas) {
  struct Case {
    const char* message;
    bool invalidArgument;
    std::function<void(CurvesWidget&)> call;
  };
  // The refused duplicate ends at 900 and has another colour and z, so any part of it that was
  // applied would alter the scene rectangle or the outlines.
  const std::vector<Case> cases = {
      {"Curve with name a has already been added", false,
       [](CurvesWidget& p) { p.addCurve("a", rampTo(900), Qt::blue, 5); }},
      {"Curve with name b does not exist", false, [](CurvesWidget& p) { p.setCurveVisibility("b", false); }},
      {"Curve with name b does not exist", false, [](CurvesWidget& p) { p.getCurveVisibility("b"); }},
      {"Curve with name b has no points", true, [](CurvesWidget& p) { p.addCurve("b", {}, Qt::blue, 5); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    CurvesWidget plot;
    plot.addCurve("a", rampTo(150), Qt::red, 1);
    const Snapshot before(plot);
    const kvr::log::ScopedLevel debug(kvr::log::Severity::debug);  // where the stacks go
    kvr::log::CaptureSink log;
    // std::invalid_argument derives from std::logic_error and not from std::runtime_error, so each
    // handler takes just its own kind and the flag tells which one was due.
    try {
      c.call(plot);
      ADD_FAILURE() << "no exception";
    } catch (const std::invalid_argument& e) {
      EXPECT_TRUE(c.invalidArgument);
      EXPECT_EQ(std::string(e.what()), c.message);
    } catch (const std::runtime_error& e) {
      EXPECT_FALSE(c.invalidArgument);
      EXPECT_EQ(std::string(e.what()), c.message);
    }
    EXPECT_TRUE(log.contains(c.message));
    EXPECT_TRUE(log.contains("Associated stack : "));
    EXPECT_TRUE(Snapshot(plot) == before);
    EXPECT_TRUE(plot.getCurveVisibility("a"));
  }

  // A refused empty curve leaves its name free.
  CurvesWidget plot;
  // Had the refused call stored an entry for b, the second call would throw for a duplicate name.
  EXPECT_THROW(plot.addCurve("b", {}, Qt::blue, 5), std::invalid_argument);
  EXPECT_NO_THROW(plot.addCurve("b", rampTo(10), Qt::blue, 5));
}

TEST(CurvesWidget, HiddenCurveStaysHiddenThroughRedraws) {
  CurvesWidget plot;
  plot.addCurve("a", rampTo(150), Qt::red, 1);
  plot.setCurveVisibility("a", false);
  EXPECT_FALSE(plot.getCurveVisibility("a"));
  EXPECT_FALSE(outlineIn(plot, Qt::red)->isVisible());

  plot.addCurve("b", rampTo(100), Qt::green, 1);  // redraws every curve
  // The outline is looked up again after the redraw because the old item has been replaced. The
  // assertion stops the test before a null pointer is used.
  ASSERT_NE(outlineIn(plot, Qt::red), nullptr);
  EXPECT_FALSE(outlineIn(plot, Qt::red)->isVisible());
  EXPECT_TRUE(outlineIn(plot, Qt::green)->isVisible());

  plot.setCurveVisibility("a", true);
  plot.drawCurves();
  EXPECT_TRUE(outlineIn(plot, Qt::red)->isVisible());
}

TEST(CurvesWidget, ClearForgetsCurvesAndScale) {
  CurvesWidget plot;
  plot.addCurve("a", rampTo(500), Qt::red, 1);
  plot.clear();
  EXPECT_TRUE(plot.scene()->items().isEmpty());
  EXPECT_THROW(plot.getCurveVisibility("a"), std::runtime_error);
  plot.addCurve("a", rampTo(150), Qt::red, 1);
  // A leftover maximum of 500 would give a rectangle 510 wide instead of 153.
  EXPECT_EQ(plot.sceneRect(), QRectF(-1.5, -1, 153, 120));
}

// Shown on the offscreen platform, so that the view has a laid-out viewport.
class CurvesWidgetShown : public ::testing::Test {
protected:
  // The size and the curve come before show(), so the first exposed frame already has its final
  // layout. A failed assertion in SetUp keeps the test body from running on a view that never
  // appeared.
  void SetUp() override {
    plot.resize(600, 300);
    plot.addCurve("c", rampTo(150), Qt::red, 1);
    plot.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&plot));
  }

  // The event goes to the viewport, where a graphics view receives its mouse input. angleDelta is
  // in eighths of a degree, and 120 is one notch of a common wheel.
  void wheel(QPoint angleDelta, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    const QPointF at = QRectF(plot.viewport()->rect()).center();
    QWheelEvent event(at, plot.viewport()->mapToGlobal(at.toPoint()), QPoint(), angleDelta, Qt::NoButton,
                      modifiers, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(plot.viewport(), &event);
  }

  // A move has no button that caused it, so the button is NoButton there and only the held buttons
  // tell a drag from a hover. A release passes NoButton as held, since the state is that after the
  // event.
  void mouse(QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, plot.viewport()->mapToGlobal(at), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(plot.viewport(), &event);
  }

  QPointF sceneAt(QPoint viewportPoint) const { return plot.mapToScene(viewportPoint); }

  CurvesWidget plot;
};

// Counts the wheel events that reach the scene, past the view.
class SceneWheelCounter : public QObject {
public:
  int count = 0;

protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::GraphicsSceneWheel) ++count;
    // Returning false lets the event travel on, so counting does not change what the scene does.
    return false;
  }
};

TEST_F(CurvesWidgetShown, WheelNotchZoomsHorizontallyAboutTheMouse) {
  SceneWheelCounter passedOn;
  plot.scene()->installEventFilter(&passedOn);
  const QPoint centre = plot.viewport()->rect().center();
  // The zoom keeps still the point of the last mouse move, so the mouse has to move before the
  // wheel turns.
  mouse(QEvent::MouseMove, centre, Qt::NoButton);
  const QPointF underMouse = sceneAt(centre);
  const QTransform before = plot.transform();

  wheel({0, 120});
  EXPECT_NEAR(plot.transform().m11() / before.m11(), 1.197, 1e-3);
  EXPECT_EQ(plot.transform().m22(), before.m22());
  // The tolerance is one pixel expressed in scene units, as scroll bars move by whole pixels.
  EXPECT_NEAR(sceneAt(centre).x(), underMouse.x(), 1.0 / plot.transform().m11());
  EXPECT_EQ(passedOn.count, 0);

  // Not the zoom's: a modified or a sideways wheel.
  const double zoomed = plot.transform().m11();
  wheel({0, 120}, Qt::ControlModifier);
  wheel({120, 0});
  EXPECT_EQ(plot.transform().m11(), zoomed);
  EXPECT_EQ(passedOn.count, 2);

  // A redraw fits the scene again.
  plot.drawCurves();
  // The extra pixel of width brings about a resize event. It changes the fitted scale by about 0.2
  // percent, well within the 1 percent allowed below.
  plot.resize(601, 300);
  QCoreApplication::processEvents();
  EXPECT_NEAR(plot.transform().m11(), before.m11(), before.m11() * 0.01);
}

TEST_F(CurvesWidgetShown, ZoomShortensTheTickStep) {
  QStringList labels = texts(plot);
  // 600 pixels across 150 keV: 300 pixels are 75 keV, a tick every 50.
  EXPECT_TRUE(labels.contains("50"));
  EXPECT_FALSE(labels.contains("20"));
  // At four times the scale 300 pixels span 75 / 4 = 18.75 keV, so the step has to fall far enough
  // for 20 to get a label.
  plot.zoomHorizontally(4);
  labels = texts(plot);
  EXPECT_TRUE(labels.contains("20"));
}

TEST_F(CurvesWidgetShown, DraggingPansTheDrawingWithTheMouse) {
  // Unzoomed, the scene fits the viewport and leaves no room to scroll; at three times the width a
  // pan can move it.
  plot.zoomHorizontally(3);
  const QPoint start = plot.viewport()->rect().center();
  const QPoint end = start - QPoint(40, 0);
  mouse(QEvent::MouseMove, start, Qt::NoButton);
  const QPointF grabbed = sceneAt(start);

  mouse(QEvent::MouseButtonPress, start, Qt::LeftButton);
  mouse(QEvent::MouseMove, start - QPoint(20, 0), Qt::LeftButton);
  mouse(QEvent::MouseMove, end, Qt::LeftButton);
  mouse(QEvent::MouseButtonRelease, end, Qt::NoButton);
  // The scene point grabbed at the start must now lie under the end point, 40 pixels to the left,
  // give or take two pixels.
  EXPECT_NEAR(sceneAt(end).x(), grabbed.x(), 2.0 / plot.transform().m11());

  // Released, moving no longer pans.
  const int scroll = plot.horizontalScrollBar()->value();
  mouse(QEvent::MouseMove, start, Qt::NoButton);
  EXPECT_EQ(plot.horizontalScrollBar()->value(), scroll);
}

// Where the title's centre is shown, in viewport pixels.
double titleCentreX(const CurvesWidget& plot) {
  QGraphicsSimpleTextItem* shownTitle = title(plot);
  // NaN makes every comparison false, so a missing title fails the EXPECT_NEAR of the caller.
  if (!shownTitle) return std::nan("");
  // The title ignores the view's transform, so its width is already in pixels and is added after
  // its left edge has been mapped.
  return plot.mapFromScene(shownTitle->scenePos()).x() + shownTitle->boundingRect().width() / 2;
}

TEST_F(CurvesWidgetShown, TitleStaysOnTheViewportCentre) {
  // Before any mouse move, and after a fit under a mouse that did not move.
  EXPECT_NEAR(titleCentreX(plot), plot.viewport()->rect().center().x(), 2);
  plot.resize(800, 300);
  QCoreApplication::processEvents();
  ASSERT_EQ(plot.width(), 800);
  EXPECT_NEAR(titleCentreX(plot), plot.viewport()->rect().center().x(), 2);

  // After a mouse move, wherever the mouse went.
  const QPoint centre = plot.viewport()->rect().center();
  // The move shifts the mouse anchor 100 pixels off the centre, and drawAxes has to allow for that
  // or the title would follow the mouse.
  mouse(QEvent::MouseMove, centre + QPoint(100, 0), Qt::NoButton);
  plot.drawAxes();
  EXPECT_NEAR(titleCentreX(plot), centre.x(), 2);
}

}  // namespace
