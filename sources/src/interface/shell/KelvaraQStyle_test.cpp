// The application style draws disabled icons as a dark grey silhouette and
// leaves every other mode to the platform style.

#include "interface/shell/KelvaraQStyle.h"

#include <QImage>
#include <QPixmap>
#include <QStyleOption>

#include <gtest/gtest.h>

namespace {

// One pixel is enough for the colour cases, because the style converts each pixel without looking
// at its neighbours.
QPixmap onePixel(QRgb colour) {
  QImage image(1, 1, QImage::Format_ARGB32);
  image.setPixel(0, 0, colour);
  return QPixmap::fromImage(image);
}

// Runs one colour through the disabled mode. The pixmap may store its pixels in another format, so
// the result is converted back to ARGB32 before it is read.
QRgb disabled(QRgb colour) {
  KelvaraQStyle style;
  QStyleOption option;
  return style.generatedIconPixmap(QIcon::Disabled, onePixel(colour), &option)
      .toImage()
      .convertToFormat(QImage::Format_ARGB32)
      .pixel(0, 0);
}

// The pure red, green and blue rows check one weight each, and the mixed row checks their sum. The
// half-transparent white must give the same grey as the opaque one, which shows that alpha is
// carried over and not weighed in.
TEST(KelvaraQStyle, DisabledPixelsBecomeWeightedGreyWithTheirAlpha) {
  const struct {
    QRgb in;
    QRgb out;
  } cases[] = {
      {qRgba(255, 255, 255, 255), qRgba(102, 102, 102, 255)},  // the brightest a disabled icon gets
      {qRgba(0, 0, 0, 0), qRgba(0, 0, 0, 0)},
      {qRgba(255, 0, 0, 255), qRgba(30, 30, 30, 255)},    // 30.6 truncated
      {qRgba(0, 255, 0, 255), qRgba(60, 60, 60, 255)},    // 60.18
      {qRgba(0, 0, 255, 255), qRgba(11, 11, 11, 255)},    // 11.22
      {qRgba(100, 150, 200, 255), qRgba(56, 56, 56, 255)},  // 12 + 35.4 + 8.8
      {qRgba(255, 255, 255, 128), qRgba(102, 102, 102, 128)},
  };
  for (const auto& c : cases)
    EXPECT_EQ(disabled(c.in), c.out) << std::hex << "in " << c.in << " out " << disabled(c.in);
}

TEST(KelvaraQStyle, OtherModesAreThePlatformStyles) {
  QImage image(4, 3, QImage::Format_ARGB32);
  // Every pixel differs: red runs from 0 to 180 and alpha from 255 down to 135 across, green from
  // 0 to 160 down.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) image.setPixel(x, y, qRgba(60 * x, 80 * y, 200, 255 - 40 * x));
  const QPixmap pixmap = QPixmap::fromImage(image);
  KelvaraQStyle style;
  QProxyStyle platform;
  QStyleOption option;
  for (QIcon::Mode mode : {QIcon::Normal, QIcon::Active, QIcon::Selected})
    EXPECT_EQ(style.generatedIconPixmap(mode, pixmap, &option).toImage(),
              platform.generatedIconPixmap(mode, pixmap, &option).toImage())
        << "mode " << mode;
  // The counterpart of the loop: it fails if the disabled mode also fell through to the platform
  // style.
  EXPECT_NE(style.generatedIconPixmap(QIcon::Disabled, pixmap, &option).toImage(),
            platform.generatedIconPixmap(QIcon::Disabled, pixmap, &option).toImage());
}

}  // namespace
