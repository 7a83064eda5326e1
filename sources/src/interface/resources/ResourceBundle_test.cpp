// Every icon, picture and animation of the program's resource list resolves in
// the bundle and keeps the rules of its drawing: light glyphs with one accent
// colour that read on the dark theme, pictures at their sizes, the splash
// with room for what the program draws over it, animations that loop.

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QMovie>
#include <QPainter>
#include <QSvgRenderer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "interface/resources/ColourContrast.h"
#include "interface/resources/ResourceNames.h"

namespace {

using kvr::test::ListedResource;
using kvr::test::listedResources;

const QColor kWindow("#2B2D31");  // window colour of the dark theme
const QColor kAccent("#E2733C");

// The drawing at size x size in the middle of a canvas with a margin of
// `margin` pixels all round, so that strokes running past the drawing's edges
// show in the margin instead of being cut off.
QImage renderIcon(const QString& name, int size, int margin = 0) {
  QSvgRenderer svg(name);
  QImage image(size + 2 * margin, size + 2 * margin, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  svg.render(&painter, QRectF(margin, margin, size, size));
  return image;
}

struct Coverage {
  int covered = 0;  // pixels at least half opaque
  int outside = 0;  // visible pixels in the margin
  QColor mean;      // mean colour of the covered pixels
};

Coverage measure(const QImage& image, int margin) {
  Coverage c;
  double r = 0, g = 0, b = 0;
  const QRect inside = image.rect().adjusted(margin, margin, -margin, -margin);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor p = image.pixelColor(x, y);
      if (!inside.contains(x, y) && p.alpha() > 64) ++c.outside;
      if (p.alpha() < 128) continue;
      ++c.covered;
      r += p.redF(), g += p.greenF(), b += p.blueF();
    }
  if (c.covered > 0) c.mean = QColor::fromRgbF(r / c.covered, g / c.covered, b / c.covered);
  return c;
}

// A grey, or a shade of the accent (the accent blended with a grey keeps its hue).
bool isNeutralOrAccent(const QColor& p) {
  if (p.hsvSaturation() < 40) return true;
  const int hueDistance = std::abs(p.hsvHue() - kAccent.hsvHue());
  return std::min(hueDistance, 360 - hueDistance) <= 8;
}

TEST(ResourceBundle, EveryListedNameResolves) {
  const QVector<ListedResource> list = listedResources();
  ASSERT_GE(list.size(), 70);
  for (const ListedResource& r : list) {
    QFile file(r.name);
    EXPECT_TRUE(file.exists()) << qPrintable(r.name);
    EXPECT_GT(file.size(), 0) << qPrintable(r.name);
  }
}

TEST(ResourceBundle, IconsReadOnTheDarkThemeAt16And32Pixels) {
  const int margin = 8;
  for (const ListedResource& r : listedResources(".svg")) {
    if (!r.name.startsWith(":/commonDark/")) continue;
    ASSERT_TRUE(QSvgRenderer(r.name).isValid()) << qPrintable(r.name);
    for (int size : {16, 32}) {
      const Coverage c = measure(renderIcon(r.name, size, margin), margin);
      const int area = size * size;
      EXPECT_GE(c.covered, area / 20) << qPrintable(r.name) << " at " << size << " px is nearly empty";
      EXPECT_LE(c.covered, area * 3 / 4) << qPrintable(r.name) << " at " << size << " px is a block, not a glyph";
      EXPECT_EQ(c.outside, 0) << qPrintable(r.name) << " at " << size << " px runs past its edges";
      EXPECT_GE(kvr::test::contrastRatio(c.mean, kWindow), 3.0) << qPrintable(r.name) << " does not stand out from the window";
    }
  }
}

TEST(ResourceBundle, IconsUseGreysAndOneAccentColour) {
  for (const ListedResource& r : listedResources(".svg")) {
    if (r.name.startsWith(":/icons/")) continue;
    const QImage image = renderIcon(r.name, 64);
    int strays = 0;
    QColor stray;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        const QColor p = image.pixelColor(x, y);
        if (p.alpha() == 255 && !isNeutralOrAccent(p)) ++strays, stray = p;
      }
    EXPECT_EQ(strays, 0) << qPrintable(r.name) << " holds colours such as " << qPrintable(stray.name());
  }
}

TEST(ResourceBundle, PicturesHaveTheirListedSizes) {
  const QVector<ListedResource> pictures = listedResources(".png");
  ASSERT_FALSE(pictures.isEmpty());
  for (const ListedResource& r : pictures) {
    const QImage image(r.name);
    ASSERT_FALSE(image.isNull()) << qPrintable(r.name);
    EXPECT_EQ(image.size(), r.size) << qPrintable(r.name);
    if (!r.grey) continue;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        const QRgb p = image.pixel(x, y);
        ASSERT_TRUE(qRed(p) == qGreen(p) && qGreen(p) == qBlue(p)) << qPrintable(r.name) << " has colour at " << x << "," << y;
      }
  }
}

