#include "interface/worldWidget/SourceWidget.h"

#include <QEvent>
#include <QSignalBlocker>

#include <algorithm>
#include <exception>
#include <limits>
#include <utility>

#include "interface/bus/WorldAccessor.h"
#include "interface/widgets/DialogSeam.h"
#include "interface/widgets/SpinBox.h"
#include "interface/widgets/WidgetHelpers.h"
#include "interface/worldWidget/SourceKinds.h"
#include "renderer/source/SourceSpectrum.h"
#include "renderer/spectrum/Spectrum.h"
#include "ui_SourceForm.h"
#include "world/World.h"
#include "common/core/UserMessage.h"

// The spectrum of a set-up, or why it cannot be computed.
struct SourceWidget::SpectrumState {
  Spectrum spectrum;
  QString error;
};

using namespace sourcepage;

namespace {

constexpr double kHighest = std::numeric_limits<double>::max();
constexpr double kSmallestNormal = std::numeric_limits<double>::min();
constexpr double kHighestFloat = std::numeric_limits<float>::max();
constexpr double kSmallestNormalFloat = std::numeric_limits<float>::min();
constexpr double kVoltageStep = 1000;  // V
constexpr double kGapStep = 0.001;     // m
constexpr double kEnergyStep = 1000;   // eV
constexpr int kFieldPrecision = 1;
constexpr int kCurrentPrecision = 2;
// The width is worked out from the line's sigma and energy: it shows as many
// digits as name the line (10 eV at 20 keV is 0.11775 %), so that typing what
// the field shows gives the line back; two more than the other fields show
// at least, enough for the usual lines.
constexpr int kEnergyWidthPrecision = 3;

const char* const kStatusStyle = "color: rgb(230, 150, 60);";
constexpr int kStatusMargin = 4;  // as the rows around it
// The fixed entries close the type list.
constexpr int kFixedTypeEntries = 3;

}  // namespace

SourceWidget::SourceWidget(const World* world, QWidget* parent, SetupSpectrumReader spectrumReader,
                           sourcepage::AnodesHad* anodesHad)
    : QWidget(parent), ui_(std::make_unique<Ui::SourceForm>()), world_(world), spectrumReader_(std::move(spectrumReader)) {
  if (anodesHad) anodesHad_ = anodesHad;
  ui_->setupUi(this);
  // It quotes names the project file gives: never markup.
  ui_->sourceStatusLabel->setTextFormat(Qt::PlainText);
  ui_->sourceStatusLabel->setStyleSheet(kStatusStyle);
  ui_->sourceStatusLabel->setContentsMargins(kStatusMargin, 0, kStatusMargin, 0);
  ui_->sourceStatusLabel->hide();
  const SpectrumState state = setupSpectrum();
  setUpFields();
  fillTypeList();
  setUpFilterTable();
  // Every handler is connected after the first values and ranges: a stored
  // value outside a range is shown clamped and stays in the World.
  refresh(state);
  connectFields();
  updateFilterTable();
}

void SourceWidget::followSpectrum() { showStatus(setupSpectrum()); }

SourceWidget::~SourceWidget() = default;

