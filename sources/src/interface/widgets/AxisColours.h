#pragma once
// The colours of the sample stage's axes wherever the program draws them: the
// 3-D view's arrow triad and the X, Y and Z headers of the transformation
// table. One set, so that an axis reads by its colour in both.

#include <QColor>

namespace axiscolours {

// X green, Y red, Z blue (axis 0, 1, 2). The blue is a light one: the table
// writes it as text on the dark theme, where a deep blue would not read.
QColor of(int axis);

}  // namespace axiscolours
