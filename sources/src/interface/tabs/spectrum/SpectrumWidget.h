#pragma once
// The spectrum tab: source, filtered and detected spectra of the set-up, with
// the detector's mean signal, noise and fluxes in its status bar.
//
// So far the frame only: the slots the projection tab's figures reach. The
// plot and the status bar come with the tab.

#include <QColor>
#include <QWidget>

class SpectrumWidget : public QWidget {
  Q_OBJECT

public:
  // The tab widget adopts the page.
  explicit SpectrumWidget(QWidget* parent = nullptr);
  ~SpectrumWidget() override;

public slots:
  void setMeanADU(double mean, QColor meanColor, double noise, QColor noiseColor);
  void setMeanEnergy(double value);
  void setFlux(double value);
  void setFilteredFlux(double value);
};
