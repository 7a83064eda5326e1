// The source page's parameter fields: the tube's power or current, anode,
// voltage and anode angle or thickness, the spectra file's gap and ring
// current, the monochromatic line, and the spectrum sampling.

#include <QSignalBlocker>

#include <cmath>
#include <exception>
#include <stdexcept>

#include "common/core/Errors.h"
#include "common/core/Log.h"
#include "common/core/UserMessage.h"
#include "interface/bus/WorldAccessor.h"
#include "interface/widgets/DialogSeam.h"
#include "interface/widgets/SpinBox.h"
#include "interface/worldWidget/SourceKinds.h"
#include "interface/worldWidget/SourceWidget.h"
#include "renderer/spectrum/Spectrum.h"
#include "ui_SourceForm.h"
#include "world/World.h"

using namespace sourcepage;

namespace {

const char* const kPowerMode = "power";
const char* const kCurrentMode = "current";

// A range the spectrum tabulates; a spectrum that failed before its source
// was read has none, and the fields keep the ranges they had.
bool isRange(double minimum, double maximum) { return minimum < maximum; }

void setRange(SpinBox& field, double minimum, double maximum) {
  const QSignalBlocker blocker(field);
  field.setRange(minimum, maximum);
}

void setSilently(QSlider& slider, double value) {
  const QSignalBlocker blocker(slider);
  slider.setValue(sliderPosition(value));
}

}  // namespace

// --- Tube -------------------------------------------------------------------

void SourceWidget::updateVoltageRange(const Spectrum& spectrum) {
  if (!isTube(world_->source.type)) return;
  if (isRange(spectrum.minVoltage, spectrum.maxVoltage)) {
    setRange(*ui_->voltageSpinBox, spectrum.minVoltage, spectrum.maxVoltage);
    voltageStops_ = voltageStops(spectrum.minVoltage, spectrum.maxVoltage);
    const QSignalBlocker blocker(ui_->voltageSlider);
    ui_->voltageSlider->setRange(0, static_cast<int>(voltageStops_.size()) - 1);
    ui_->voltageSlider->setSingleStep(1);
    ui_->voltageSlider->setPageStep(4);
  }
  showVoltageFields();
}

void SourceWidget::showVoltageFields() {
  const double volts = std::trunc(world_->source.voltage);
  showVoltageOnSlider(volts);
  editor::setSilently(*ui_->voltageSpinBox, volts);
}

void SourceWidget::showVoltageOnSlider(double volts) {
  if (voltageStops_.empty()) return;
  const QSignalBlocker blocker(ui_->voltageSlider);
  ui_->voltageSlider->setValue(nearestStop(voltageStops_, volts));
}

void SourceWidget::updateTubeParameters(bool fromWorld, const Spectrum& spectrum) {
  showAnodeRow(spectrum);
  if (isTube(world_->source.type)) fillAnodeList(fromWorld);
  showPowerModeList();
}

// Each kind of tube has its own second parameter and handler.
void SourceWidget::showAnodeRow(const Spectrum& spectrum) {
  disconnect(anodeDataHandler_);
  const Source& source = world_->source;
  SpinBox& field = *ui_->anodeDataSpinBox;
  if (isReflexion(source.type)) {
    ui_->anodeDataLabel->setText(tr("Anode angle:"));
    field.setUnit(QString(QChar(0x00B0)));
    field.setDisplayMode(spinbox::kFixed);
    field.setStepType(QAbstractSpinBox::DefaultStepType);
    field.setSingleStep(1);
    if (isRange(spectrum.minAnodeAngle, spectrum.maxAnodeAngle))
      setRange(field, spectrum.minAnodeAngle, spectrum.maxAnodeAngle);
    editor::setSilently(field, source.anodeAngle);
    anodeDataHandler_ =
        editor::bindField(this, &field, world_, [](World& w) -> double& { return w.source.anodeAngle; });
  } else if (source.type == 3) {
    ui_->anodeDataLabel->setText(tr("Anode thickness:"));
    field.setUnit("m");
    field.setDisplayMode(spinbox::kPrefixWithCenti);
    field.setStepType(QAbstractSpinBox::AdaptiveDecimalStepType);
    if (isRange(spectrum.minAnodeThickness, spectrum.maxAnodeThickness))
      setRange(field, kAnodeThickness.shown(spectrum.minAnodeThickness), kAnodeThickness.shown(spectrum.maxAnodeThickness));
    editor::setSilently(field, kAnodeThickness.shown(source.anodeThickness));
    anodeDataHandler_ = editor::onEdited(&field, this, &SourceWidget::editAnodeThickness);
  }
}