void SourceWidget::setUpFields() {
  const editor::FieldSetUp current{spinbox::kPrefix, {}, kSmallestNormal, kHighest, kCurrentPrecision, true};
  editor::setUp(*ui_->tubePowerCurrentSpinBox, current);
  editor::FieldSetUp ring = current;
  ring.unit = "A";
  editor::setUp(*ui_->ringCurrentSpinBox, ring);
  ui_->anodeDataSpinBox->setPrecision(kFieldPrecision);
  editor::setUp(*ui_->gapSpinBox, {spinbox::kPrefix, "m", std::numeric_limits<double>::lowest(), kHighest,
                                   kFieldPrecision});
  ui_->gapSpinBox->setSingleStep(kGapStep);
  ui_->gapSlider->setSingleStep(0);
  editor::setUp(*ui_->voltageSpinBox, {spinbox::kPrefix, "V", std::numeric_limits<double>::lowest(), kHighest,
                                       kFieldPrecision});
  ui_->voltageSpinBox->setSingleStep(kVoltageStep);

  editor::setUp(*ui_->monochromaticFluxSpinBox,
                {spinbox::kShorter, {}, kSmallestNormalFloat, kHighestFloat, kCurrentPrecision, true});
  editor::setUp(*ui_->energySpinBox, {spinbox::kPrefix, "eV", 1000, 1000000, kFieldPrecision});
  ui_->energySpinBox->setSingleStep(kEnergyStep);
  // Down to 0, as the line's spread may be: a monochromator's few eV at tens
  // of keV are hundredths of a percent.
  editor::setUp(*ui_->sigmaEnergySpinBox, {spinbox::kFixed, "%", 0, 300, kEnergyWidthPrecision});
  ui_->sigmaEnergySpinBox->setSingleStep(1);
  ui_->sigmaEnergySpinBox->setExact(true);
  const editor::FieldSetUp spot{spinbox::kPrefixWithCenti, "m", 0, kHighest, kCurrentPrecision, true};
  editor::setUp(*ui_->spotWidthSpinBox, spot);
  editor::setUp(*ui_->spotHeightSpinBox, spot);
  // One change per count, not one per digit typed.
  ui_->spectrumSamplesSpinBox->setKeyboardTracking(false);
  // Texts by retranslateFilledTexts.
  ui_->spectrumSamplesComboBox->addItem(QString(), "Optimized");
  ui_->spectrumSamplesComboBox->addItem(QString(), "Linear");
}

// The spectra files first, in name order, then the three fixed kinds.
void SourceWidget::fillTypeList() {
  QComboBox& list = *ui_->typeComboBox;
  for (const QString& file : folderEntries(*world_, kSpectraFolder)) list.addItem(file, file);
  list.addItem(QString(), kReflexionName);
  list.addItem(QString(), kTransmissionName);
  list.addItem(QString(), kMonochromaticName);
  retranslateFilledTexts();
}

void SourceWidget::retranslateFilledTexts() {
  QComboBox& types = *ui_->typeComboBox;
  const int fixed = types.count() - kFixedTypeEntries;
  types.setItemText(fixed, tr("X-ray tube - reflexion"));
  types.setItemText(fixed + 1, tr("X-ray tube - transmission"));
  types.setItemText(fixed + 2, tr("Monochromatic"));
  ui_->spectrumSamplesComboBox->setItemText(0, tr("Optimized sampling"));
  ui_->spectrumSamplesComboBox->setItemText(1, tr("Regular sampling"));
}

void SourceWidget::connectFields() {
  connect(ui_->typeComboBox, QOverload<int>::of(&QComboBox::activated), this, &SourceWidget::selectSourceType);
  editor::onEdited(ui_->ringCurrentSpinBox, this, &SourceWidget::editRingCurrent);
  editor::onEdited(ui_->gapSpinBox, this, &SourceWidget::editGapField);
  connect(ui_->gapSlider, &QSlider::valueChanged, this, &SourceWidget::editGapSlider);
  editor::onEdited(ui_->voltageSpinBox, this, &SourceWidget::editVoltage);
  connect(ui_->voltageSlider, &QSlider::valueChanged, this, &SourceWidget::editVoltageSlider);
  editor::bindField(this, ui_->monochromaticFluxSpinBox, world_,
                    [](World& w) -> double& { return w.source.multiplier; });
  editor::onEdited(ui_->energySpinBox, this, &SourceWidget::editEnergy);
  editor::onEdited(ui_->sigmaEnergySpinBox, this, &SourceWidget::editEnergyWidth);
  editor::bindField(this, ui_->spotWidthSpinBox, world_, [](World& w) -> double& { return w.source.dim_x; });
  editor::bindField(this, ui_->spotHeightSpinBox, world_, [](World& w) -> double& { return w.source.dim_y; });
  connect(ui_->spectrumSamplesSpinBox, QOverload<int>::of(&QSpinBox::valueChanged), this,
          &SourceWidget::editSampleCount);
  connect(ui_->spectrumSamplesComboBox, QOverload<int>::of(&QComboBox::activated), this,
          &SourceWidget::selectSamplingStrategy);
  connect(ui_->addFilterButton, &QPushButton::clicked, this, &SourceWidget::addFilter);
}

