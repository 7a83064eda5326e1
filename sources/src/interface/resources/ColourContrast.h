#pragma once
// Contrast of colours as the tests of the theme measure it (WCAG 2 relative
// luminance and contrast ratio).

#include <QColor>
#include <QImage>

namespace kvr::test {

double relativeLuminance(const QColor& colour);

// 1 for equal luminances, 21 for black on white; the order does not matter.
double contrastRatio(const QColor& a, const QColor& b);

// The colour over an opaque ground, as the screen shows a translucent one.
QColor over(const QColor& colour, const QColor& ground);

// The largest contrast of any pixel of the image with the colour: how well
// the text drawn on a ground of that colour stands out.
double strongestContrast(const QImage& image, const QColor& ground);

}  // namespace kvr::test
