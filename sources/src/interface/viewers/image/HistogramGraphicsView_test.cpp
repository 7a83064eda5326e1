// The histogram view: its items, the geometry of a drawing, the line values'
// check, grabbing and dragging the lines, the value under the mouse, and the
// nothing drawn after clear until the next histogram.

#include <QFontMetrics>
#include <QGraphicsEllipseItem>
#include <QGraphicsLineItem>
#include <QGraphicsPolygonItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "common/core/Log.h"
#include "interface/testing/QtPrinters.h"
#include "interface/viewers/image/HistogramTestSupport_test.h"

namespace {

using histogramtest::fourBins;
using histogramtest::lineX;
using histogramtest::move;
using histogramtest::pixelOf;
using histogramtest::press;
using histogramtest::release;
using histogramtest::ShownView;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
const std::string kOrderMessage = "The low edge of the contrast range, ";

// The cast passes over the axis line and the ticks, leaving the label texts in tick order.
QStringList labelTexts(const HistogramGraphicsView& view) {
  QStringList texts;
  for (QGraphicsItem* item : view.axisItems())
    if (auto* label = dynamic_cast<QGraphicsTextItem*>(item)) texts << label->toPlainText();
  return texts;
}

// The same filter as labelTexts, but it returns the items so that tests can check their position
// and flags.
std::vector<QGraphicsTextItem*> labels(const HistogramGraphicsView& view) {
  std::vector<QGraphicsTextItem*> found;
  for (QGraphicsItem* item : view.axisItems())
    if (auto* label = dynamic_cast<QGraphicsTextItem*>(item)) found.push_back(label);
  return found;
}

// A four-bin histogram drawn with its lines at 1 and 3.
struct DrawnView : ShownView {
  explicit DrawnView(QSize size = QSize(400, 150)) : ShownView(size) {
    // Lines go first because setHistogram draws at once with whatever line values are stored.
    view.setVerticalLines(1.0, 3.0);
    view.setHistogram(fourBins());
  }
};

TEST(HistogramGraphicsView, MakesItsLinesShadesAndHiddenFrameAtConstruction) {
  HistogramGraphicsView view;
  EXPECT_TRUE(view.testAttribute(Qt::WA_MouseTracking));
  // The viewport is the widget that receives the mouse, so the attribute has to reach it as well.
  EXPECT_TRUE(view.viewport()->hasMouseTracking());
  ASSERT_NE(view.scene(), nullptr);
  EXPECT_EQ(view.scene()->parent(), &view);
  // Two lines, two discs, two shades and the frame; outline and axis items come with the first
  // draw.
  EXPECT_EQ(view.scene()->items().size(), 7);
  EXPECT_EQ(view.outline(), nullptr);
  EXPECT_TRUE(view.axisItems().empty());
  EXPECT_EQ(view.draggedLine(), nullptr);

  struct Line {
    const QGraphicsLineItem* line;
    const QGraphicsEllipseItem* handle;
    QColor colour;
  };
  for (const Line& l : {Line{view.lowLine(), view.lowHandle(), Qt::green}, Line{view.highLine(), view.highHandle(), Qt::red}}) {
    for (const QPen& pen : {l.line->pen(), l.handle->pen()}) {
      EXPECT_EQ(pen.color(), l.colour);
      EXPECT_TRUE(pen.isCosmetic());
      EXPECT_EQ(pen.width(), 1);
    }
    EXPECT_EQ(l.handle->brush(), QBrush(l.colour));
    EXPECT_EQ(l.line->zValue(), 6);
    EXPECT_EQ(l.handle->zValue(), 6);
    // Visible, yet with null geometry, so nothing shows before the first draw.
    EXPECT_TRUE(l.line->isVisible());
    EXPECT_TRUE(l.line->line().isNull());
    EXPECT_TRUE(l.handle->rect().isEmpty());
  }
  EXPECT_EQ(view.lowShade()->pen().style(), Qt::NoPen);
  EXPECT_EQ(view.lowShade()->brush(), QBrush(QColor(0, 255, 0, 30)));
  EXPECT_EQ(view.highShade()->pen().style(), Qt::NoPen);
  EXPECT_EQ(view.highShade()->brush(), QBrush(QColor(255, 0, 0, 30)));
  EXPECT_EQ(view.lowShade()->zValue(), 3);
  EXPECT_EQ(view.highShade()->zValue(), 3);
  EXPECT_EQ(view.frame()->pen().color(), QColor(Qt::gray));
  EXPECT_TRUE(view.frame()->pen().isCosmetic());
  EXPECT_EQ(view.frame()->zValue(), 1);
  EXPECT_FALSE(view.frame()->isVisible());
  // Selectable items or a parent item would bring in scene behaviour that the view's own dragging
  // does not expect.
  for (QGraphicsItem* item : view.scene()->items()) {
    EXPECT_FALSE(item->flags() & QGraphicsItem::ItemIsSelectable);
    EXPECT_EQ(item->parentItem(), nullptr);
  }

  // Signals only, in the order owners connect them by name.
  QStringList methods;
  // Starting at the offset leaves out inherited methods. A slot or invokable method added to the
  // class, or a signal that is renamed or moved, changes this list.
  for (int i = view.metaObject()->methodOffset(); i < view.metaObject()->methodCount(); ++i)
    methods << view.metaObject()->method(i).methodSignature();
  EXPECT_EQ(methods, QStringList({"onMouseOver(double)", "onVerticalLinesMoved(double,double)"}));
}

TEST(HistogramGraphicsView, DrawsTheBinsFrameLinesAndShadesOfAFourBinHistogram) {
  ShownView shown;
  HistogramGraphicsView& view = shown.view;
  view.setVerticalLines(0.5, 3.5);
  view.setHistogram(fourBins());

  EXPECT_EQ(view.lowEdge(), 0.0);
  EXPECT_EQ(view.highEdge(), 4.0);  // 4 + 1e-9 in single precision
  EXPECT_EQ(view.maximumCount(), 5.0);
  ASSERT_NE(view.outline(), nullptr);
  // With both lines inside the bins the low edge is 0, so the outline starts and ends on the same
  // point.
  const QPolygonF expected(QVector<QPointF>{{0, 5}, {0, 3}, {1, 3}, {1, 0}, {2, 0}, {2, 2}, {3, 2}, {3, 4}, {4, 4}, {4, 5}, {0, 5}});
  EXPECT_EQ(view.outline()->polygon(), expected);
  EXPECT_EQ(view.outline()->pen().color(), QColor(255, 255, 255, 255));
  EXPECT_EQ(view.outline()->pen().width(), 2);
  EXPECT_TRUE(view.outline()->pen().isCosmetic());
  EXPECT_EQ(view.outline()->brush(), QBrush(QColor(255, 255, 255, 30)));
  EXPECT_EQ(view.outline()->zValue(), 5);

  EXPECT_TRUE(view.frame()->isVisible());
  EXPECT_EQ(view.frame()->rect(), QRectF(0, 0, 4, 5));
  EXPECT_EQ(view.lowLine()->line(), QLineF(0.5, 0, 0.5, 5));
  EXPECT_EQ(view.highLine()->line(), QLineF(3.5, 0, 3.5, 5));
  // The low shade runs from the drawing's edge at 0 to the line at 0.5; the high one mirrors it
  // from 3.5 to 4.
  EXPECT_EQ(view.lowShade()->rect(), QRectF(0, 0, 0.5, 5));
  EXPECT_EQ(view.highShade()->rect(), QRectF(3.5, 0, 0.5, 5));

  // Discs of 6 x 6 pixels at mid-height.
  const QRectF disc = view.lowHandle()->rect();
  EXPECT_DOUBLE_EQ(disc.center().x(), 0.5);
  EXPECT_DOUBLE_EQ(disc.center().y(), 2.5);
  // Six pixels as a share of the view's width, times the range of 4; the height uses the maximum
  // count of 5 in the same way.
  EXPECT_DOUBLE_EQ(disc.width(), 4.0 * 6 / view.width());
  EXPECT_DOUBLE_EQ(disc.height(), 5.0 * 6 / view.height());
  EXPECT_DOUBLE_EQ(view.highHandle()->rect().center().x(), 3.5);

  // The scene reaches one axis band below the baseline and fills the view.
  const int band = QFontMetrics(view.font()).height() + 5 + 4;
  const double unitsPerPixel = 5.0 / (view.height() - band);
  const QRectF scene = view.sceneRect();
  EXPECT_EQ(scene.topLeft(), QPointF(0, 0));
  EXPECT_EQ(scene.width(), 4.0);
  // The view works out this height in single precision, hence a tolerance in place of an exact
  // match.
  EXPECT_NEAR(scene.height(), 5.0 + band * unitsPerPixel, 1e-5);
  // fitInView leaves a margin of about 2 pixels, so the scene's corner lands near pixel 2; one
  // more pixel allows for rounding.
  EXPECT_LE(std::abs(pixelOf(view, 0, 0).x() - 2), 1);
  EXPECT_LE(std::abs(pixelOf(view, 4, scene.bottom()).y() - (view.viewport()->height() - 2)), 1);
}

TEST(HistogramGraphicsView, LabelsTheAxisEveryHundredPixelsWithinTheDrawing) {
  ShownView shown;
  HistogramGraphicsView& view = shown.view;
  view.setVerticalLines(0.5, 3.5);
  view.setHistogram(fourBins());

  // Axis line, then 5 ticks with their labels for 400 pixels.
  ASSERT_EQ(view.axisItems().size(), 11u);
  auto* axis = dynamic_cast<QGraphicsLineItem*>(view.axisItems()[0]);
  ASSERT_NE(axis, nullptr);
  const double axisY = axis->line().y1();
  EXPECT_GT(axisY, 5.0);
  EXPECT_EQ(axis->line(), QLineF(0, axisY, 4, axisY));
  EXPECT_EQ(axis->pen().color(), QColor(Qt::white));
  EXPECT_TRUE(axis->pen().isCosmetic());
  EXPECT_EQ(axis->zValue(), 2);
  // The range of 4 has a label step of 0.1; the ticks fall on whole numbers, so no decimals are
  // printed.
  EXPECT_EQ(labelTexts(view), QStringList({"0", "1", "2", "3", "4"}));

  const double unitsPerPixel = 4.0 / view.width();
  const std::vector<QGraphicsTextItem*> texts = labels(view);
  for (QGraphicsTextItem* label : texts) {
    EXPECT_TRUE(label->flags() & QGraphicsItem::ItemIgnoresTransformations);
    EXPECT_EQ(label->defaultTextColor(), QColor(Qt::white));
    EXPECT_EQ(label->pos().y(), static_cast<double>(static_cast<float>(axisY)));
  }
  // The first label starts at its tick, the last ends at it, the others are centred.
  const auto widthInScene = [&](QGraphicsTextItem* label) { return label->boundingRect().width() * unitsPerPixel; };
  EXPECT_NEAR(texts.front()->pos().x(), 0.0, 1e-6);
  EXPECT_NEAR(texts[2]->pos().x() + widthInScene(texts[2]) / 2, 2.0, 1e-6);
  EXPECT_NEAR(texts.back()->pos().x() + widthInScene(texts.back()), 4.0, 1e-6);
  // Each tick hangs tick-length pixels below the axis.
  auto* tick = dynamic_cast<QGraphicsLineItem*>(view.axisItems()[3]);
  ASSERT_NE(tick, nullptr);
  EXPECT_EQ(tick->line().x1(), 1.0);
  // Measured after mapping to pixels, where both ends are rounded, hence the tolerance of 1.
  EXPECT_NEAR(view.mapFromScene(tick->line().p2()).y() - view.mapFromScene(tick->line().p1()).y(), 5, 1);
}

TEST(HistogramGraphicsView, AViewNarrowerThanTwoHundredPixelsHasOneInterval) {
  ShownView shown(QSize(150, 150));
  shown.view.setVerticalLines(0.5, 3.5);
  shown.view.setHistogram(fourBins());
  // 150 / 100 gives one interval: the axis line and two ticks with their labels.
  EXPECT_EQ(shown.view.axisItems().size(), 5u);
  EXPECT_EQ(labelTexts(shown.view), QStringList({"0", "4"}));
}

TEST(HistogramGraphicsView, ALowLineLeftOfTheFirstEdgeWidensTheDrawing) {
  ShownView shown;
  HistogramGraphicsView& view = shown.view;
  view.setVerticalLines(-1.0, 3.0);
  view.setHistogram(fourBins());

  // The extent takes the smaller of the first edge, 0, and the low line, -1.
  EXPECT_EQ(view.lowEdge(), -1.0);
  EXPECT_EQ(view.outline()->polygon().front(), QPointF(-1, 5));
  // The second point is still the first bin's left edge, so the stretch from -1 to 0 stays flat on
  // the baseline.
  EXPECT_EQ(view.outline()->polygon()[1], QPointF(0, 3));
  EXPECT_EQ(view.frame()->rect(), QRectF(-1, 0, 5, 5));
  // The low line now is the drawing's low edge, so nothing is left on its outer side to shade.
  EXPECT_EQ(view.lowShade()->rect().width(), 0.0);
  EXPECT_EQ(view.sceneRect().left(), -1.0);
  EXPECT_EQ(labelTexts(view).front(), "-1");
}

TEST(HistogramGraphicsView, LineValuesNotInOrderAreLoggedAndTheHighOneMovesUpOneStep) {
  struct Case {
    double low;
    double high;
    std::string written;
  };
  // Seventeen significant digits tell neighbouring doubles apart, which is why 0.1 is written out
  // in full. The NaN and infinity cases check that values that are not ordinary numbers are logged
  // once as well.
  const Case cases[] = {{1.0, 1.0, "1"},
                        {2.0, 1.0, "2"},
                        {0.1, 0.1, "0.10000000000000001"},
                        {kNaN, 1.0, "nan"},
                        {-kNaN, 1.0, "-nan"},
                        {kInf, 1.0, "inf"},
                        {-kInf, -kInf, "-inf"}};
  for (const Case& c : cases) {
    HistogramGraphicsView view;
    kvr::log::CaptureSink log;
    view.setVerticalLines(c.low, c.high);
    const auto records = log.records();
    ASSERT_EQ(records.size(), 1u) << c.written;
    EXPECT_EQ(records[0].severity, kvr::log::Severity::info);
    EXPECT_EQ(records[0].message,
              kOrderMessage + c.written + ", is not below its high edge; the high edge is moved just above it.");
    // The step also holds for a high value of minus infinity: the next double above it is the
    // lowest finite one.
    EXPECT_EQ(view.highLineValue(), std::nextafter(c.high, kInf)) << c.written;
    // NaN is unequal to itself, so the stored value is compared by kind first and by value just
    // for the other cases.
    EXPECT_EQ(std::isnan(view.lowLineValue()), std::isnan(c.low));
    if (!std::isnan(c.low)) {
      EXPECT_EQ(view.lowLineValue(), c.low);
    }
  }

  kvr::log::CaptureSink log;
  HistogramGraphicsView view;
  // The gap of 1e-12 is far wider than the spacing of doubles near 1, so the values are in order
  // and kept as given.
  view.setVerticalLines(1.0, 1.0 + 1e-12);
  EXPECT_TRUE(log.records().empty());
  EXPECT_EQ(view.highLineValue(), 1.0 + 1e-12);
}

TEST(HistogramGraphicsView, EqualAndReversedLinesAreDrawnAsStored) {
  ShownView shown;
  HistogramGraphicsView& view = shown.view;
  view.setVerticalLines(2.0, 2.0);
  view.setHistogram(fourBins());
  EXPECT_EQ(lineX(view.lowLine()), 2.0);
  // The gap of one step is much less than a pixel; the lines look like one but have different
  // values.
  EXPECT_EQ(lineX(view.highLine()), std::nextafter(2.0, 3.0));

  view.setVerticalLines(3.0, 1.0);
  EXPECT_EQ(lineX(view.lowLine()), 3.0);
  // The high value moves one step up from 1, not to the low value, so this pair stays reversed.
  EXPECT_EQ(lineX(view.highLine()), std::nextafter(1.0, 2.0));
  EXPECT_GT(lineX(view.lowLine()), lineX(view.highLine()));

  // Lines that are not numbers leave the drawing on the histogram's edges.
  view.setVerticalLines(kNaN, kNaN);
  EXPECT_EQ(view.lowEdge(), 0.0);
  EXPECT_EQ(view.highEdge(), 4.0);
  EXPECT_EQ(view.axisItems().size(), 11u);
}

TEST(HistogramGraphicsView, APressGrabsTheNearerLineWithinFivePixelsAboveTheBaseline) {
  DrawnView shown;
  HistogramGraphicsView& view = shown.view;
  // Height 2.5 is halfway up a drawing of 5 counts, well clear of the axis band.
  const QPoint low = pixelOf(view, 1.0, 2.5);
  const QPoint high = pixelOf(view, 3.0, 2.5);

  struct Case {
    QPoint at;
    const QGraphicsLineItem* grabbed;
    const char* what;
  };
  // Four pixels above the bottom lies inside the axis band, where the scene's y is greater than
  // the maximum count.
  const int bandY = view.viewport()->height() - 4;
  // The tolerance of 5 pixels is exclusive: 4 pixels off grabs and 5 does not. The middle point is
  // about 100 pixels from both lines.
  const Case cases[] = {{low, view.lowLine(), "on the low line"},
                        {low + QPoint(4, 0), view.lowLine(), "4 pixels right of the low line"},
                        {low - QPoint(4, 0), view.lowLine(), "4 pixels left of the low line"},
                        {low + QPoint(5, 0), nullptr, "5 pixels off"},
                        {high - QPoint(3, 0), view.highLine(), "near the high line"},
                        {QPoint(low.x(), bandY), nullptr, "on the axis band"},
                        {pixelOf(view, 2.0, 2.5), nullptr, "between the lines"}};
  for (const Case& c : cases) {
    press(view, c.at);
    EXPECT_EQ(view.draggedLine(), c.grabbed) << c.what;
    // Letting go after each case makes the next press start with no line held.
    release(view, c.at);
    EXPECT_EQ(view.draggedLine(), nullptr) << c.what;
  }

  // The press handler returns for other buttons before it looks for a line.
  QTest::mousePress(view.viewport(), Qt::RightButton, Qt::NoModifier, low);
  EXPECT_EQ(view.draggedLine(), nullptr);
  QTest::mouseRelease(view.viewport(), Qt::RightButton, Qt::NoModifier, low);

  // Coinciding lines: the press is as near to both, and takes the high one.
  view.setVerticalLines(2.0, 2.0);
  // The high line is one representable step above 2 and maps to the same pixel, so the distances
  // are equal and the strict comparison picks the high line.
  press(view, pixelOf(view, 2.0, 2.5));
  EXPECT_EQ(view.draggedLine(), view.highLine());
  release(view, pixelOf(view, 2.0, 2.5));
}

TEST(HistogramGraphicsView, DraggingReportsEveryMoveAndStopsOnTheOtherLineAndTheEdges) {
  DrawnView shown;
  HistogramGraphicsView& view = shown.view;
  QSignalSpy moved(&view, &HistogramGraphicsView::onVerticalLinesMoved);

  // The low line dragged right past the high line stops on it.
  press(view, pixelOf(view, 1.0, 2.5));
  move(view, pixelOf(view, 2.0, 2.5), Qt::LeftButton);
  ASSERT_EQ(moved.size(), 1);
  // A pixel is about 0.01 units wide here, 4 units over nearly 400 pixels, so 0.011 allows one
  // pixel of rounding.
  EXPECT_NEAR(moved.last().at(0).toDouble(), 2.0, 0.011);
  // Both positions are sent with each move, the untouched line's included.
  EXPECT_DOUBLE_EQ(moved.last().at(1).toDouble(), 3.0);
  move(view, pixelOf(view, 3.8, 2.5), Qt::LeftButton);
  ASSERT_EQ(moved.size(), 2);
  // The mouse is at 3.8, but the low line may go no further than the high line at 3.
  EXPECT_DOUBLE_EQ(moved.last().at(0).toDouble(), 3.0);
  EXPECT_DOUBLE_EQ(lineX(view.lowLine()), 3.0);
  // The disc has to stop with its line; they are separate items that are given the same offset.
  EXPECT_DOUBLE_EQ(view.lowHandle()->mapToScene(view.lowHandle()->rect().center()).x(), 3.0);
  // The shade follows the line as it was stopped, from 0 to 3, not the mouse.
  EXPECT_NEAR(view.lowShade()->rect().width(), 3.0, 1e-12);
  release(view, pixelOf(view, 3.8, 2.5));

  // Only the items moved; the next redraw puts them back on the stored values.
  EXPECT_EQ(view.lowLineValue(), 1.0);
  view.setVerticalLines(1.0, 3.0);
  EXPECT_EQ(lineX(view.lowLine()), 1.0);

  // Dragged left beyond the drawing, it stops on the low edge.
  press(view, pixelOf(view, 1.0, 2.5));
  // A position left of the viewport stands for a drag that goes on outside the view.
  move(view, QPoint(-60, pixelOf(view, 1.0, 2.5).y()), Qt::LeftButton);
  EXPECT_DOUBLE_EQ(lineX(view.lowLine()), 0.0);
  EXPECT_DOUBLE_EQ(moved.last().at(0).toDouble(), 0.0);
  release(view, QPoint(-60, 0));

  // The high line stops on the low line and on the high edge.
  view.setVerticalLines(1.0, 3.0);
  press(view, pixelOf(view, 3.0, 2.5));
  // Moving from 3 to 0.5 would cross the low line, which is back at 1 after the redraw.
  move(view, pixelOf(view, 0.5, 2.5), Qt::LeftButton);
  EXPECT_DOUBLE_EQ(lineX(view.highLine()), 1.0);
  EXPECT_NEAR(view.highShade()->rect().left(), 1.0, 1e-12);
  // Still the same press: the line now goes from 1 to the other limit, the high edge at 4.
  move(view, QPoint(view.viewport()->width() + 60, 10), Qt::LeftButton);
  EXPECT_DOUBLE_EQ(lineX(view.highLine()), 4.0);
  EXPECT_NEAR(view.highShade()->rect().width(), 0.0, 1e-12);
  release(view, QPoint(view.viewport()->width() + 60, 10));
  // Two moves of the low line to the right, one to the left and two of the high line. The calls to
  // setVerticalLines in between emit nothing.
  EXPECT_EQ(moved.size(), 5);

  // Moves without a grabbed line report no lines.
  move(view, pixelOf(view, 2.0, 2.5));
  EXPECT_EQ(moved.size(), 5);
}

TEST(HistogramGraphicsView, ReportsTheValueUnderTheMouseInsideTheDrawing) {
  DrawnView shown;
  HistogramGraphicsView& view = shown.view;
  QSignalSpy over(&view, &HistogramGraphicsView::onMouseOver);

  move(view, pixelOf(view, 2.5, 2.5));
  ASSERT_EQ(over.size(), 1);
  // The same allowance of one pixel as for a dragged line.
  EXPECT_NEAR(over.last().at(0).toDouble(), 2.5, 0.011);
  // The axis band is part of the scene.
  move(view, QPoint(pixelOf(view, 2.5, 0).x(), view.viewport()->height() - 4));
  // The height is not compared with the baseline here, unlike for a grab, so the value is still
  // reported.
  EXPECT_EQ(over.size(), 2);
  // The fit leaves a margin of 2 pixels outside the scene.
  move(view, QPoint(0, 20));
  // Pixel 0 maps to an x left of the scene's edge, so the count stays where it was.
  EXPECT_EQ(over.size(), 2);
}

TEST(HistogramGraphicsView, TheCursorShowsWhatAPressWouldGrab) {
  DrawnView shown;
  HistogramGraphicsView& view = shown.view;
  const auto cursor = [&] { return view.viewport()->cursor().shape(); };
  const QPoint low = pixelOf(view, 1.0, 2.5);

  move(view, low);
  EXPECT_EQ(cursor(), Qt::OpenHandCursor);
  move(view, pixelOf(view, 2.0, 2.5));
  EXPECT_EQ(cursor(), Qt::ArrowCursor);
  move(view, QPoint(low.x(), view.viewport()->height() - 4));
  // Right under the low line, but below the baseline, where a press would grab nothing.
  EXPECT_EQ(cursor(), Qt::ArrowCursor);
  // The cursor is chosen before the line follows the mouse: a drag in small
  // steps keeps the closed hand.
  press(view, low);
  for (int step = 1; step <= 3; ++step) {
    // Each step is 3 pixels from where the line stood after the previous one, inside the tolerance
    // of 5.
    move(view, low + QPoint(3 * step, 0), Qt::LeftButton);
    EXPECT_EQ(cursor(), Qt::ClosedHandCursor);
  }
  release(view, low + QPoint(9, 0));
  move(view, low + QPoint(9, 0));
  // The line stayed where the drag left it, so hovering there offers to grab it again.
  EXPECT_EQ(cursor(), Qt::OpenHandCursor);
}

// The histogram of an image deleted or of a project closed never comes back:
// not at a resize, not when the view is shown again; the next one is drawn.
TEST(HistogramGraphicsView, ClearForgetsTheHistogramUntilTheNextOne) {
  DrawnView shown;
  HistogramGraphicsView& view = shown.view;
  // The button is left down on purpose, so that clear has a drag to end.
  press(view, pixelOf(view, 1.0, 2.5));
  ASSERT_EQ(view.draggedLine(), view.lowLine());

  view.clear();
  const auto hidden = [&view] {
    EXPECT_EQ(view.outline(), nullptr);
    EXPECT_TRUE(view.axisItems().empty());
    for (const QGraphicsItem* item : std::initializer_list<const QGraphicsItem*>{
             view.lowLine(), view.highLine(), view.lowHandle(), view.highHandle(), view.lowShade(),
             view.highShade(), view.frame()})
      EXPECT_FALSE(item->isVisible());
  };
  hidden();
  EXPECT_EQ(view.draggedLine(), nullptr);
  EXPECT_TRUE(view.histogram().first.empty());
  // The line values outlive the histogram, and the next one is drawn with them.
  EXPECT_EQ(view.lowLineValue(), 1.0);
  EXPECT_EQ(view.highLineValue(), 3.0);
  // Nothing drawn, nothing to grab.
  press(view, pixelOf(view, 1.0, 2.5));
  EXPECT_EQ(view.draggedLine(), nullptr);
  release(view, pixelOf(view, 1.0, 2.5));

  // The resize and the show both lead to drawHistogram, which finds no counts and so leaves the
  // items hidden.
  view.resize(500, 150);
  view.hide();
  view.show();
  // Lets pending resize and show events run, so that a drawing they might bring back would be
  // seen.
  QCoreApplication::processEvents();
  hidden();

  view.setHistogram(fourBins());
  ASSERT_NE(view.outline(), nullptr);
  EXPECT_TRUE(view.lowLine()->isVisible());
  EXPECT_TRUE(view.frame()->isVisible());
  // The width is now 500: 5 intervals, 6 ticks and 1 + 2 * 6 = 13 items.
  EXPECT_EQ(view.axisItems().size(), 13u);
  EXPECT_EQ(view.lowLine()->line(), QLineF(1, 0, 1, 5));
}

TEST(HistogramGraphicsView, AHistogramWithoutCountsStillFillsTheView) {
  ShownView shown;
  HistogramGraphicsView& view = shown.view;
  view.setVerticalLines(0.0, 2.0);
  // A tall histogram comes first so that a scaling left over from it would show: at 1000 counts to
  // the view, a single count is less than a pixel high.
  view.setHistogram({{0.f, 1.f, 2.f}, {1000, 400}});
  view.setHistogram({{0.f, 1.f, 2.f}, {0, 0}});

  // No bin has a count, so the maximum is raised from 0 to 1 and the scene keeps a height to fit.
  EXPECT_EQ(view.maximumCount(), 1.0);
  EXPECT_EQ(view.frame()->rect(), QRectF(0, 0, 2, 1));
  // One count spans the view's height above the axis band.
  const int baseline = pixelOf(view, 0, 1).y();
  const int top = pixelOf(view, 0, 0).y();
  // More than half the viewport leaves room for the axis band, whose height depends on the font.
  EXPECT_GT(baseline - top, view.viewport()->height() / 2);
}

TEST(HistogramGraphicsView, AViewLowerThanItsAxisBandKeepsAFiniteDrawing) {
  // Twelve pixels are fewer than the band needs, so the height left for counts is held at 1 pixel
  // instead of reaching zero or below.
  ShownView shown(QSize(120, 12));
  HistogramGraphicsView& view = shown.view;
  view.setVerticalLines(0.5, 3.5);
  view.setHistogram(fourBins());
  const QRectF scene = view.sceneRect();
  EXPECT_TRUE(std::isfinite(scene.height()));
  // The band is added below the 5 counts, so the scene must be higher than them.
  EXPECT_GT(scene.height(), 5.0);
  EXPECT_TRUE(std::isfinite(view.lowHandle()->rect().height()));
}

TEST(HistogramGraphicsView, AnInfiniteRangeGetsOneIntervalAndNoStep) {
  ShownView shown;
  HistogramGraphicsView& view = shown.view;
  // The low edge becomes minus infinity, and so the range is infinite.
  view.setVerticalLines(-kInf, 2.0);
  view.setHistogram(fourBins());
  QCoreApplication::processEvents();
  EXPECT_EQ(view.lowEdge(), -kInf);
  // One interval gives two ticks: the axis line and two pairs of tick and label.
  EXPECT_EQ(view.axisItems().size(), 5u);

  // Back to finite lines, the drawing is whole again.
  view.setVerticalLines(0.5, 3.5);
  QCoreApplication::processEvents();
  EXPECT_EQ(view.axisItems().size(), 11u);
  EXPECT_EQ(view.sceneRect().width(), 4.0);
}

}  // namespace
