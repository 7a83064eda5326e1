/*
 * Turns the numbers pushed into it into text with units and writes them to the fields of the
 * generated form. Pixel values go through valueText, which follows `unit`, while the pixelreadout
 * functions handle the table. A language change relabels the form, then replays the last set-up
 * figures from a stored closure.
 */
#include "interface/tabs/projection/ProjectionStatusBarWidget.h"

#include <QEvent>

#include <cmath>

#include "common/core/NumericUtils.h"
#include "interface/widgets/StatusFields.h"
#include "interface/tabs/projection/PixelReadout.h"
#include "ui_ProjectionStatusBarForm.h"

using statusfields::showColourCoded;
using statusfields::figureText;
using statusfields::showFromStart;

ProjectionStatusBarWidget::ProjectionStatusBarWidget(QWidget* parent)
    : QWidget(parent), unit(tr("counts")), ui_(std::make_unique<Ui::ProjectionStatusBarForm>()) {
  ui_->setupUi(this);
  pixelreadout::prepareTable(ui_->coordinatesTable);
}

// Defined here because deleting the form through unique_ptr needs its complete type, which the
// header only forward-declares.
ProjectionStatusBarWidget::~ProjectionStatusBarWidget() = default;

void ProjectionStatusBarWidget::setMeanADU(double meanCounts, QColor meanColor, double noisePercent,
                                           QColor noiseColor, double meanEnergy) {
  // Captures copies of the arguments, so a replay formats the same numbers with freshly translated
  // units.
  shownFigures_ = [=] { setMeanADU(meanCounts, meanColor, noisePercent, noiseColor, meanEnergy); };
  showColourCoded(*this, ui_->radioMeanLineEdit, figureText(meanCounts, 'g', 5, tr(" counts")), meanColor);
  showColourCoded(*this, ui_->radioNoiseLineEdit, figureText(noisePercent, 'g', 3, " %"), noiseColor);
  showFromStart(ui_->meanEnergyLineEdit, figureText(meanEnergy / 1000.0, 'g', 4, tr(" keV")));
}

QString ProjectionStatusBarWidget::valueText(float value) const {
  // `unit` is read at call time, so set it before pushing the value; text already shown doesn't
  // follow a later change.
  if (unit != QLatin1String("m")) return figureText(value, 'g', 5, " " + unit);
  // 0.0015 ends in " mm": the prefix comes first, then the "m" joins it without a space.
  return std::isfinite(value) ? toStringWithSIPrefix(value, 3, false) + "m" : statusfields::noFigure();
}

void ProjectionStatusBarWidget::setPixelValue(int xid, int yid, float value) {
  pixelreadout::showPixel(ui_->coordinatesTable, ui_->valueLineEdit, xid, yid, valueText(value));
  // The table keeps the size that shows every cell.
  pixelreadout::fixFullSize(ui_->coordinatesTable);
}

void ProjectionStatusBarWidget::setPixelPosition(int xid, int yid, float posX, float posY, float value) {
  // Must come first: it blanks the position cells, which showPosition then fills.
  setPixelValue(xid, yid, value);
  pixelreadout::showPosition(ui_->coordinatesTable, posX, posY);
}

void ProjectionStatusBarWidget::clearPixelData() { pixelreadout::clear(ui_->coordinatesTable, ui_->valueLineEdit); }

void ProjectionStatusBarWidget::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  pixelreadout::fitAtFirstPaint(firstPaint_, ui_->coordinatesTable);
}

void ProjectionStatusBarWidget::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) {
    ui_->retranslateUi(this);
    pixelreadout::retranslate(firstPaint_, ui_->coordinatesTable);
    // The figures keep their values, with their units in the new language.
    if (shownFigures_) shownFigures_();
  }
  QWidget::changeEvent(event);
}
