// The image viewer as the tabs use it: construction, the axes an image gets,
// the cells and the value range, refused images, the 1:1 aspect ratio and the
// saturation highlight.

#include <QLabel>
#include <QMetaMethod>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "common/core/Log.h"
#include "interface/testing/QtPrinters.h"
#include "interface/viewers/image/ImageViewerTestSupport_test.h"
#include "interface/viewers/image/SaturationColorMap.h"
#include "interface/widgets/ScreenScale.h"

namespace {

using imageviewer::test::makeImage;
using imageviewer::test::ShownViewer;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// The micro sign is built from its code point U+00B5, so the comparison does not hang on how the
// source is encoded. The Greek letter mu, U+03BC, looks alike but would not compare equal.
const QString kMicro = QString("(") + QChar(0x00B5) + "m)";

// findChild searches the whole tree of children and returns the first QLabel it meets, or null.
// The tests dereference the result unchecked, so they need the message to be the label found
// first.
QLabel* messageLabel(const ImageViewer& viewer) { return viewer.findChild<QLabel*>(); }

// The tolerance is in the unit of the range passed in. The default suits axis values such as 500;
// extents in metres, such as 5e-4, are compared with 1e-15 instead.
void expectRange(const QCPRange& range, double lower, double upper, double tolerance = 1e-9) {
  EXPECT_NEAR(range.lower, lower, tolerance);
  EXPECT_NEAR(range.upper, upper, tolerance);
}

// The viewer is not put on screen here, so isVisible would be false for plot and label alike.
// isHidden tells which of the two was explicitly hidden.
TEST(ImageViewer, ConstructionShowsTheMessageAndSetsThePlotUp) {
  ImageViewer viewer;
  EXPECT_STREQ(viewer.metaObject()->className(), "ImageViewer");
  EXPECT_TRUE(viewer.plot->isHidden());
  EXPECT_FALSE(messageLabel(viewer)->isHidden());
  EXPECT_EQ(messageLabel(viewer)->alignment(), Qt::AlignCenter);
  EXPECT_EQ(viewer.minimumSize(), QSize(100, 100));
  EXPECT_EQ(viewer.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
  EXPECT_EQ(viewer.sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
  EXPECT_TRUE(viewer.toolTip().startsWith("<html><head/><body><p>Image interactions: <ul><li>Wheel button"));
  EXPECT_TRUE(viewer.toolTip().contains("<li>Double click to reset range</li></ul></p></body></html>"));

  // adjustAspectRatio computes the margins itself and sets them on the axis rectangle. With
  // automatic margins QCustomPlot would replace them at the next layout and the 1:1 ratio would be
  // lost.
  EXPECT_EQ(viewer.plot->axisRect()->autoMargins(), QCP::msNone);
  EXPECT_TRUE(viewer.plot->xAxis2->visible());
  EXPECT_TRUE(viewer.plot->yAxis2->visible());
  EXPECT_EQ(viewer.colorMap->keyAxis(), viewer.plot->xAxis);
  EXPECT_EQ(viewer.colorMap->valueAxis(), viewer.plot->yAxis);
  EXPECT_FALSE(viewer.colorMap->interpolate());
  EXPECT_TRUE(viewer.colorMap->data()->isEmpty());
  EXPECT_EQ(viewer.plot->plotLayout()->element(0, 1), viewer.colorScale);
  EXPECT_EQ(viewer.colorScale->type(), QCPAxis::atRight);
  EXPECT_EQ(viewer.colorMap->colorScale(), viewer.colorScale);
  EXPECT_FALSE(viewer.highlightSaturation);
  EXPECT_EQ(viewer.saturationLevel, -1.0);

  // With no cells in the map, the middle pixel shows the bare background. The same colour is
  // expected for NaN cells further down.
  EXPECT_EQ(viewer.plot->toPixmap(200, 200).toImage().pixelColor(100, 100), QColor(49, 54, 59));
  EXPECT_EQ(viewer.plot->xAxis->label(), "X (m)");
  EXPECT_EQ(viewer.plot->yAxis->label(), "Y (m)");
  for (QCPAxis* axis : {viewer.plot->xAxis, viewer.plot->yAxis, viewer.colorScale->axis()}) {
    EXPECT_EQ(axis->basePen().color().alpha(), 0);
    EXPECT_EQ(axis->labelColor(), QColor(Qt::white));
    EXPECT_EQ(axis->tickLabelColor(), QColor(Qt::white));
    EXPECT_TRUE(axis->labelFont().bold());
    EXPECT_EQ(axis->labelFont().pointSize(), 8);
    EXPECT_EQ(axis->tickLabelFont().pointSize(), 8);
  }
  EXPECT_EQ(viewer.plot->xAxis->grid()->pen().color().alpha(), 0);
  EXPECT_EQ(viewer.plot->yAxis->tickLabelRotation(), 90);
  EXPECT_EQ(viewer.colorScale->axis()->tickLabelRotation(), 45);

  // Signals, then slots, in the order owners connect them by name.
  QStringList methods;
  // Starting at methodOffset leaves out what QWidget and QObject declare. Connections made by name
  // are matched as strings at run time, so a renamed method or changed argument type would still
  // compile; this list catches it.
  for (int i = viewer.metaObject()->methodOffset(); i < viewer.metaObject()->methodCount(); ++i)
    methods << viewer.metaObject()->method(i).methodSignature();
  EXPECT_EQ(methods.join(" ").toStdString(),
            "pixelData(int,int,int,float,float,float) valueRangeChanged(double,double) "
            "histogramChanged(std::pair<std::vector<float>,std::vector<long long> >) "
            "generateHistogram(int,double,double) boundXRange(QCPRange) boundYRange(QCPRange) "
            "boundValueRange(QCPRange) adjustAspectRatio() showContextMenu(QPoint)");
}

// isVisible is true only when the parents are visible too, so this test needs a viewer on screen,
// where the construction test could do with isHidden.
TEST(ImageViewer, AnImageSwapsTheMessageForThePlotAndShowMessageSwapsBack) {
  ShownViewer shown;
  shown.viewer.setMessage("No projection yet");
  EXPECT_EQ(shown.viewer.message(), "No projection yet");
  shown.show(makeImage(8, 4, 1e-5));
  EXPECT_TRUE(shown.viewer.plot->isVisible());
  EXPECT_FALSE(messageLabel(shown.viewer)->isVisible());
  shown.viewer.showMessage();
  EXPECT_FALSE(shown.viewer.plot->isVisible());
  EXPECT_TRUE(messageLabel(shown.viewer)->isVisible());

  // A null image counts as no image even with both resets asked for: the stored pointer becomes
  // null and the message takes the plot's place.
  shown.viewer.setImage(nullptr, true, true);
  EXPECT_EQ(shown.viewer.image(), nullptr);
  EXPECT_TRUE(messageLabel(shown.viewer)->isVisible());
}

TEST(ImageViewer, AxesOfAnImageWithPixelSize) {
  ShownViewer shown;
  shown.show(makeImage(101, 51, 1e-5));
  const ImageViewer& viewer = shown.viewer;
  // Extents run between the centres of the outer pixels. 101 pixels have 100 gaps, so 100 * 1e-5 =
  // 1e-3 m, half on each side of zero; 51 pixels give 50 gaps and 2.5e-4 m a side.
  expectRange(viewer.xScale().extent, -5e-4, 5e-4, 1e-15);
  expectRange(viewer.yScale().extent, -2.5e-4, 2.5e-4, 1e-15);
  EXPECT_EQ(viewer.xScale().unitText, kMicro);
  EXPECT_EQ(viewer.yScale().unitText, kMicro);
  EXPECT_EQ(viewer.plot->xAxis->label(), "X " + kMicro);
  EXPECT_EQ(viewer.plot->yAxis->label(), "Y " + kMicro);
  // The window is wider than the image: both axes show the whole of it.
  expectRange(viewer.plot->xAxis->range(), -500, 500);
  expectRange(viewer.plot->yAxis->range(), -250, 250);
  // placeCells gives the cells the unit of the axes: 5e-4 m at a factor of 1e-6 is 500. Cells left
  // in another unit than the axis would be drawn at the wrong size.
  expectRange(viewer.colorMap->data()->keyRange(), -500, 500);
  expectRange(viewer.colorMap->data()->valueRange(), -250, 250);
  EXPECT_EQ(viewer.colorMap->data()->keySize(), 101);
  EXPECT_EQ(viewer.colorMap->data()->valueSize(), 51);
}

// One pixel (a volume of one voxel) has no distance between first and last
// centre: the axes reach its edges, in the unit of its half width.
TEST(ImageViewer, AxesOfASinglePixelReachItsEdges) {
  ShownViewer shown;
  shown.show(makeImage(1, 1, 1.0));
  const ImageViewer& viewer = shown.viewer;
  expectRange(viewer.xScale().extent, -0.5, 0.5, 1e-15);
  EXPECT_EQ(viewer.plot->xAxis->label(), "X (cm)");
  EXPECT_EQ(viewer.plot->yAxis->label(), "Y (cm)");
  // The half width of 0.5 m is shown in centimetres, a factor of 0.01, hence 50.
  expectRange(viewer.plot->xAxis->range(), -50, 50);
  expectRange(viewer.plot->yAxis->range(), -50, 50);
  expectRange(viewer.colorMap->data()->keyRange(), -50, 50);
}

TEST(ImageViewer, AxesOfAnImageWithoutPixelSize) {
  ShownViewer shown;
  shown.show(makeImage(101, 51, 1e-5));
  // Without a pixel size, takeExtents replaces both scales with pixel scales but hands resetView
  // back unchanged. False therefore leaves the drawn axes alone although the scales behind them
  // have changed.
  shown.show(makeImage(11, 6, 0.0), /*resetView=*/false);
  // Without resetView the axes keep the earlier image's ranges and labels.
  expectRange(shown.viewer.plot->xAxis->range(), -500, 500);
  EXPECT_EQ(shown.viewer.plot->xAxis->label(), "X " + kMicro);
  EXPECT_EQ(shown.viewer.plot->yAxis->label(), "Y " + kMicro);
  // A missing pixel size is held as -1, which fails the test for metres in resetView. It also
  // makes takeExtents treat a later image with a pixel size as a new extent.
  EXPECT_EQ(shown.viewer.xScale().pixelSize, -1.0);
  EXPECT_EQ(shown.viewer.xScale().unitText, "");

  shown.show(makeImage(11, 6, 0.0), /*resetView=*/true);
  // Pixel axes count gaps between centres as well: 11 pixels reach from -5 to 5 and 6 pixels from
  // -2.5 to 2.5.
  expectRange(shown.viewer.plot->xAxis->range(), -5, 5);
  expectRange(shown.viewer.plot->yAxis->range(), -2.5, 2.5);
  // The empty unit is put into the pattern "X %1", which leaves the trailing space.
  EXPECT_EQ(shown.viewer.plot->xAxis->label(), "X ");
  EXPECT_EQ(shown.viewer.plot->yAxis->label(), "Y ");
  EXPECT_EQ(shown.viewer.xScale().unitFactor, 1.0);
}

TEST(ImageViewer, ANewExtentResetsTheViewAndTheSameOneKeepsIt) {
  ShownViewer shown;
  shown.show(makeImage(301, 301, 1e-5));
  // The image reaches 1.5 mm to each side, so this range lies inside it and is not clipped.
  // boundAxis then picks the unit anew from 5e-4 m, which turns the x axis to micrometres.
  shown.viewer.boundXRange(QCPRange(-0.5, 0.5));  // mm
  // Each axis has its own scale, so y is still in millimetres here although x has just changed its
  // unit.
  shown.viewer.boundYRange(QCPRange(-0.5, 0.5));
  shown.viewer.adjustAspectRatio();
  const QCPRange zoomed = shown.viewer.plot->xAxis->range();

  // The same size and pixel size give equal extents, so takeExtents keeps the unit factors the
  // zoom chose and asks for no reset. The range read before must come back.
  shown.show(makeImage(301, 301, 1e-5), /*resetView=*/false);
  expectRange(shown.viewer.plot->xAxis->range(), zoomed.lower, zoomed.upper, 1e-6);

  // Doubling the pixel size moves the extent to 300 * 2e-5 / 2 = 3e-3 m. takeExtents then reports
  // a reset even though the caller passed false, since the old zoom belongs to other lengths.
  shown.show(makeImage(301, 301, 2e-5), /*resetView=*/false);
  expectRange(shown.viewer.xScale().extent, -3e-3, 3e-3, 1e-15);
  expectRange(shown.viewer.plot->xAxis->range(), -3, 3);
  EXPECT_EQ(shown.viewer.plot->xAxis->label(), "X (mm)");
}

TEST(ImageViewer, CellsHoldThePixelsRowByRow) {
  ShownViewer shown;
  shown.show(makeImage(5, 3, 1e-3));
  QCPColorMapData* cells = shown.viewer.colorMap->data();
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 5; ++column) EXPECT_EQ(cells->cell(column, row), row * 5 + column);
  // The last pixel holds 2 * 5 + 4 = 14. As the values all differ, a swap of rows and columns
  // would show in the loop above.
  expectRange(shown.viewer.valueRange(), 0, 14);
}

TEST(ImageViewer, LogDisplayShowsTheLogarithmAndLeavesOutPixelsWithout) {
  ShownViewer shown;
  shown.viewer.setLogDisplay(true);
  // The two values without a usable logarithm come first, then 1 and 10, whose natural logarithms
  // are 0 and about 2.303.
  const float values[] = {-1.0f, 0.0f, 1.0f, 10.0f};
  shown.show(makeImage(4, 1, 1e-3, [&](std::size_t c, std::size_t) { return values[c]; }));
  QCPColorMapData* cells = shown.viewer.colorMap->data();
  EXPECT_TRUE(std::isnan(cells->cell(0, 0)));
  // Zero must become NaN, not minus infinity: SaturationColorMap would paint minus infinity in the
  // gradient's lowest colour, while NaN leaves the background showing.
  EXPECT_TRUE(std::isnan(cells->cell(1, 0)));
  EXPECT_EQ(cells->cell(2, 0), 0.0);
  EXPECT_NEAR(cells->cell(3, 0), std::log(10.0), 1e-6);
  expectRange(shown.viewer.valueRange(), 0, std::log(10.0), 1e-6);
}

TEST(ImageViewer, TheValueRangeComesFromFiniteValues) {
  ShownViewer shown;
  const float values[] = {kNaN, std::numeric_limits<float>::infinity(), 2.0f,
                          -std::numeric_limits<float>::infinity(), 7.0f};
  shown.show(makeImage(5, 1, 1e-3, [&](std::size_t c, std::size_t) { return values[c]; }));
  // Only 2 and 7 count. An infinite bound would leave the gradient no usable scale, so the colour
  // scale must get the finite range as well.
  expectRange(shown.viewer.valueRange(), 2, 7);
  expectRange(shown.viewer.colorScale->dataRange(), 2, 7);
}

TEST(ImageViewer, AnImageWithoutFiniteValueLeavesTheColourRange) {
  ShownViewer shown;
  shown.show(makeImage(4, 4, 1e-3));
  // The spy is made after the first image, whose own announcement is therefore not counted. That
  // image set the range to 0 .. 15, which has to survive the next one.
  QSignalSpy ranges(&shown.viewer, &ImageViewer::valueRangeChanged);
  shown.show(makeImage(4, 4, 1e-3, [](std::size_t, std::size_t) { return kNaN; }));
  EXPECT_EQ(ranges.count(), 0);
  expectRange(shown.viewer.colorScale->dataRange(), 0, 15);
  expectRange(shown.viewer.valueRange(), 0, 15);
}

TEST(ImageViewer, TheColourRangeFollowsTheImageOnlyWhenAsked) {
  ShownViewer shown;
  // Set ahead of the spy, because setting the range on the colour scale is itself announced, as
  // the end of this test shows.
  shown.viewer.colorScale->setDataRange(QCPRange(-1, 1));
  QSignalSpy ranges(&shown.viewer, &ImageViewer::valueRangeChanged);
  shown.show(makeImage(4, 4, 1e-3), true, /*resetValueRange=*/false);
  EXPECT_EQ(ranges.count(), 0);
  expectRange(shown.viewer.colorScale->dataRange(), -1, 1);

  shown.show(makeImage(4, 4, 1e-3), true, /*resetValueRange=*/true);
  // Exactly one signal is expected although the range also changes on the colour scale. ASSERT
  // stops the test on a wrong count, before ranges[0] could be read from an empty list.
  ASSERT_EQ(ranges.count(), 1);
  EXPECT_EQ(ranges[0][0].toDouble(), 0.0);
  EXPECT_EQ(ranges[0][1].toDouble(), 15.0);
  // The same range again is still announced, once.
  shown.show(makeImage(4, 4, 1e-3), true, /*resetValueRange=*/true);
  // QCPColorScale emits its own signal only when the range differs, so the announcement of an
  // equal range has to come from the viewer.
  EXPECT_EQ(ranges.count(), 2);

  // The owner setting the contrast is announced too.
  shown.viewer.colorScale->setDataRange(QCPRange(3, 4));
  EXPECT_EQ(ranges.count(), 3);
}

// The name is looked for in the message and the log and also becomes the suffix of the test's
// name, so it may hold only letters, digits and underscores.
struct RefusedCase {
  ImageDataType type;
  const char* name;
};

class RefusedImage : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedImage, IsNotReadAndSaysWhy) {
  ShownViewer shown;
  // An accepted image comes first, so the refusal has a visible plot to hide and a stored image to
  // drop.
  shown.show(makeImage(4, 4, 1e-3));
  kvr::log::CaptureSink log;
  // No voxels behind the sizes: reading any would crash the test.
  auto image = std::make_shared<MemoryImage>();
  // The sizes are valid on purpose: the refusal can then rest on the type alone and not on the
  // check for an image without pixels.
  image->type = GetParam().type;
  image->sizeX = 640;
  image->sizeY = 480;
  image->sizeZ = 1;
  shown.viewer.setImage(image, true, true);
  EXPECT_FALSE(shown.viewer.plot->isVisible());
  EXPECT_TRUE(messageLabel(shown.viewer)->isVisible());
  EXPECT_TRUE(shown.viewer.message().contains(GetParam().name)) << shown.viewer.message().toStdString();
  EXPECT_TRUE(shown.viewer.message().contains("not supported"));
  EXPECT_TRUE(log.contains(std::string("type ") + GetParam().name));
  EXPECT_EQ(shown.viewer.image(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(ImageViewer, RefusedImage,
                         ::testing::Values(RefusedCase{ImageDataType::Int16, "int16"},
                                           RefusedCase{ImageDataType::UInt8, "uint8"},
                                           RefusedCase{ImageDataType::Float64, "float64"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ImageViewer, AnImageWithoutPixelsIsRefused) {
  ShownViewer shown;
  // Float32 is the type that is accepted elsewhere in these tests, so here the zero sizes are the
  // reason for the refusal.
  auto image = allocateMemoryImage(ImageDataType::Float32, 0, 0, 0);
  shown.viewer.setImage(image, true, true);
  EXPECT_TRUE(messageLabel(shown.viewer)->isVisible());
  EXPECT_TRUE(shown.viewer.message().contains("no pixels"));
}

// Screen pixels per metre on each axis of the plot area.
std::pair<double, double> pixelsPerMetre(const ImageViewer& viewer) {
  // The inner rectangle is measured, without the margins. Each range is turned into metres by its
  // own factor, since the axes may show different units: 600 pixels for 1000 micrometres are 6e5
  // pixels per metre.
  const QRect area = viewer.plot->axisRect()->rect();
  return {area.width() / (viewer.plot->xAxis->range().size() * viewer.xScale().unitFactor),
          area.height() / (viewer.plot->yAxis->range().size() * viewer.yScale().unitFactor)};
}

struct AspectCase {
  const char* name;
  QSize window;
  std::size_t sizeX;
  std::size_t sizeY;
  bool zoomed;
};

class AspectRatio : public ::testing::TestWithParam<AspectCase> {};

TEST_P(AspectRatio, MakesOneMetreAsLongOnBothAxes) {
  const AspectCase& c = GetParam();
  // axisThickness multiplies the font heights by this factor, so the margins would otherwise vary
  // with the screen the test runs on.
  overrideScreenScaleFactor(1.0f);
  ShownViewer shown(c.window);
  shown.show(makeImage(c.sizeX, c.sizeY, 1e-5));
  if (c.zoomed) {
    shown.viewer.boundXRange(QCPRange(-100, 50));
    shown.viewer.boundYRange(QCPRange(-20, 40));
    shown.viewer.adjustAspectRatio();
    // Drawing measures the colour scale's tick labels anew and can move the axis rectangle.
    // readjustAfterLayout then redoes the margins, so the lengths are read only after a replot.
    shown.viewer.plot->replot();
  }
  const ImageViewer& viewer = shown.viewer;
  const auto [alongX, alongY] = pixelsPerMetre(viewer);
  // Whole screen pixels: the plot area is truncated, so one pixel of slack.
  const double slack = 1.0 / std::min(viewer.plot->axisRect()->rect().width(), viewer.plot->axisRect()->rect().height());
  EXPECT_NEAR(alongX / alongY, 1.0, 1.5 * slack)
      << "area " << viewer.plot->axisRect()->rect().width() << " x " << viewer.plot->axisRect()->rect().height()
      << ", outer " << viewer.plot->axisRect()->outerRect().width() << " x "
      << viewer.plot->axisRect()->outerRect().height() << ", x " << viewer.plot->xAxis->range().lower << " .. "
      << viewer.plot->xAxis->range().upper << ", y " << viewer.plot->yAxis->range().lower << " .. "
      << viewer.plot->yAxis->range().upper;

  // Never beyond the pixel centres.
  const QCPRange x = viewer.plot->xAxis->range();
  const QCPRange y = viewer.plot->yAxis->range();
  EXPECT_GE(x.lower * 1e-6, viewer.xScale().extent.lower - 1e-12);
  EXPECT_LE(x.upper * 1e-6, viewer.xScale().extent.upper + 1e-12);
  EXPECT_GE(y.lower * 1e-6, viewer.yScale().extent.lower - 1e-12);
  EXPECT_LE(y.upper * 1e-6, viewer.yScale().extent.upper + 1e-12);

  // The room left over is shared on both sides, and the plot area fills the
  // window along at least one axis.
  const QMargins margins = viewer.plot->axisRect()->margins();
  // adjustAspectRatio adds half the spare room to fixed margins. The test takes the fixed part as
  // 10 on the right and nothing at the top, which leaves the two halves.
  const int restX = margins.right() - 10;
  const int restY = margins.top();
  EXPECT_GE(restX, 0);
  EXPECT_GE(restY, 0);
  EXPECT_GT(margins.left() - restX, 0);    // the left axis' thickness
  EXPECT_GT(margins.bottom() - restY, 0);  // the bottom axis'
  // The axis that sets the scale fills its whole length except for truncation, and a lost pixel
  // halves to 0 in integer division. The other axis may keep a large rest.
  EXPECT_LE(std::min(restX, restY), 1);

  // The area may be one pixel wider than the computed plot width.
  auto expectTicks = [](const QCPAxis* axis, int length) {
    const int ticks = axis->ticker()->tickCount();
    EXPECT_EQ(ticks % 2, 1);
    // With 700 pixels free and a plot width of 599, the spare 101 halves to 50 and the area
    // becomes 600. The ticks were counted from 599 / 100 = 5, not from 600 / 100 = 6.
    EXPECT_TRUE(ticks == imageviewer::oddTickCount(length / 100) ||
                ticks == imageviewer::oddTickCount((length - 1) / 100))
        << ticks << " ticks for " << length << " pixels";
  };
  const QRect area = viewer.plot->axisRect()->rect();
  expectTicks(viewer.plot->xAxis, area.width());
  expectTicks(viewer.plot->xAxis2, area.width());
  expectTicks(viewer.plot->yAxis, area.height());
  expectTicks(viewer.plot->yAxis2, area.height());
  // The override outlives this test, so it is taken back for the ones that follow. The checks
  // above are EXPECT, which do not return early, so this line is reached after a failed one too.
  overrideScreenScaleFactor(std::nullopt);
}

// The cases take both branches of adjustAspectRatio. A square image in the wide window has width
// to spare, so the height sets the scale; in the tall window, and for the wide image in a square
// one, the width does.
INSTANTIATE_TEST_SUITE_P(ImageViewer, AspectRatio,
                         ::testing::Values(AspectCase{"WideWindow", {900, 400}, 101, 101, false},
                                           AspectCase{"TallWindow", {400, 800}, 101, 101, false},
                                           AspectCase{"WideImage", {600, 600}, 400, 50, false},
                                           AspectCase{"ZoomedIn", {700, 500}, 301, 301, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ImageViewer, ZoomedInTheViewGrowsToFillTheWindow) {
  // A square window and a zoomed range twice as wide as high: the height grows.
  ShownViewer shown(QSize(600, 600));
  shown.show(makeImage(301, 301, 1e-5));
  shown.viewer.boundXRange(QCPRange(-1.2, 1.2));  // mm
  shown.viewer.boundYRange(QCPRange(-0.6, 0.6));
  shown.viewer.adjustAspectRatio();
  // The axes are compared in metres because zooming picks a unit for each of them separately.
  const QCPRange x = imageviewer::inMetres(shown.viewer.plot->xAxis->range(), shown.viewer.xScale().unitFactor);
  const QCPRange y = imageviewer::inMetres(shown.viewer.plot->yAxis->range(), shown.viewer.yScale().unitFactor);
  // The x axis sets the scale and so keeps its 2.4 mm. Only y grows, beyond its 1.2 mm but short
  // of the image's full 3 mm, and equally on both sides of zero.
  EXPECT_NEAR(x.size(), 2.4e-3, 1e-12);
  EXPECT_GT(y.size(), 1.2e-3);
  EXPECT_LT(y.size(), 3e-3);
  EXPECT_NEAR(y.center(), 0.0, 1e-12);
}

TEST(ImageViewer, APixmapOfAnotherSizeLeavesTheViewOnScreen) {
  ShownViewer shown(QSize(700, 500));
  shown.show(makeImage(301, 301, 1e-5));
  shown.viewer.boundXRange(QCPRange(-1.2, 1.2));  // mm
  shown.viewer.adjustAspectRatio();
  shown.viewer.plot->replot();
  const QCPRange x = shown.viewer.plot->xAxis->range();
  const QCPRange y = shown.viewer.plot->yAxis->range();
  const QMargins margins = shown.viewer.plot->axisRect()->margins();
  (void)shown.viewer.plot->toPixmap(300, 900);
  // The comparison is exact, since readjustAfterLayout returns at once while the viewport differs
  // from the widget's rectangle. Without that return, ranges and margins would be made for 300 x
  // 900.
  EXPECT_EQ(shown.viewer.plot->xAxis->range(), x);
  EXPECT_EQ(shown.viewer.plot->yAxis->range(), y);
  EXPECT_EQ(shown.viewer.plot->axisRect()->margins(), margins);
}

QColor colourAt(ImageViewer& viewer, double x, double y) {
  // Callers assign the highlight fields directly, with no call that announces it, so a change has
  // to be picked up while drawing.
  viewer.plot->replot();
  const QImage image = viewer.plot->toPixmap().toImage();
  return image.pixelColor(imageviewer::test::pixelOf(viewer, x, y));
}

TEST(ImageViewer, SaturatedPixelsAreHighlightedWhenAsked) {
  ShownViewer shown(QSize(500, 500));
  // Columns of 0, 1, 2, 3 counts; the colour range stops at 2.
  shown.show(makeImage(4, 4, 0.0, [](std::size_t c, std::size_t) { return static_cast<float>(c); }));
  // With the range ending at 2, columns 2 and 3 both get the gradient's top colour. Only the
  // highlight can tell them apart.
  shown.viewer.colorScale->setDataRange(QCPRange(0, 2));
  ImageViewer& viewer = shown.viewer;
  const QColor highlight = SaturationColorMap::highlightColor();
  // Cells are centred on -1.5, -0.5, 0.5 and 1.5 pixels.
  EXPECT_NE(colourAt(viewer, 1.25, 0), highlight);

  viewer.highlightSaturation = true;
  viewer.saturationLevel = 3;
  // Column 3 covers 1 to 2, but the view ends at its centre, 1.5, so the probe at 1.25 lies in its
  // visible half.
  EXPECT_EQ(colourAt(viewer, 1.25, 0), highlight);  // column 3
  EXPECT_NE(colourAt(viewer, 0.5, 0), highlight);   // column 2: as bright, not saturated
  EXPECT_NE(colourAt(viewer, -1.25, 0), highlight);

  // Taken as a threshold, -1 would highlight the whole image, as all its values are 0 or more.
  viewer.saturationLevel = -1;  // no level: no highlight
  EXPECT_NE(colourAt(viewer, 1.25, 0), highlight);
  // The threshold is inclusive: a cell equal to the level is already saturated.
  viewer.saturationLevel = 2;
  EXPECT_EQ(colourAt(viewer, 0.5, 0), highlight);
  viewer.highlightSaturation = false;
  EXPECT_NE(colourAt(viewer, 0.5, 0), highlight);
}

// Cells that are no finite number, by one rule for radiographs and slices:
// +inf in the gradient's highest colour and -inf in its lowest whatever the
// contrast, NaN not drawn (the background shows through, as beside the
// image); finite values keep the gradient. The saturation highlight, asked
// for, takes +inf as saturated.
TEST(ImageViewer, InfinitiesTakeTheGradientsEndsAndNaNIsNotDrawn) {
  ShownViewer shown(QSize(500, 500));
  const float values[] = {kNaN, -std::numeric_limits<float>::infinity(), 1.0f, 3.0f,
                          std::numeric_limits<float>::infinity()};
  shown.show(makeImage(5, 5, 0.0, [&](std::size_t c, std::size_t) { return values[c]; }));
  ImageViewer& viewer = shown.viewer;
  // Cells are centred on -2, -1, 0, 1 and 2 pixels; the view ends at the outer centres.
  const QColor background(49, 54, 59), black(Qt::black), white(Qt::white);
  // One range fits the finite values, one is narrower and one far wider. Under -10 .. 10 the value
  // 3 sits at 13 / 20 = 0.65 of the gradient, yet the infinities must keep its ends.
  for (const QCPRange contrast : {QCPRange(1, 3), QCPRange(1.5, 2.5), QCPRange(-10, 10)}) {
    SCOPED_TRACE(contrast.lower);
    viewer.colorScale->setDataRange(contrast);
    EXPECT_EQ(colourAt(viewer, -1.75, 0), background);
    EXPECT_EQ(colourAt(viewer, -1, 0), black);
    EXPECT_EQ(colourAt(viewer, 1.75, 0), white);
  }
  viewer.colorScale->setDataRange(QCPRange(1, 3));
  EXPECT_EQ(colourAt(viewer, 0, 0), black);
  EXPECT_EQ(colourAt(viewer, 1, 0), white);
  viewer.setColormap(1);  // "Hot": its ends are not black and white
  // The contrast is still 1 .. 3, so the finite cells 1 and 3 lie at the gradient's ends.
  // Comparing the infinities with them needs no knowledge of the colours of this map.
  EXPECT_EQ(colourAt(viewer, 1.75, 0), colourAt(viewer, 1, 0));
  EXPECT_EQ(colourAt(viewer, -1, 0), colourAt(viewer, 0, 0));
  viewer.highlightSaturation = true;
  // The level lies above the finite values, so plus infinity alone reaches it. NaN compares false
  // with any threshold and stays undrawn.
  viewer.saturationLevel = 100;
  EXPECT_EQ(colourAt(viewer, 1.75, 0), SaturationColorMap::highlightColor());
  EXPECT_EQ(colourAt(viewer, -1.75, 0), background);
}

}  // namespace
