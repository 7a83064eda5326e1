// The table delegate's line colour, the clickable label, the zooming view and
// the busy indicator.

#include "interface/widgets/ClickableQLabel.h"
#include "interface/widgets/CustomView.h"
#include "interface/widgets/DrawFirstColumnWithoutBorderDelegate.h"
#include "interface/widgets/QProgressIndicator.h"

#include <QApplication>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

// Surrounds the wanted #202020 with near misses: a grid line colour in another rule, an earlier
// border in the same rule, a border-radius without a colour, and a border in the :selected rule
// after it.
const QString kSheetWithRule =
    "QTableWidget {\n"
    "  gridline-color: #101010;\n"
    "}\n"
    "QTableWidget::item {\n"
    "  border: 1px solid #303030;\n"
    "  border-radius: 2px;\n"
    "  padding: 2px;\n"
    "  border-bottom: 1px solid #202020;\n"
    "}\n"
    "QTableWidget::item:selected {\n"
    "  border: 1px solid #ff0000;\n"
    "}\n";

// Beyond the full sheet this covers a missing semicolon, a border in the rule of the table instead
// of its items, an empty sheet, and an item rule without a border followed by another widget's
// rule that has one.
TEST(TableItemBorderColor, TheLastBorderColourOfTheFirstRule) {
  EXPECT_EQ(tableItemBorderColor(kSheetWithRule), QColor("#202020"));
  EXPECT_EQ(tableItemBorderColor("QTableWidget::item {\nborder: 1px solid #abcdef\n}"), QColor("#abcdef"))
      << "without a semicolon the colour runs to the end of the line";
  EXPECT_FALSE(tableItemBorderColor("QTableWidget {\n  border: 1px solid #303030;\n}\n").isValid());
  EXPECT_FALSE(tableItemBorderColor("").isValid());
  EXPECT_FALSE(tableItemBorderColor("QTableWidget::item {\n}\nQLabel {\n border: 1px solid #303030;\n}")
                   .isValid())
      << "the rule ends at its brace";
}

// The style sheet belongs to the whole application, so it is cleared after each test; otherwise it
// would restyle the widgets of the tests that follow.
class AppStyleSheet : public ::testing::Test {
protected:
  void TearDown() override { qApp->setStyleSheet({}); }
};

