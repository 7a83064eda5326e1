#pragma once
// The viewer's colour map, for radiographs and reconstructed slices alike.
// Cells that are no finite number are drawn by one rule: +inf in the
// gradient's highest colour and -inf in its lowest, whatever the contrast,
// and NaN not at all (the plot's background shows through). It can also mark
// saturated detector pixels: cells at or above a threshold are drawn in one
// colour over the gradient, whatever the preset and the contrast. The colour
// is pure magenta: of the twelve presets only "Hues" passes through it,
// whereas red, green, blue and cyan run through several. The colour scale
// keeps showing the plain gradient.

#include <QColor>

#include <optional>

#include <qcustomplot.h>

class SaturationColorMap : public QCPColorMap {
  Q_OBJECT

public:
  using QCPColorMap::QCPColorMap;

  static QColor highlightColor() { return QColor(255, 0, 255); }

  // The threshold in cell values; none draws the gradient alone. A change
  // redraws the map image at the next replot.
  void setHighlightThreshold(std::optional<double> threshold);
  std::optional<double> highlightThreshold() const { return threshold_; }

protected:
  void updateMapImage() override;

private:
  std::optional<double> threshold_;
};
