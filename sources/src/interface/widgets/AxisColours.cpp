/*
 * Maps an axis number to its fixed colour; anything but 0 and 1 gets blue.
 */
#include "interface/widgets/AxisColours.h"

namespace axiscolours {

QColor of(int axis) {
  switch (axis) {
    case 0:
      return QColor(51, 255, 51);
    case 1:
      return QColor(255, 51, 51);
    default:
      return QColor(102, 102, 255);
  }
}

}  // namespace axiscolours
