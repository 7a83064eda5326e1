#include "interface/tabs/spectrum/SpectrumWidget.h"

SpectrumWidget::SpectrumWidget(QWidget* parent) : QWidget(parent) {}

SpectrumWidget::~SpectrumWidget() = default;

// The status bar that shows these comes with the tab.
void SpectrumWidget::setMeanADU(double, QColor, double, QColor) {}
void SpectrumWidget::setMeanEnergy(double) {}
void SpectrumWidget::setFlux(double) {}
void SpectrumWidget::setFilteredFlux(double) {}
