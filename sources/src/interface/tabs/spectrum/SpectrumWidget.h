#pragma once
// The spectrum tab: the spectra of the set-up as curves over energy (source,
// filter transmission, scintillator efficiency, detected and sampled), each
// with a coloured check box that hides or shows it, and under the plot the
// figures of a flat-field radiograph. The context menu saves the spectra.

#include <QColor>
#include <QPoint>
#include <QString>
#include <QWidget>

#include <map>
#include <memory>
#include <string>

class QCheckBox;
class QShowEvent;
class QCPGraph;
class QCPRange;
class Spectrum;

namespace Ui {
class SpectrumForm;
}

class SpectrumWidget : public QWidget {
  Q_OBJECT

public:
  // The tab widget adopts the page.
  explicit SpectrumWidget(QWidget* parent = nullptr);
  ~SpectrumWidget() override;

  // Shows the spectrum's plot curves; the check boxes keep their state and
  // the view stays where the user left it unless `rescale`. A tab that does
  // not show takes the curves at once and draws them once it shows: a drag of
  // the voltage slider brings a spectrum per step.
  void setSpectrum(const Spectrum& spectrum, bool rescale);
  // Whether new curves wait for the tab to show to be drawn.
  bool replotPending() const { return replotPending_; }

  // The prefix the spectrum files are written under: the chosen name without
  // its file name's last extension; the folder is kept whole.
  static QString savePrefix(const QString& fileName);

public slots:
  // Noise in percent of the mean.
  void setMeanADU(double mean, QColor meanColor, double noise, QColor noiseColor);
  // eV.
  void setMeanEnergy(double value);
  void setFlux(double value);
  void setFilteredFlux(double value);
  // Keep the view inside the data: [0, maxEnergy] in x, [0, 1] in y.
  void onXRangeChanged(const QCPRange& range);
  void onYRangeChanged(const QCPRange& range);
  // `pos` in this widget's coordinates.
  void showContextMenu(const QPoint& pos);

protected:
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

private:
  struct CurveInfo {
    std::string name;  // displayed, translated
    QColor color;
    QCheckBox* checkBox = nullptr;
    QCPGraph* graph = nullptr;
  };

  void resetView();
  void saveSpectrums();
  // Draws the plot now when the tab shows, else once it shows.
  void replotWhenShown();

  std::unique_ptr<Ui::SpectrumForm> ui;
  // Keyed by the curve's name in the Spectrum.
  std::map<std::string, CurveInfo> curves;
  bool replotPending_ = false;
  // keV; the right end of the reset view.
  double maxEnergy = 0.0;
};
