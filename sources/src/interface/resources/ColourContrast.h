#pragma once
// Contrast of colours as the tests of the theme measure it (WCAG 2 relative
// luminance and contrast ratio).

#include <QColor>

namespace kvr::test {

double relativeLuminance(const QColor& colour);

// 1 for equal luminances, 21 for black on white; the order does not matter.
double contrastRatio(const QColor& a, const QColor& b);

// The colour over an opaque ground, as the screen shows a translucent one.
QColor over(const QColor& colour, const QColor& ground);

}  // namespace kvr::test