// From the World the list shows the stored anode, as missing when the tube
// folder lacks it. Otherwise it keeps its own choice where it can and writes
// what it chose.
void SourceWidget::fillAnodeList(bool fromWorld) {
  QComboBox& list = *ui_->anodeCompoundComboBox;
  disconnect(anodeListHandler_);
  const Source& source = world_->source;
  const QString stored = QString::fromStdString(source.anodeCompound);
  const QStringList entries = folderEntries(*world_, tubeFolderOf(source.type));
  const QString wanted = fromWorld ? stored : anodeWanted(entries, list.currentData().toString());
  {
    const QSignalBlocker blocker(list);
    list.clear();
    for (const QString& entry : entries) list.addItem(tr(qPrintable(entry)), entry);
    int index = list.findData(wanted);
    if (index < 0 && !wanted.isEmpty()) index = addMissingEntry(list, list.count(), wanted);
    list.setCurrentIndex(index);
  }
  if (entries.isEmpty()) {
    const std::string quoted = kvr::excerpt(source.anodeCompound);
    KVR_LOG(warning) << "Anode compound was not found in database. Compound : " << quoted;
    dialogs::warning(nullptr, tr("Missing database"),
                     tr("Cannot find the anode compound in the database. Compound: ") + QString::fromStdString(quoted));
  }
  if (!fromWorld)
    WorldAccessor::change(*world_, [chosen = wanted.toStdString()](World& w) { w.source.anodeCompound = chosen; });
  anodeListHandler_ =
      connect(&list, QOverload<int>::of(&QComboBox::activated), this, &SourceWidget::selectAnodeCompound);
}

void SourceWidget::showPowerModeList() {
  QComboBox& list = *ui_->sourcePowerModeComboBox;
  disconnect(powerModeHandler_);
  const bool power = world_->source.power > 0;
  {
    const QSignalBlocker blocker(list);
    list.clear();
    list.addItem(tr("Power"), kPowerMode);
    list.addItem(tr("Current"), kCurrentMode);
    list.setCurrentIndex(power ? 0 : 1);
  }
  powerModeHandler_ =
      connect(&list, QOverload<int>::of(&QComboBox::activated), this, &SourceWidget::selectPowerMode);
  setPowerMode(power);
}

void SourceWidget::setPowerMode(bool power) {
  disconnect(powerCurrentHandler_);
  SpinBox& field = *ui_->tubePowerCurrentSpinBox;
  field.setUnit(power ? "W" : "A");
  editor::setSilently(field, power ? world_->source.power : kTubeCurrent.shown(world_->source.multiplier));
  powerCurrentHandler_ =
      editor::onEdited(&field, this, power ? &SourceWidget::editPower : &SourceWidget::editCurrent);
}

// The mode the tube is held in already changes nothing.
void SourceWidget::selectPowerMode(int index) {
  const bool power = ui_->sourcePowerModeComboBox->itemData(index).toString() == kPowerMode;
  if (power != world_->source.holdsPower())
    WorldAccessor::change(*world_, [power](World& w) { w.source.holdPower(power); });
  showPowerModeList();
}

void SourceWidget::editPower(double watts) {
  WorldAccessor::change(*world_, [watts](World& w) {
    if (w.source.power != watts) w.source.setPower(watts);
  });
  setPowerMode(world_->source.holdsPower());
}

void SourceWidget::editCurrent(double amperes) {
  const double microamperes = kTubeCurrent.stored(amperes);
  if (WorldAccessor::change(*world_, [microamperes](World& w) { w.source.multiplier = microamperes; }) ==
      WorldAccessor::Applied::Done)
    ui_->tubePowerCurrentSpinBox->setStyleSheet(QString());
  setPowerMode(world_->source.holdsPower());
}

void SourceWidget::selectAnodeCompound(int index) {
  const std::string compound = ui_->anodeCompoundComboBox->itemData(index).toString().toStdString();
  WorldAccessor::change(*world_, [&compound](World& w) { w.source.anodeCompound = compound; });
  // A stored anode the folder lacked leaves the list once another is chosen.
  fillAnodeList(true);
}

void SourceWidget::editVoltage(double volts) {
  WorldAccessor::change(*world_, [volts](World& w) { w.source.setVoltage(volts); });
  editor::setSilently(*ui_->voltageSpinBox, world_->source.voltage);
  showVoltageOnSlider(world_->source.voltage);
}

