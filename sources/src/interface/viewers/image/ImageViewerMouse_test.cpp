// The viewer under the mouse: pixel read-out, wheel zoom with units re-picked,
// pan within the image, double-click resets, and the colour scale's drag,
// wheel and reset.

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

#include "interface/testing/QtPrinters.h"
#include "interface/viewers/image/ImageViewerTestSupport_test.h"

namespace {

using imageviewer::inMetres;
using imageviewer::test::hover;
using imageviewer::test::makeImage;
using imageviewer::test::pixelOf;
using imageviewer::test::ShownViewer;
using imageviewer::test::wheel;

// Sends synthetic mouse and wheel events to a shown viewer and checks the axis ranges, labels,
// colour range and pixelData signals that result. Positions are computed by pixelOf from the
// current axes, so they have to be taken again after a zoom or pan. Ranges are mostly compared in
// metres, because zooming can change the unit the axes are shown in. The default test image holds
// row * width + column, so a value identifies its pixel.
const QString kMicro = QString("(") + QChar(0x00B5) + "m)";

// The axis range converted with the unit factor in force now, so that results taken before and
// after a change of unit can be compared.
QCPRange xMetres(const ImageViewer& viewer) {
  return inMetres(viewer.plot->xAxis->range(), viewer.xScale().unitFactor);
}

QCPRange yMetres(const ImageViewer& viewer) {
  return inMetres(viewer.plot->yAxis->range(), viewer.yScale().unitFactor);
}

// Within the first and last pixel centres, allowing for rounding.
void expectInsideTheImage(const ImageViewer& viewer) {
  // Relative to the image's width: for 3 mm between the outer pixel centres it is 3e-12 m, enough
  // for the rounding of unit conversions but far below a pixel.
  const double slack = 1e-9 * viewer.xScale().extent.size();
  EXPECT_GE(xMetres(viewer).lower, viewer.xScale().extent.lower - slack);
  EXPECT_LE(xMetres(viewer).upper, viewer.xScale().extent.upper + slack);
  EXPECT_GE(yMetres(viewer).lower, viewer.yScale().extent.lower - slack);
  EXPECT_LE(yMetres(viewer).upper, viewer.yScale().extent.upper + slack);
}

// Zooms in about the centre of the image, `steps` wheel notches.
void zoomIn(ImageViewer& viewer, int steps) {
  for (int i = 0; i < steps; ++i) {
    // The position is worked out anew for each notch, as the previous one changed the mapping from
    // coordinates to screen pixels.
    wheel(viewer.plot, pixelOf(viewer, 0, 0), 120);
    viewer.plot->replot();
  }
}

// One cursor position and the pixelData arguments it must produce. availableData is 1 when only
// the indices and value are known and 2 when the position in metres is known as well.
struct ReadOutCase {
  const char* name;
  std::size_t sizeX;
  std::size_t sizeY;
  double pixelSize;
  QPointF cursor;  // in the axes' units
  int availableData;
  int column;
  int row;
  QPointF metres;
};

class PixelReadOut : public ::testing::TestWithParam<ReadOutCase> {};

TEST_P(PixelReadOut, NamesThePixelUnderTheCursor) {
  const ReadOutCase& c = GetParam();
  ShownViewer shown;
  shown.show(makeImage(c.sizeX, c.sizeY, c.pixelSize));
  QSignalSpy pixels(&shown.viewer, &ImageViewer::pixelData);
  hover(shown.viewer.plot, pixelOf(shown.viewer, c.cursor.x(), c.cursor.y()));
  // A single move gives exactly one signal, since no press came before it and so no drag is
  // active.
  ASSERT_EQ(pixels.count(), 1);
  const QList<QVariant> read = pixels.takeFirst();
  EXPECT_EQ(read[0].toInt(), c.availableData);
  EXPECT_EQ(read[1].toInt(), c.column);
  EXPECT_EQ(read[2].toInt(), c.row);
  // Row 20, column 10 of the 101 pixel wide image holds 20 * 101 + 10 = 2030, so swapped indices
  // would show here.
  EXPECT_EQ(read[3].toFloat(), static_cast<float>(c.row * c.sizeX + c.column));
  // Within half a pixel of the cursor; exactly 0 without pixel size.
  const double tolerance = c.pixelSize > 0 ? c.pixelSize / 2 : 0.0;
  EXPECT_NEAR(read[4].toFloat(), c.metres.x(), tolerance);
  EXPECT_NEAR(read[5].toFloat(), c.metres.y(), tolerance);
}

INSTANTIATE_TEST_SUITE_P(
    ImageViewerMouse, PixelReadOut,
    ::testing::Values(
        // Column 10, row 20 of 101 x 51 pixels of 10 µm: centred on -400 µm, -50 µm.
        ReadOutCase{"WithPixelSize", 101, 51, 1e-5, {-400, -50}, 2, 10, 20, {-4e-4, -5e-5}},
        // Without pixel size a pixel reaches from its centre to the next one's.
        ReadOutCase{"WithoutPixelSize", 11, 6, 0.0, {3 - 5 + 0.4, 2 - 2.5 + 0.4}, 1, 3, 2, {0, 0}},
        // A single pixel of 1 m, shown in cm, is under the cursor up to its edges.
        ReadOutCase{"ASinglePixelNearItsLowEdge", 1, 1, 1.0, {-45, -45}, 2, 0, 0, {-0.45, -0.45}},
        ReadOutCase{"ASinglePixelNearItsHighEdge", 1, 1, 1.0, {45, 45}, 2, 0, 0, {0.45, 0.45}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ImageViewerMouse, OutsideTheImageTheReadOutIsEmpty) {
  ShownViewer shown;
  shown.show(makeImage(101, 51, 1e-5));
  QSignalSpy pixels(&shown.viewer, &ImageViewer::pixelData);
  // Neither the colour scale nor the plot's corner lies within the axis ranges, so both moves must
  // still emit, with every argument zero, to clear an earlier read-out.
  hover(shown.viewer.plot, shown.viewer.colorScale->rect().center());
  hover(shown.viewer.plot, QPoint(1, 1));
  ASSERT_EQ(pixels.count(), 2);
  for (const QList<QVariant>& read : pixels) {
    for (const QVariant& value : read) EXPECT_EQ(value.toDouble(), 0.0);
  }
}

// A new image under a still pointer: the read-out is the new image's pixel
// there, or empty once the pointer has left; never the replaced image's value.
TEST(ImageViewerMouse, ANewImageTakesTheReadOutFromTheOneItReplaces) {
  for (const bool pointerLeft : {false, true}) {
    SCOPED_TRACE(pointerLeft ? "pointer left the plot" : "pointer still over the plot");
    ShownViewer shown;
    shown.show(makeImage(101, 51, 1e-5));
    hover(shown.viewer.plot, pixelOf(shown.viewer, -400, -50));  // column 10, row 20
    if (pointerLeft) {
      // Sent by hand because the test's events do not move the real cursor, so no leave event
      // would follow from them.
      QEvent leave(QEvent::Leave);
      QApplication::sendEvent(shown.viewer.plot, &leave);
    }
    QSignalSpy pixels(&shown.viewer, &ImageViewer::pixelData);
    // The image has the same size, so the pointer stays over column 10, row 20; the constant 7
    // against the former 2030 tells which image was read.
    shown.viewer.setImage(makeImage(101, 51, 1e-5, [](std::size_t, std::size_t) { return 7.0f; }));
    ASSERT_FALSE(pixels.isEmpty());
    // The last signal is the one that counts, as it is what a listener is left showing.
    const QList<QVariant> read = pixels.takeLast();
    EXPECT_EQ(read[0].toInt(), pointerLeft ? 0 : 2);
    EXPECT_EQ(read[3].toFloat(), pointerLeft ? 0.0f : 7.0f);
    if (!pointerLeft) {
      EXPECT_EQ(read[1].toInt(), 10);
      EXPECT_EQ(read[2].toInt(), 20);
    }
    // No image at all: nothing to read.
    shown.viewer.setImage(nullptr);
    ASSERT_FALSE(pixels.isEmpty());
    EXPECT_EQ(pixels.takeLast()[0].toInt(), 0);
  }
}

TEST(ImageViewerMouse, APlainMoveDoesNotRedraw) {
  ShownViewer shown;
  shown.show(makeImage(101, 51, 1e-5));
  // Replots still queued from showing the image are run before the spy exists, so that they are
  // not counted.
  QCoreApplication::processEvents();
  QSignalSpy replots(shown.viewer.plot, &QCustomPlot::beforeReplot);
  for (int i = 0; i < 5; ++i) hover(shown.viewer.plot, pixelOf(shown.viewer, -400 + 50 * i, 0));
  // Gives a replot queued by the moves the chance to run; without this the count could be 0 merely
  // because it was still pending.
  QCoreApplication::processEvents();
  EXPECT_EQ(replots.count(), 0);
}

TEST(ImageViewerMouse, WheelZoomsAboutTheCursorAndRepicksTheUnit) {
  ShownViewer shown;
  shown.show(makeImage(301, 301, 1e-5));  // +-1.5 mm
  ImageViewer& viewer = shown.viewer;
  ASSERT_EQ(viewer.plot->xAxis->label(), "X (mm)");
  bool sawMicrometres = false;
  // Shrinking by 0.95 alone takes 1.5 mm below 1 mm in eight notches (1.5 * 0.95^8 = 0.995), so 40
  // is a generous limit that only keeps a failure from looping on.
  for (int step = 0; step < 40 && !sawMicrometres; ++step) {
    zoomIn(viewer, 1);
    const double largest = imageviewer::largestMagnitude(xMetres(viewer));
    sawMicrometres = largest < 1e-3;
    EXPECT_EQ(viewer.plot->xAxis->label(), sawMicrometres ? "X " + kMicro : QString("X (mm)")) << largest;
    // The tolerance is two image pixels: pixelOf rounds to whole screen pixels, so the point
    // zoomed about is not exactly 0.
    EXPECT_NEAR(xMetres(viewer).center(), 0.0, 2e-5);
    expectInsideTheImage(viewer);
  }
  EXPECT_TRUE(sawMicrometres);
  EXPECT_LT(xMetres(viewer).size(), 2e-3);

  // Zooming out stops at the image.
  for (int step = 0; step < 40; ++step) wheel(viewer.plot, pixelOf(viewer, 0, 0), -120);
  expectInsideTheImage(viewer);
  // The limits are the outer pixel centres, not the edges: 301 pixels have 300 steps of 10 µm
  // between them, which is 3 mm and not 3.01 mm.
  EXPECT_NEAR(xMetres(viewer).size(), 3e-3, 1e-12);
  EXPECT_EQ(viewer.plot->xAxis->label(), "X (mm)");
}

TEST(ImageViewerMouse, TheWheelOutsideTheImageDoesNothing) {
  ShownViewer shown;
  shown.show(makeImage(301, 301, 1e-5));
  const QCPRange before = shown.viewer.plot->xAxis->range();
  wheel(shown.viewer.plot, QPoint(1, 1), 120);
  EXPECT_EQ(shown.viewer.plot->xAxis->range(), before);
}

TEST(ImageViewerMouse, PanFollowsTheMouseAndStopsAtThePixelCentres) {
  ShownViewer shown;
  shown.show(makeImage(301, 301, 1e-5));
  ImageViewer& viewer = shown.viewer;
  // Leaves about 0.95^20 = 0.36 of the range, so there is room to pan; at full view the bounds
  // would hold the range in place.
  zoomIn(viewer, 20);
  const QCPRange before = viewer.plot->xAxis->range();
  const QPoint start = pixelOf(viewer, before.center(), viewer.plot->yAxis->range().center());

  QTest::mousePress(viewer.plot, Qt::LeftButton, Qt::NoModifier, start);
  // The pan depends on the press before it, not on the button passed here, which onMouseMove does
  // not look at.
  hover(viewer.plot, start + QPoint(10, 0), Qt::LeftButton);
  // Dragging to the right brings the area on the left into view.
  const double expected = before.size() / viewer.plot->axisRect()->outerRect().width() * 10;
  // The expected shift divides by the width of the outer rectangle, as onMouseMove does; the
  // narrower inner one would give a larger shift.
  EXPECT_NEAR(viewer.plot->xAxis->range().lower, before.lower - expected, 1e-9 * before.size());

  // The offsets count from start, not from the previous position, so each move is the difference:
  // the last goes from (0, -800) to (800, 800), which pulls the view to the left and top limits
  // checked below.
  for (const QPoint step : {QPoint(400, 0), QPoint(-800, 0), QPoint(0, 400), QPoint(0, -800), QPoint(800, 800)}) {
    hover(viewer.plot, start + step, Qt::LeftButton);
    expectInsideTheImage(viewer);
  }
  QTest::mouseRelease(viewer.plot, Qt::LeftButton, Qt::NoModifier, start);
  // Pulled to the first pixel centre on the left and the last at the top.
  EXPECT_NEAR(xMetres(viewer).lower, viewer.xScale().extent.lower, 1e-12);
  EXPECT_NEAR(yMetres(viewer).upper, viewer.yScale().extent.upper, 1e-12);

  // Released: moving no longer pans.
  const QCPRange released = viewer.plot->xAxis->range();
  hover(viewer.plot, start + QPoint(50, 0));
  EXPECT_EQ(viewer.plot->xAxis->range(), released);
}

TEST(ImageViewerMouse, DoubleClickOnTheImageResetsTheView) {
  ShownViewer shown;
  shown.show(makeImage(301, 301, 1e-5));
  ImageViewer& viewer = shown.viewer;
  // Brings 1.5 mm down to roughly 0.54 mm, well under the 1 mm at which the label changes, so the
  // reset has a unit to restore as well as a range.
  zoomIn(viewer, 20);
  ASSERT_EQ(viewer.plot->xAxis->label(), "X " + kMicro);
  QTest::mouseDClick(viewer.plot, Qt::LeftButton, Qt::NoModifier, pixelOf(viewer, 0, 0));
  EXPECT_EQ(viewer.plot->xAxis->label(), "X (mm)");
  EXPECT_NEAR(viewer.plot->xAxis->range().lower, -1.5, 1e-9);
  EXPECT_NEAR(viewer.plot->xAxis->range().upper, 1.5, 1e-9);
  EXPECT_NEAR(viewer.plot->yAxis->range().lower, -1.5, 1e-9);
}

// Starts from a colour range of 10 .. 50 inside image values of 0 .. 99, so that a shift, a zoom
// and a reset each give a different result.
class ColourScaleMouse : public ::testing::Test {
protected:
  void SetUp() override {
    shown.show(makeImage(10, 10, 1e-4));  // values 0 .. 99
    // Has to follow show, which resets the colour range to the image's values.
    viewer().colorScale->setDataRange(QCPRange(10, 50));
    viewer().plot->replot();
  }
  ImageViewer& viewer() { return shown.viewer; }
  QPoint onScale() const { return shown.viewer.colorScale->rect().center(); }

  ShownViewer shown;
};

TEST_F(ColourScaleMouse, DragShiftsTheColourRange) {
  QTest::mousePress(viewer().plot, Qt::LeftButton, Qt::NoModifier, onScale());
  hover(viewer().plot, onScale() + QPoint(0, 20), Qt::LeftButton);
  // Moving down raises the range by its width per pixel of scale height: on a scale 400 pixels
  // high, 20 pixels shift 10 .. 50 by 2.
  const double shift = 20 * 40.0 / viewer().colorScale->outerRect().height();
  EXPECT_NEAR(viewer().colorScale->dataRange().lower, 10 + shift, 1e-9);
  EXPECT_NEAR(viewer().colorScale->dataRange().upper, 50 + shift, 1e-9);
  QTest::mouseRelease(viewer().plot, Qt::LeftButton, Qt::NoModifier, onScale());
  // The image did not move.
  EXPECT_NEAR(viewer().plot->xAxis->range().size(), 900, 1e-9);
}

TEST_F(ColourScaleMouse, WheelScalesTheRangeAboutTheValueUnderTheCursor) {
  // Off the middle of the scale on purpose: there, zooming about the cursor and about the middle
  // of the range would give the same result.
  const QPoint pos = onScale() + QPoint(0, 15);
  // Read before the wheel event, which changes the scale's mapping. The value under the cursor is
  // the fixed point of the zoom, so it also serves for the second notch.
  const double centre = viewer().colorScale->axis()->pixelToCoord(pos.y());
  wheel(viewer().plot, pos, 120);
  EXPECT_NEAR(viewer().colorScale->dataRange().lower, (10 - centre) * 0.95 + centre, 1e-9);
  EXPECT_NEAR(viewer().colorScale->dataRange().upper, (50 - centre) * 0.95 + centre, 1e-9);
  const QCPRange narrowed = viewer().colorScale->dataRange();
  wheel(viewer().plot, pos, -120);
  EXPECT_NEAR(viewer().colorScale->dataRange().lower, (narrowed.lower - centre) * 1.05 + centre, 1e-9);
}

TEST_F(ColourScaleMouse, DoubleClickResetsTheRangeToTheImage) {
  QSignalSpy ranges(&viewer(), &ImageViewer::valueRangeChanged);
  QTest::mouseDClick(viewer().plot, Qt::LeftButton, Qt::NoModifier, onScale());
  EXPECT_EQ(viewer().colorScale->dataRange(), QCPRange(0, 99));
  ASSERT_EQ(ranges.count(), 1);
  EXPECT_EQ(ranges[0][1].toDouble(), 99.0);
}

TEST_F(ColourScaleMouse, BoundValueRangeKeepsTheWidthInsideTheImageValues) {
  // A range of width 40 that reaches 21 beyond the top value 99 is moved down whole, to 59 .. 99.
  // One wider than the image's values, as in the next call, becomes 0 .. 99.
  viewer().boundValueRange(QCPRange(80, 120));
  EXPECT_EQ(viewer().colorScale->dataRange(), QCPRange(59, 99));
  viewer().boundValueRange(QCPRange(-50, 200));
  EXPECT_EQ(viewer().colorScale->dataRange(), QCPRange(0, 99));
}

}  // namespace
