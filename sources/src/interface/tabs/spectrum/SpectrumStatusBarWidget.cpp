#include "interface/tabs/spectrum/SpectrumStatusBarWidget.h"

#include <QEvent>

#include "interface/widgets/StatusFields.h"
#include "ui_SpectrumStatusBarForm.h"

using statusfields::showColourCoded;
using statusfields::figureText;
using statusfields::showFromStart;

SpectrumStatusBarWidget::SpectrumStatusBarWidget(QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<Ui::SpectrumStatusBarForm>()) {
  ui_->setupUi(this);
}

SpectrumStatusBarWidget::~SpectrumStatusBarWidget() = default;

void SpectrumStatusBarWidget::setMeanADU(double mean, QColor meanColor, double noise, QColor noiseColor) {
  shown_[kMean] = [=] { setMeanADU(mean, meanColor, noise, noiseColor); };
  showColourCoded(*this, ui_->radioMeanLineEdit, figureText(mean, 'g', 5, tr(" counts")), meanColor);
  showColourCoded(*this, ui_->radioNoiseLineEdit, figureText(noise, 'g', 3, " %"), noiseColor);
}

void SpectrumStatusBarWidget::setMeanEnergy(double value) {
  shown_[kEnergy] = [=] { setMeanEnergy(value); };
  showFromStart(ui_->meanEnergyLineEdit, figureText(value / 1000.0, 'g', 4, tr(" keV")));
}

// The X-ray photons that reach one pixel during one image: its exposure over
// every accumulated frame, or one frame when the frames are averaged.
QString SpectrumStatusBarWidget::fluxText(double value) {
  return figureText(value, 'g', 4, tr(" photons/pixel/image"));
}

void SpectrumStatusBarWidget::setFlux(double value) {
  shown_[kFlux] = [=] { setFlux(value); };
  showFromStart(ui_->fluxLineEdit, fluxText(value));
}

void SpectrumStatusBarWidget::setFilteredFlux(double value) {
  shown_[kFilteredFlux] = [=] { setFilteredFlux(value); };
  showFromStart(ui_->filteredFluxLineEdit, fluxText(value));
}

void SpectrumStatusBarWidget::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) {
    ui_->retranslateUi(this);
    // The figures keep their values, with their units in the new language.
    for (const std::function<void()>& show : shown_)
      if (show) show();
  }
  QWidget::changeEvent(event);
}
