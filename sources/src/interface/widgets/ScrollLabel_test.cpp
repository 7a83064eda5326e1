// The ticker label: still when its text fits, scrolling when it is too wide,
// and the switch that takes effect at the next update.

#include "interface/widgets/ScrollLabel.h"

#include <QFontMetrics>
#include <QImage>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

#include "interface/testing/QtPrinters.h"

namespace {

const QString kLong = "/data/projects/2024/tomography/aluminium-foam/scan.vexa";

// Draws without the window background, so the pixels that are not transparent come from the
// label's own painting; lastInkedColumn relies on that.
QImage render(ScrollLabel& label) {
  QImage image(label.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  label.render(&image, {}, {}, QWidget::DrawChildren);
  return image;
}

// Right-most column holding ink, -1 for none.
int lastInkedColumn(const QImage& image) {
  for (int x = image.width() - 1; x >= 0; --x)
    for (int y = 0; y < image.height(); ++y)
      if (qAlpha(image.pixel(x, y)) > 0) return x;
  return -1;
}

// Builds the label's font a second time, since its own labelFont is private; size and weight must
// match for the widths computed here to hold.
QFont labelFont(int size, bool bold) {
  QFont font;
  font.setPointSize(size);
  font.setWeight(bold ? QFont::Bold : QFont::Normal);
  return font;
}

// The timer is private but is a QObject child of the label, so it can be found from outside.
bool ticking(const ScrollLabel& label) { return label.findChild<QTimer*>()->isActive(); }

class ScrollLabelTest : public ::testing::Test {
protected:
  ScrollLabel label;
  void SetUp() override {
    label.resize(120, 20);
    label.show();  // a hidden widget gets its resize events only when shown
  }
  // Calls the slot directly, so the offset moves by exactly n steps without waiting 30 ms for
  // each.
  void tick(int n) {
    for (int i = 0; i < n; ++i) label.timer_timeout();
  }
};

TEST_F(ScrollLabelTest, ATextThatFitsIsDrawnOnceAndStandsStill) {
  QSignalSpy changed(&label, &ScrollLabel::labelTextChanged);
  label.setText("scan");
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(changed.at(0).at(0).toString(), "scan");
  EXPECT_FALSE(label.isTextTooWide());
  EXPECT_FALSE(ticking(label));
  EXPECT_EQ(label.findChild<QTimer*>()->interval(), 30);

  const int textWidth = QFontMetrics(labelFont(8, false)).horizontalAdvance("scan");
  const int ink = lastInkedColumn(render(label));
  EXPECT_GT(ink, textWidth / 2);
  // A separator or second copy would put ink beyond the text's own width; one pixel is allowed for
  // the glyph edges.
  EXPECT_LE(ink, textWidth + 1) << "no separator, no second copy";
}

TEST_F(ScrollLabelTest, ATooWideTextWaitsThenScrollsWithThePeriodOfTextAndSeparator) {
  label.setText(kLong);
  EXPECT_TRUE(label.isTextTooWide());
  EXPECT_TRUE(ticking(label));

  const QImage waiting = render(label);
  EXPECT_GT(lastInkedColumn(waiting), label.width() - 16) << "the text runs into the right fade";
  // The ticker starts at -32, so 31 ticks bring it to -1: the text has not moved and the left edge
  // is not yet faded.
  tick(31);
  EXPECT_EQ(render(label), waiting) << "still waiting at offset -1";
  // Offset 0 draws the text at the same place, but paintEvent fades the left edge from here on, so
  // the images differ.
  tick(1);
  const QImage atZero = render(label);
  EXPECT_NE(atZero, waiting) << "the left edge fades once the text moves";
  tick(1);
  EXPECT_NE(render(label), atZero);

  const QFontMetrics metrics(labelFont(8, false));
  const int period = metrics.horizontalAdvance(kLong) + metrics.horizontalAdvance("  -  ");
  // The offset stands at 1, so period - 1 more ticks make it one whole period, which paintEvent
  // reduces to 0.
  tick(period - 1);
  EXPECT_EQ(render(label), atZero) << "one whole period later";
}

TEST_F(ScrollLabelTest, TurningScrollingOffTakesEffectAtTheNextUpdate) {
  label.setText(kLong);
  ASSERT_TRUE(ticking(label));
  label.setScrolling(false);
  EXPECT_TRUE(ticking(label)) << "the running timer is left alone";
  // With scrolling on, 40 ticks would take the offset from -32 to 8; here it stays at -32, so the
  // next 40 change nothing either.
  tick(40);
  const QImage stopped = render(label);
  tick(40);
  EXPECT_EQ(render(label), stopped) << "ticks no longer move the text";

  // The resize runs updateScrolling, which stops the timer and, with scrolling off, does not start
  // it again although the text is still too wide.
  label.resize(110, 20);
  EXPECT_FALSE(ticking(label));
  EXPECT_TRUE(label.isTextTooWide());
  label.setScrolling(true);
  // Setting the same text again is enough to restart the ticker, because setText does not compare
  // it with the old one.
  label.setText(kLong);
  EXPECT_TRUE(ticking(label));
  label.resize(2000, 20);
  EXPECT_FALSE(ticking(label)) << "wide enough now";
}

TEST_F(ScrollLabelTest, FontSizeAndWeightSetTheMinimumSize) {
  EXPECT_EQ(label.text(), "");
  EXPECT_EQ(label.separator(), "  -  ");
  const QFontMetrics small(labelFont(8, false));
  EXPECT_EQ(label.minimumSizeHint(), QSize(4 * small.averageCharWidth(), small.height() + 4));

  label.setFontSize(14);
  label.setBold(true);
  const QFontMetrics big(labelFont(14, true));
  // setBold must keep the size of 14 set just before; the minimum is then measured with both.
  EXPECT_EQ(label.minimumSize(), QSize(4 * big.averageCharWidth(), big.height() + 4));
  EXPECT_EQ(label.minimumSizeHint(), label.minimumSize());
  // The text is measured in the label's own font: "scan" no longer fits in 30 pixels at 14 points.
  label.resize(30, 30);
  label.setText("scan");
  EXPECT_EQ(label.isTextTooWide(), 30 < big.horizontalAdvance("scan"));
}

}  // namespace
