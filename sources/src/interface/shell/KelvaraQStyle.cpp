/*
 * Recolours disabled icons pixel by pixel and passes the other modes on to the proxied style.
 */
#include "interface/shell/KelvaraQStyle.h"

#include <QImage>

KelvaraQStyle::~KelvaraQStyle() = default;

QPixmap KelvaraQStyle::generatedIconPixmap(QIcon::Mode iconMode, const QPixmap& pixmap,
                                           const QStyleOption* option) const {
  if (iconMode != QIcon::Disabled) return QProxyStyle::generatedIconPixmap(iconMode, pixmap, option);
  // This format holds 32-bit pixels with colour not multiplied by alpha, so rows can be read as
  // QRgb.
  QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = line[x];
      // Truncated, not rounded: (200, 100, 50) gives 24 + 23.6 + 2.2 = 49.8, so 49.
      const int grey = static_cast<int>(0.12 * qRed(p) + 0.236 * qGreen(p) + 0.044 * qBlue(p));
      line[x] = qRgba(grey, grey, grey, qAlpha(p));
    }
  }
  return QPixmap::fromImage(image);
}
