#include "interface/tabs/spectrum/SpectrumStatusBarWidget.h"

#include <QEvent>

#include "interface/widgets/StatusFields.h"
#include "ui_SpectrumStatusBarForm.h"

using statusfields::showColourCoded;
using statusfields::showFromStart;

SpectrumStatusBarWidget::SpectrumStatusBarWidget(QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<Ui::SpectrumStatusBarForm>()) {
  ui_->setupUi(this);
}

SpectrumStatusBarWidget::~SpectrumStatusBarWidget() = default;

void SpectrumStatusBarWidget::setMeanADU(double mean, QColor meanColor, double noise, QColor noiseColor) {
  showColourCoded(*this, ui_->radioMeanLineEdit, QString::number(mean, 'g', 5) + tr(" counts"), meanColor);
  showColourCoded(*this, ui_->radioNoiseLineEdit, QString::number(noise, 'g', 3) + " %", noiseColor);
}

void SpectrumStatusBarWidget::setMeanEnergy(double value) {
  showFromStart(ui_->meanEnergyLineEdit, QString::number(value / 1000.0, 'g', 4) + tr(" keV"));
}

void SpectrumStatusBarWidget::setFlux(double value) {
  showFromStart(ui_->fluxLineEdit, QString::number(value, 'g', 4) + tr(" X photons/pixel"));
}

void SpectrumStatusBarWidget::setFilteredFlux(double value) {
  showFromStart(ui_->filteredFluxLineEdit, QString::number(value, 'g', 4) + tr(" X photons/pixel"));
}

void SpectrumStatusBarWidget::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) ui_->retranslateUi(this);
  QWidget::changeEvent(event);
}