TEST(ResourceBundle, GreyApplicationIconIsTheSameMark) {
  const QImage grey = QImage(":/icons/app_icon_grey.png").convertToFormat(QImage::Format_ARGB32);
  const QImage colour = QImage(":/icons/app_icon.png")
                            .scaled(grey.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                            .convertToFormat(QImage::Format_ARGB32);
  ASSERT_FALSE(grey.isNull());
  double difference = 0;
  for (int y = 0; y < grey.height(); ++y)
    for (int x = 0; x < grey.width(); ++x) difference += std::abs(qAlpha(grey.pixel(x, y)) - qAlpha(colour.pixel(x, y)));
  EXPECT_LT(difference / (grey.width() * grey.height()), 8.0);
}

// Largest difference of a channel from the region's mean: how far the region
// is from one flat colour.
int spread(const QImage& image, const QRect& region, QColor* mean) {
  double r = 0, g = 0, b = 0;
  const double n = region.width() * region.height();
  for (int y = region.top(); y <= region.bottom(); ++y)
    for (int x = region.left(); x <= region.right(); ++x) {
      const QColor p = image.pixelColor(x, y);
      r += p.red(), g += p.green(), b += p.blue();
    }
  *mean = QColor(int(r / n), int(g / n), int(b / n));
  int most = 0;
  for (int y = region.top(); y <= region.bottom(); ++y)
    for (int x = region.left(); x <= region.right(); ++x) {
      const QColor p = image.pixelColor(x, y);
      most = std::max({most, std::abs(p.red() - mean->red()), std::abs(p.green() - mean->green()),
                       std::abs(p.blue() - mean->blue())});
    }
  return most;
}

TEST(ResourceBundle, SplashLeavesRoomForTheProgressBarAndTheVersion) {
  const QImage splash(":/icons/splashscreen.png");
  ASSERT_FALSE(splash.isNull());
  for (int y = 0; y < splash.height(); y += 7)
    ASSERT_EQ(QColor(splash.pixel(splash.width() / 2, y)).alpha(), 255) << "the splash is opaque";
  // The splash's progress bar: x 60, y = height - 71, width - 120 wide, 21 high,
  // and a few pixels round it.
  const QRect band(56, splash.height() - 75, splash.width() - 112, 29);
  // The white 14-point version label, right-aligned 20 pixels from the right
  // edge from y 20: "Version 1.4.12" takes about 150 pixels.
  const QRect version(splash.width() - 20 - 200, 16, 200, 34);
  for (const QRect& region : {band, version}) {
    QColor mean;
    EXPECT_LE(spread(splash, region, &mean), 6) << "artwork under " << region.x() << "," << region.y();
    EXPECT_GE(kvr::test::contrastRatio(mean, Qt::white), 7.0) << "white text must read there";
  }
}

TEST(ResourceBundle, BannerFitsTheStartPageAndTheAboutBox) {
  const QImage banner(":/icons/_vertical_couleur.png");
  ASSERT_FALSE(banner.isNull());
  // The start page shows it in 275 x 123; the About box scales it to fit
  // 700 x 700 without smoothing, so it comes at that size already.
  EXPECT_NEAR(double(banner.width()) / banner.height(), 275.0 / 123.0, 0.02 * 275.0 / 123.0);
  EXPECT_EQ(std::max(banner.width(), banner.height()), 700);
  EXPECT_EQ(banner.pixelColor(0, 0).alpha(), 0) << "a transparent ground lets it sit on any page";
}

TEST(ResourceBundle, SceneIllustrationIsALightGreyLineDrawing) {
  const QImage drawing = QImage(":/icons/sceneIllustration.svg").convertToFormat(QImage::Format_ARGB32);
  ASSERT_FALSE(drawing.isNull());
  EXPECT_NEAR(double(drawing.width()) / drawing.height(), 125.79 / 49.11, 0.01 * 125.79 / 49.11);
  int transparent = 0;
  for (int y = 0; y < drawing.height(); ++y)
    for (int x = 0; x < drawing.width(); ++x) {
      const QColor p = drawing.pixelColor(x, y);
      if (p.alpha() == 0) {
        ++transparent;
      } else if (p.alpha() == 255) {
        ASSERT_LT(p.hsvSaturation(), 30) << "not grey at " << x << "," << y;
        ASSERT_GE(p.lightness(), 160) << "not light at " << x << "," << y;
      }
    }
  EXPECT_GT(transparent, drawing.width() * drawing.height() * 7 / 10) << "lines, not areas";
}

TEST(ResourceBundle, AnimationsTurnAndLoopForEver) {
  const QVector<ListedResource> animations = listedResources(".gif");
  ASSERT_EQ(animations.size(), 2);
  for (const ListedResource& r : animations) {
    QImageReader reader(r.name);
    ASSERT_TRUE(reader.canRead()) << qPrintable(r.name) << ": " << qPrintable(reader.errorString());
    EXPECT_EQ(reader.loopCount(), -1) << qPrintable(r.name) << " must loop for ever";
    EXPECT_EQ(reader.imageCount(), r.frames) << qPrintable(r.name);
    QImage previous;
    for (int k = 0; k < r.frames; ++k) {
      const QImage frame = reader.read();
      ASSERT_FALSE(frame.isNull()) << qPrintable(r.name) << " frame " << k;
      EXPECT_EQ(frame.size(), r.size) << qPrintable(r.name) << " frame " << k;
      EXPECT_EQ(frame.pixelColor(0, 0).alpha(), 0) << qPrintable(r.name) << " frame " << k << " has a ground";
      EXPECT_NE(frame, previous) << qPrintable(r.name) << " frame " << k << " repeats the one before";
      previous = frame;
    }
    QMovie movie(r.name);
    EXPECT_TRUE(movie.isValid()) << qPrintable(r.name);
  }
}

}  // namespace
