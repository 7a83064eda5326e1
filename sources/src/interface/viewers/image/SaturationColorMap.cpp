#include "interface/viewers/image/SaturationColorMap.h"

#include <algorithm>
#include <cmath>

void SaturationColorMap::setHighlightThreshold(std::optional<double> threshold) {
  if (threshold == threshold_) return;
  threshold_ = threshold;
  mMapImageInvalidated = true;
}

// The gradient's own colouring maps a value to a level through an integer
// conversion that no infinity or NaN survives: +inf came out as the lowest
// colour, as NaN did. Here an infinity takes the end of the gradient it lies
// beyond, whatever the contrast, and NaN (no value: log display of a value
// <= 0, a voxel a reconstruction could not compute) shows the plot's
// background through, as the area beside the image does.
void SaturationColorMap::updateMapImage() {
  QCPColorMap::updateMapImage();
  if (mMapImage.isNull() || !mKeyAxis || mKeyAxis->orientation() != Qt::Horizontal || mMapImage.depth() != 32)
    return;
  const int keys = mMapData->keySize();
  const int values = mMapData->valueSize();
  if (keys < 1 || values < 1) return;
  if (mMapImage.format() != QImage::Format_ARGB32_Premultiplied)
    mMapImage = mMapImage.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  // Small maps are drawn oversampled (a block of image pixels per cell), and
  // the image's first scan line is the top row of cells.
  const int keyBlock = mMapImage.width() / keys;
  const int valueBlock = mMapImage.height() / values;
  const QRgb highlight = highlightColor().rgb();
  const QRgb lowest = mGradient.color(0.0, QCPRange(0.0, 1.0));
  const QRgb highest = mGradient.color(1.0, QCPRange(0.0, 1.0));
  const QRgb none = qRgba(0, 0, 0, 0);
  for (int v = 0; v < values; ++v) {
    for (int k = 0; k < keys; ++k) {
      const double cell = mMapData->cell(k, v);
      QRgb colour;
      if (threshold_ && cell >= *threshold_)
        colour = highlight;
      else if (std::isnan(cell))
        colour = none;
      else if (std::isinf(cell))
        colour = cell > 0 ? highest : lowest;
      else
        continue;
      for (int dy = 0; dy < valueBlock; ++dy) {
        auto* line = reinterpret_cast<QRgb*>(mMapImage.scanLine((values - 1 - v) * valueBlock + dy));
        std::fill(line + k * keyBlock, line + (k + 1) * keyBlock, colour);
      }
    }
  }
}