// Paints one cell of a 40 x 12 table into an image cleared to white.
QImage paintCell(const DrawFirstColumnWithoutBorderDelegate& delegate) {
  QStandardItemModel model(1, 1);
  model.setData(model.index(0, 0), "Al");
  QImage image(40, 14, QImage::Format_ARGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  QStyleOptionViewItem option;
  // The cell starts at y = 1, which leaves row 0 white to reveal any drawing above the cell.
  option.rect = QRect(0, 1, 40, 12);
  delegate.paint(&painter, option, model.index(0, 0));
  return image;
}

TEST_F(AppStyleSheet, DelegateDrawsTheTopEdgeInTheStyleSheetsBorderColour) {
  // Set before the delegate is constructed, so the sheet is in place whenever the delegate looks
  // for its colour.
  qApp->setStyleSheet(kSheetWithRule);
  DrawFirstColumnWithoutBorderDelegate delegate;
  EXPECT_EQ(delegate.lineColor(), QColor("#202020"));
  const QImage cell = paintCell(delegate);
  // Both ends and the middle of the 40 pixel wide cell, so a line that stops short is noticed.
  for (int x : {0, 20, 39}) EXPECT_EQ(cell.pixel(x, 1), qRgb(0x20, 0x20, 0x20)) << "x " << x;
  EXPECT_EQ(cell.pixel(20, 0), qRgb(255, 255, 255)) << "above the cell";
  EXPECT_NE(cell.pixel(5, 7), qRgb(0x20, 0x20, 0x20)) << "only the top edge";
}

TEST_F(AppStyleSheet, WithoutTheRuleTheColourStaysInvalid) {
  qApp->setStyleSheet("QLabel { color: #ffffff; }");
  DrawFirstColumnWithoutBorderDelegate delegate;
  EXPECT_FALSE(delegate.lineColor().isValid());
}

TEST(ClickableQLabel, LooksLikeALinkAndEmitsClickedWhenPressed) {
  ClickableQLabel label;
  label.setText("Open the manual");
  const QColor highlight = label.palette().color(QPalette::Highlight);
  // A palette holds a colour for each group, so a link coloured in one group alone would change
  // its look when its window loses focus or it is disabled.
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
    EXPECT_EQ(label.palette().color(group, QPalette::WindowText), highlight);
  EXPECT_TRUE(label.testAttribute(Qt::WA_Hover));
  EXPECT_TRUE(label.autoFillBackground());

  // Enter and Leave are sent by hand, so the result does not depend on where the real pointer is.
  QEvent enter(QEvent::Enter);
  QApplication::sendEvent(&label, &enter);
  EXPECT_EQ(label.palette().color(QPalette::WindowText), label.palette().color(QPalette::HighlightedText));
  EXPECT_EQ(label.cursor().shape(), Qt::PointingHandCursor);
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(&label, &leave);
  EXPECT_EQ(label.palette().color(QPalette::WindowText), highlight);
  EXPECT_EQ(label.cursor().shape(), Qt::PointingHandCursor);

  QSignalSpy clicked(&label, &ClickableQLabel::clicked);
  // There is no release: the signal has to come with the press itself.
  QTest::mousePress(&label, Qt::LeftButton);
  EXPECT_EQ(clicked.count(), 1);
}

// Sends one wheel event to the viewport, the widget that receives the mouse input of a
// QGraphicsView. A delta of 120 is one notch of a common wheel, and a negative one turns it back.
void wheel(CustomView& view, int delta) {
  const QPointF at(30, 20);
  QWheelEvent event(at, view.viewport()->mapToGlobal(at.toPoint()), {}, {0, delta}, Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(view.viewport(), &event);
}

TEST(CustomView, WheelZoomsAndTheLeftButtonPans) {
  QGraphicsScene scene(0, 0, 1000, 1000);
  CustomView view;
  view.setScene(&scene);
  view.resize(200, 150);
  view.show();
  // The events below are given in viewport coordinates, so the view has to be on screen with its
  // final size first; ASSERT ends the test if it never gets there.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));

  wheel(view, 120);
  EXPECT_DOUBLE_EQ(view.transform().m11(), 1.15);
  EXPECT_DOUBLE_EQ(view.transform().m22(), 1.15);
  EXPECT_EQ(view.transformationAnchor(), QGraphicsView::AnchorUnderMouse);
  // One notch in and two out leave 1.15 / 1.15 / 1.15, that is 1 / 1.15 or about 0.87. The
  // repeated products round, hence the tolerance.
  wheel(view, -120);
  wheel(view, -120);
  EXPECT_NEAR(view.transform().m11(), 1 / 1.15, 1e-12);

  EXPECT_EQ(view.dragMode(), QGraphicsView::NoDrag);
  // The hand drag mode lasts only from press to release, so both changes are checked around one
  // drag.
  QTest::mousePress(view.viewport(), Qt::LeftButton, {}, {50, 50});
  EXPECT_EQ(view.dragMode(), QGraphicsView::ScrollHandDrag);
  QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, {60, 60});
  EXPECT_EQ(view.dragMode(), QGraphicsView::NoDrag);
}

// Leaves out the window background, so a pixel with any opacity belongs to a bar and inkedPixels
// can count it.
QImage paint(QProgressIndicator& indicator) {
  QImage image(indicator.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  indicator.render(&image, {}, {}, QWidget::DrawChildren);
  return image;
}

int inkedPixels(const QImage& image) {
  int n = 0;
  // The comparison binds tighter than +=, so each inked pixel adds 1 and each clear one 0.
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) n += qAlpha(image.pixel(x, y)) > 0;
  return n;
}

// Takes one indicator through never started, running, stopped and shown while stopped. The steps
// build on each other: the image kept while running is compared again after the stop.
TEST(QProgressIndicator, PaintsOnlyWhileRunningOrWhenShownStopped) {
  QProgressIndicator indicator;
  indicator.resize(40, 40);
  indicator.setColor(Qt::red);
  EXPECT_FALSE(indicator.isAnimated());
  EXPECT_EQ(inkedPixels(paint(indicator)), 0);

  indicator.startAnimation();
  EXPECT_TRUE(indicator.isAnimated());
  const QImage running = paint(indicator);
  EXPECT_GT(inkedPixels(running), 100);
  // The square covers pixels 17 to 22 both ways, around the centre of the 40 x 40 widget.
  EXPECT_EQ(inkedPixels(running.copy(17, 17, 6, 6)), 0) << "the bars leave the centre free";
  // A new delay must not stop a running animation; the same call further down must not start a
  // stopped one.
  indicator.setAnimationDelay(80);
  EXPECT_TRUE(indicator.isAnimated());
  EXPECT_EQ(indicator.animationDelay(), 80);

  indicator.stopAnimation();
  EXPECT_EQ(inkedPixels(paint(indicator)), 0);
  indicator.setDisplayedWhenStopped(true);
  // No event loop runs between start and stop, so no tick turns the bars and the two images can
  // match pixel for pixel.
  EXPECT_EQ(paint(indicator), running) << "stopped at the angle where it started";
  indicator.setAnimationDelay(20);
  EXPECT_FALSE(indicator.isAnimated());

  EXPECT_EQ(indicator.sizeHint(), QSize(600, 700));
  // The height follows the width, which keeps the circle's area square.
  EXPECT_EQ(indicator.heightForWidth(33), 33);
  // Under a Fixed policy a layout takes the width of the size hint as it is, neither stretching
  // nor shrinking it.
  EXPECT_EQ(indicator.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
  EXPECT_EQ(indicator.focusPolicy(), Qt::NoFocus);
}

}  // namespace
