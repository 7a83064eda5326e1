#include "interface/viewers/image/SaturationColorMap.h"

#include <algorithm>

void SaturationColorMap::setHighlightThreshold(std::optional<double> threshold) {
  if (threshold == threshold_) return;
  threshold_ = threshold;
  mMapImageInvalidated = true;
}

void SaturationColorMap::updateMapImage() {
  QCPColorMap::updateMapImage();
  if (!threshold_ || mMapImage.isNull() || !mKeyAxis || mKeyAxis->orientation() != Qt::Horizontal ||
      mMapImage.depth() != 32)
    return;
  const int keys = mMapData->keySize();
  const int values = mMapData->valueSize();
  if (keys < 1 || values < 1) return;
  // Small maps are drawn oversampled (a block of image pixels per cell), and
  // the image's first scan line is the top row of cells.
  const int keyBlock = mMapImage.width() / keys;
  const int valueBlock = mMapImage.height() / values;
  const QRgb colour = highlightColor().rgb();
  for (int v = 0; v < values; ++v) {
    for (int k = 0; k < keys; ++k) {
      if (!(mMapData->cell(k, v) >= *threshold_)) continue;
      for (int dy = 0; dy < valueBlock; ++dy) {
        auto* line = reinterpret_cast<QRgb*>(mMapImage.scanLine((values - 1 - v) * valueBlock + dy));
        std::fill(line + k * keyBlock, line + (k + 1) * keyBlock, colour);
      }
    }
  }
}