SourceWidget::SpectrumState SourceWidget::spectrumOf(const World& world) {
  SpectrumState state;
  try {
    state.spectrum.init(world);
  } catch (const std::exception& e) {
    state.error = QString::fromStdString(kvr::messageForUser(e.what()));
  }
  return state;
}

// The reader's spectrum is computed off the window's thread and may not be
// there yet: the fields' ranges, fixed by the tube tables, do not wait for it.
SourceWidget::SpectrumState SourceWidget::setupSpectrum() const {
  if (!spectrumReader_) return spectrumOf(*world_);
  SpectrumState state;
  state.spectrum.setTubeRanges(world_->source.type);
  state.error = spectrumReader_().error;
  return state;
}

void SourceWidget::updateUI() {
  refresh(setupSpectrum());
  updateFilterTable();
}

// Shows the World; writes nothing but the gap range of a spectra file.
void SourceWidget::refresh(const SpectrumState& state) {
  const int type = world_->source.type;
  showTypeEntry();
  showTypePage();
  if (type == 0) {
    editor::setSilently(*ui_->ringCurrentSpinBox, kRingCurrent.shown(world_->source.multiplier));
    updateGapRange();
  } else if (isTube(type)) {
    updateVoltageRange(state.spectrum);
    updateTubeParameters(true, state.spectrum);
  } else if (type == 4) {
    editor::setSilently(*ui_->monochromaticFluxSpinBox, world_->source.multiplier);
  }
  showFixedFields();
  showStatus(state);
}

// The entry of the stored type; a spectra file the folder lacks gets an entry
// of its own, marked missing.
void SourceWidget::showTypeEntry() {
  QComboBox& list = *ui_->typeComboBox;
  const QSignalBlocker blocker(list);
  removeMissingEntries(list);
  const Source& source = world_->source;
  if (source.type == 0) {
    const QString name = QString::fromStdString(source.name);
    const int fixed = list.count() - kFixedTypeEntries;
    const int index = list.findData(name);
    if (index < 0 || index >= fixed) addMissingEntry(list, fixed, name);
  }
  list.setCurrentIndex(worldTypeEntry());
}

int SourceWidget::worldTypeEntry() const {
  const QComboBox& list = *ui_->typeComboBox;
  const Source& source = world_->source;
  const int fixed = list.count() - kFixedTypeEntries;
  switch (source.type) {
    case 1:
    case 2:
      return fixed;
    case 3:
      return fixed + 1;
    case 4:
      return fixed + 2;
    default:
      return list.findData(QString::fromStdString(source.name));
  }
}

void SourceWidget::showTypePage() {
  const int type = world_->source.type;
  if (type == 0) ui_->sourceStackedWidget->setCurrentWidget(ui_->pageSynchrotron);
  if (isTube(type)) ui_->sourceStackedWidget->setCurrentWidget(ui_->pageTube);
  if (type == 4) ui_->sourceStackedWidget->setCurrentWidget(ui_->pageMonochromatic);
}

void SourceWidget::showFixedFields() {
  const Source& source = world_->source;
  editor::setSilently(*ui_->energySpinBox, source.energy);
  editor::setSilently(*ui_->sigmaEnergySpinBox, shownEnergyWidth(source));
  editor::setSilently(*ui_->spotWidthSpinBox, source.dim_x);
  editor::setSilently(*ui_->spotHeightSpinBox, source.dim_y);
  {
    const QSignalBlocker blocker(ui_->spectrumSamplesSpinBox);
    ui_->spectrumSamplesSpinBox->setValue(world_->components);
  }
  const int strategy = ui_->spectrumSamplesComboBox->findData(QString::fromStdString(world_->componentsStrategy));
  if (strategy >= 0) editor::setSilently(*ui_->spectrumSamplesComboBox, strategy);
}