void SourceWidget::editVoltageSlider(int stop) {
  if (stop < 0 || stop >= static_cast<int>(voltageStops_.size())) return;
  const double volts = voltageStops_[static_cast<size_t>(stop)];
  WorldAccessor::change(*world_, [volts](World& w) { w.source.setVoltage(volts); });
  editor::setSilently(*ui_->voltageSpinBox, world_->source.voltage);
  showVoltageOnSlider(world_->source.voltage);
}

void SourceWidget::editAnodeThickness(double metres) {
  const double micrometres = kAnodeThickness.stored(metres);
  WorldAccessor::change(*world_, [micrometres](World& w) { w.source.anodeThickness = micrometres; });
  editor::setSilently(*ui_->anodeDataSpinBox, kAnodeThickness.shown(world_->source.anodeThickness));
}

// --- Spectra file -------------------------------------------------------------

// The range of the file's gap columns; a file with a single column has no
// gap to choose.
void SourceWidget::updateGapRange() {
  const Source& source = world_->source;
  if (source.type != 0) return;
  try {
    const double minimum = Spectrum::getMinGap(*world_);
    const double maximum = Spectrum::getMaxGap(*world_);
    ui_->gapSlider->setEnabled(minimum != maximum);
    ui_->gapSpinBox->setEnabled(minimum != maximum);
    {
      const QSignalBlocker blocker(ui_->gapSlider);
      ui_->gapSlider->setRange(sliderPosition(minimum), sliderPosition(maximum));
    }
    setRange(*ui_->gapSpinBox, kGap.shown(minimum), kGap.shown(maximum));
    source.minGap = minimum;
    source.maxGap = maximum;
  } catch (const std::exception&) {
    // The fields keep their ranges; the status line tells why.
  }
  showGap();
}

void SourceWidget::editGapSlider(int millimetres) {
  WorldAccessor::change(*world_, [millimetres](World& w) { w.source.gap = millimetres; });
  showGap();
}

void SourceWidget::editGapField(double metres) {
  const double millimetres = kGap.stored(metres);
  WorldAccessor::change(*world_, [millimetres](World& w) { w.source.gap = millimetres; });
  showGap();
}

void SourceWidget::showGap() {
  setSilently(*ui_->gapSlider, std::trunc(world_->source.gap));
  editor::setSilently(*ui_->gapSpinBox, kGap.shown(world_->source.gap));
}

void SourceWidget::editRingCurrent(double amperes) {
  const double milliamperes = kRingCurrent.stored(amperes);
  WorldAccessor::change(*world_, [milliamperes](World& w) { w.source.multiplier = milliamperes; });
  editor::setSilently(*ui_->ringCurrentSpinBox, kRingCurrent.shown(world_->source.multiplier));
}

// --- Monochromatic line ---------------------------------------------------------

// The line keeps its relative width; the energy it has already changes
// nothing, not even by the rounding of the width. Multiplied before it is
// divided: the product of a width and an energy of few digits is exact, so
// that an energy typed back gives the width back wherever the ratio of the
// energies ends in few digits (12 eV at 20 keV, then 15 keV and back: the
// other order gave 11.999999999999998 eV).
void SourceWidget::editEnergy(double electronVolts) {
  WorldAccessor::change(*world_, [electronVolts](World& w) {
    Source& source = w.source;
    if (source.energy == electronVolts) return;
    source.sigmaEnergy = source.sigmaEnergy * electronVolts / source.energy;
    source.energy = electronVolts;
  });
  showFixedFields();
}

void SourceWidget::editEnergyWidth(double percent) {
  WorldAccessor::change(*world_,
                        [percent](World& w) { w.source.sigmaEnergy = energyWidthSigma(percent, w.source.energy); });
  editor::setSilently(*ui_->sigmaEnergySpinBox, shownEnergyWidth(world_->source));
}

// --- Spectrum sampling -----------------------------------------------------------

void SourceWidget::editSampleCount(int count) {
  WorldAccessor::change(*world_, [count](World& w) { w.components = count; });
  const QSignalBlocker blocker(ui_->spectrumSamplesSpinBox);
  ui_->spectrumSamplesSpinBox->setValue(world_->components);
}

void SourceWidget::selectSamplingStrategy(int index) {
  if (index != 0 && index != 1) KVR_THROW(std::invalid_argument, "Invalid sampling type.");
  const std::string strategy = index == 0 ? "Optimized" : "Linear";
  WorldAccessor::change(*world_, [&strategy](World& w) { w.componentsStrategy = strategy; });
  const int stored = ui_->spectrumSamplesComboBox->findData(QString::fromStdString(world_->componentsStrategy));
  if (stored >= 0) editor::setSilently(*ui_->spectrumSamplesComboBox, stored);
}
