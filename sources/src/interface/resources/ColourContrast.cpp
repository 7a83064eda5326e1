/*
 * Measures contrast by undoing the sRGB curve of each channel, weighting the three into a
 * luminance and comparing two luminances. Transparency plays no part in the ratio, so a
 * translucent colour has to go through over first.
 */
#include "interface/resources/ColourContrast.h"

#include <algorithm>
#include <cmath>

namespace kvr::test {

namespace {

// Takes a channel from 0 to 1; the darkest values follow a straight line, the others a power
// curve.
double linear(double channel) {
  return channel <= 0.03928 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

}  // namespace

double relativeLuminance(const QColor& colour) {
  return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
}

double contrastRatio(const QColor& a, const QColor& b) {
  const double la = relativeLuminance(a), lb = relativeLuminance(b);
  // The 0.05 keeps the divisor above zero: white on black gives 1.05 / 0.05 = 21.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor over(const QColor& colour, const QColor& ground) {
  // The weight of the colour; the ground gets the rest. The result is opaque.
  const double a = colour.alphaF();
  return QColor::fromRgbF(a * colour.redF() + (1 - a) * ground.redF(), a * colour.greenF() + (1 - a) * ground.greenF(),
                          a * colour.blueF() + (1 - a) * ground.blueF());
}

double strongestContrast(const QImage& image, const QColor& ground) {
  // Stays 0 for an image without pixels, below the 1 that equal colours give.
  double strongest = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) strongest = std::max(strongest, contrastRatio(image.pixelColor(x, y), ground));
  return strongest;
}

}  // namespace kvr::test