// One line per problem of the stored source; what is missing explains the
// spectrum's failure better than the failure's own text.
void SourceWidget::showStatus(const SpectrumState& state) {
  const Source& source = world_->source;
  QStringList lines;
  if (source.type == 0 && !folderEntries(*world_, kSpectraFolder).contains(QString::fromStdString(source.name)))
    lines << tr("The spectra file \"%1\" is missing from the resources folder.").arg(shownName(source.name));
  if (isTube(source.type) &&
      !folderEntries(*world_, tubeFolderOf(source.type)).contains(QString::fromStdString(source.anodeCompound)))
    lines << tr("The anode table \"%1\" is missing from the tube folder.").arg(shownName(source.anodeCompound));
  if (lines.isEmpty() && !state.error.isEmpty()) lines << tr("The spectrum cannot be computed: %1").arg(state.error);
  ui_->sourceStatusLabel->setText(lines.join('\n'));
  ui_->sourceStatusLabel->setVisible(!lines.isEmpty());
}

// --- Type -----------------------------------------------------------------

// The entry of the World's type chosen again changes nothing. Another type
// is tried on a copy first and handed to the World's change only when its
// spectrum can be computed.
void SourceWidget::selectSourceType(int index) {
  if (index == worldTypeEntry()) {
    showTypeEntry();
    return;
  }
  World trial = *world_;
  SpectrumState state;
  const QString error = trySourceType(ui_->typeComboBox->itemData(index).toString(), trial, state);
  if (!error.isEmpty()) {
    showTypeEntry();
    dialogs::warning(this, tr("Source not changed"),
                     tr("The spectrum of this source cannot be computed, so the source stays as it was.") +
                         "\n\n" + error);
    return;
  }
  const Source& chosen = trial.source;
  const Source& left = world_->source;
  const QString leftFolder = isTube(left.type) ? tubeFolderOf(left.type) : QString();
  const QString leftAnode = QString::fromStdString(left.anodeCompound);
  if (WorldAccessor::change(*world_, [&chosen](World& w) { w.source = chosen; }) == WorldAccessor::Applied::Done) {
    if (!leftFolder.isEmpty()) (*anodesHad_)[leftFolder] = leftAnode;
    refresh(state);
  }
  else
    updateUI();
}

// The new type on the copy, with the stored voltage or gap clamped into the
// new ranges. A tube takes an anode its own folder offers before its spectrum
// is computed: the one it had when the source last left this tube, else the
// one the source has, else "Tungsten", else the folder's first table. (A reflexion tube's Copper is no transmission tube's: computed
// first with the old anode, the switch would fail on a table the new folder
// never had.)
QString SourceWidget::trySourceType(const QString& name, World& trial, SpectrumState& state) const {
  Source& source = trial.source;
  source.name = name.toStdString();
  source.type = typeOfName(source.name);
  if (source.type == 0) {
    try {
      source.minGap = Spectrum::getMinGap(trial);
      source.maxGap = Spectrum::getMaxGap(trial);
    } catch (const std::exception& e) {
      return QString::fromStdString(kvr::messageForUser(e.what()));
    }
    source.gap = std::clamp(source.gap, source.minGap, source.maxGap);
  }
  if (isTube(source.type)) {
    const TubeRanges ranges = tubeRanges(*tubeKindOf(source.type));
    source.setVoltage(std::clamp(source.voltage, ranges.minVoltage, ranges.maxVoltage));
    const QString folder = tubeFolderOf(source.type);
    const auto had = anodesHad_->find(folder);
    const QString anode = anodeWanted(folderEntries(trial, folder), had != anodesHad_->end()
                                                                         ? had->second
                                                                         : QString::fromStdString(source.anodeCompound));
    if (!anode.isEmpty()) source.anodeCompound = anode.toStdString();
  }
  // Only the source changes: the filters, whose cost grows with their
  // number, are the set-up's own, and the status line tells their faults.
  trial.filters.clear();
  state = spectrumOf(trial);
  return state.error;
}

void SourceWidget::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) {
    ui_->retranslateUi(this);
    retranslateFilledTexts();
    updateUI();
  }
  QWidget::changeEvent(event);
}
