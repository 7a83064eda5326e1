#pragma once
// The figures under the spectrum plot, those of a flat-field radiograph: mean
// counts and noise of a pixel, mean detected energy, and the photon flux of
// the beam before and after the filters.

#include <QColor>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>

namespace Ui {
class SpectrumStatusBarForm;
}

class SpectrumStatusBarWidget : public QWidget {
  Q_OBJECT

public:
  explicit SpectrumStatusBarWidget(QWidget* parent = nullptr);
  ~SpectrumStatusBarWidget() override;

  // Noise in percent of the mean; the colours rate the figures.
  void setMeanADU(double mean, QColor meanColor, double noise, QColor noiseColor);
  // eV, shown in keV.
  void setMeanEnergy(double value);
  // X-ray photons per pixel and image.
  void setFlux(double value);
  void setFilteredFlux(double value);

protected:
  void changeEvent(QEvent* event) override;

private:
  static QString fluxText(double value);

  std::unique_ptr<Ui::SpectrumStatusBarForm> ui_;
  // Each figure shown last, to show again in another language.
  enum Figure { kMean, kEnergy, kFlux, kFilteredFlux, kFigures };
  std::array<std::function<void()>, kFigures> shown_;
};
