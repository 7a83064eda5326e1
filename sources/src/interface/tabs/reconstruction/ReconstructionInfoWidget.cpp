#include "interface/tabs/reconstruction/ReconstructionInfoWidget.h"

#include "interface/document/SeriesWords.h"

#include <QEvent>
#include <QIcon>
#include <QLabel>
#include <QLocale>
#include <QSignalBlocker>

#include <cmath>
#include <stdexcept>

#include "common/core/Errors.h"
#include "interface/bus/WorldAccessor.h"
#include "interface/widgets/WidgetHelpers.h"
#include "interface/document/ProjectionFiles.h"
#include "runs/ReconstructionSetup.h"
#include "runs/SeriesRecord.h"
#include "interface/viewers/image/HistogramWidget.h"
#include "ui_ReconstructionInfoForm.h"
#include "world/World.h"

namespace {

constexpr int kIntegerMode = 5;

}  // namespace

ReconstructionInfoWidget::ReconstructionInfoWidget(QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<Ui::ReconstructionInfoForm>()) {
  ui_->setupUi(this);
  // Below the buttons, above the spacer that takes the column's height.
  startAdvice_ = new QLabel(this);
  startAdvice_->setObjectName("startAdviceLabel");
  startAdvice_->setWordWrap(true);
  // The folder's path and its files' names, never markup.
  startAdvice_->setTextFormat(Qt::PlainText);
  startAdvice_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  startAdvice_->setVisible(false);
  QFont small = startAdvice_->font();
  small.setPointSize(7);
  startAdvice_->setFont(small);
  ui_->verticalLayout_8->insertWidget(1, startAdvice_);
  ui_->verticalLayout_8->setStretch(1, 0);
  ui_->verticalLayout_8->setStretch(2, 1);
  ui_->startVolumeReconstructionButton->setIcon(QIcon(":/commonDark/volumeRecon.svg"));
  ui_->stopReconstructionButton->setIcon(QIcon(":/commonDark/stop.svg"));
  ui_->startSliceReconstructionButton->setIcon(QIcon(":/commonDark/sliceRecon.svg"));
  ui_->stackedReconstructionForm->setCurrentIndex(0);
  ui_->startSliceReconstructionButton->setEnabled(true);
  ui_->sliceIdSlider->setSingleStep(1);
  SpinBox* spinBox = ui_->sliceIdSpinBox;
  spinBox->setDisplayMode(kIntegerMode);
  spinBox->setLocale(QLocale(QLocale::English, QLocale::AnyCountry));
  spinBox->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  spinBox->setSingleStep(1);

  connect(ui_->startSliceReconstructionButton, &QPushButton::clicked, [this] {
    showStopPage();
    emit onRunReconstruction(ui_->sliceIdSlider->value());
  });
  connect(ui_->startVolumeReconstructionButton, &QPushButton::clicked, [this] {
    showStopPage();
    emit onRunReconstruction(-1);
  });
  connect(ui_->stopReconstructionButton, &QPushButton::clicked, [this] { emit onStopReconstruction(); });
  connect(WorldAccessor::instance(), &WorldAccessor::onProjectionFilesListed, this,
          &ReconstructionInfoWidget::updateStartButtons);
  connect(spinBox, QOverload<double>::of(&QDoubleSpinBox::valueChanged), [this](double value) {
    const QSignalBlocker blocker(ui_->sliceIdSlider);
    ui_->sliceIdSlider->setValue(static_cast<int>(value));
  });
  connect(ui_->sliceIdSlider, &QSlider::valueChanged, [this](int value) { ui_->sliceIdSpinBox->setValue(value, false); });
  connect(ui_->histogramWidget, &HistogramWidget::onContrastChanged, this, &ReconstructionInfoWidget::onContrastChanged);
  connect(ui_->histogramWidget, &HistogramWidget::generateHistogram, this, &ReconstructionInfoWidget::generateHistogram);
}

ReconstructionInfoWidget::~ReconstructionInfoWidget() = default;

void ReconstructionInfoWidget::setWorld(const World* world) {
  if (world_) KVR_THROW(std::runtime_error, "setWorld should be called only once.");
  if (!world) KVR_THROW(std::invalid_argument, "ReconstructionInfoWidget.setWorld: no World given");
  world_ = world;
}

ProjectionFileState& ReconstructionInfoWidget::files() {
  if (!files_) {
    files_ = new ProjectionFileState(this);
    connect(files_, &ProjectionFileState::listed, this, &ReconstructionInfoWidget::updateStartButtons);
  }
  return *files_;
}

void ReconstructionInfoWidget::updateButtons() {
  if (!world_) return;
  updateStartButtons();
  const int depth = world_->volumeSize_z;
  const int last = depth - 1;
  {
    const QSignalBlocker blocker(ui_->sliceIdSpinBox);
    ui_->sliceIdSpinBox->setMinimum(0, false);
    ui_->sliceIdSpinBox->setMaximum(last, false);
    ui_->sliceIdSpinBox->setValue(depth / 2, false);
  }
  const QSignalBlocker blocker(ui_->sliceIdSlider);
  ui_->sliceIdSlider->setMinimum(0);
  ui_->sliceIdSlider->setMaximum(last);
  ui_->sliceIdSlider->setSingleStep(1);
  ui_->sliceIdSlider->setValue(depth / 2);
}

// Why the projections folder holds no series to reconstruct, and what to do
// that will work: the images at fault are named (runs::noSeriesOf).
QString ReconstructionInfoWidget::noSeries(const SeriesState& judged) {
  const std::string& folder = world_->projectionsDirectory;
  const ProjectionListing* listing = files().listingFor(*world_);
  std::optional<runs::NoSeries> why = listing ? runs::noSeriesOf(listing->series, *world_, folder) : std::nullopt;
  if (!why) why = runs::NoSeries{folder, judged, 0, {}, false};
  return SeriesWords::noSeries(*why);
}

// Enabled once the projections folder holds the complete series of one run,
// which no other program is writing; while it is being listed they wait,
// disabled, for the listing. Their tool tips say why they wait, and the
// panel says it too, naming the files at fault, whenever the user has
// something to do or to wait for.
void ReconstructionInfoWidget::updateStartButtons() {
  if (!world_) return;
  using Kind = SeriesState::Kind;
  const std::optional<SeriesState> series = files().series(*world_);
  QString waits;
  if (!series)
    waits = tr("The projections folder is being read: a reconstruction can start once it has been.");
  else if (series->kind == Kind::BeingWritten)
    waits = tr("Another program writes into the projections folder (%1): a reconstruction can start once that run "
               "has ended.")
                .arg(QString::fromStdString(series->holder));
  else if (series->kind == Kind::NotOneRun)
    waits = noSeries(*series);
  // A listing under way is no news: the panel would flicker at every change of the folder.
  startAdvice_->setText(series ? waits : QString());
  startAdvice_->setVisible(!startAdvice_->text().isEmpty());
  const bool ready = waits.isEmpty() && WorldAccessor::listedProjectionFiles(*world_).value_or(false);
  ui_->startSliceReconstructionButton->setEnabled(ready);
  ui_->startVolumeReconstructionButton->setEnabled(ready);
  if (ready) {
    ui_->startSliceReconstructionButton->setToolTip(tr("Single slice reconstruction."));
    ui_->startVolumeReconstructionButton->setToolTip(tr("Full volume reconstruction."));
  } else if (!waits.isEmpty()) {
    // The folder's state quotes its record and names its holder: never markup.
    ui_->startSliceReconstructionButton->setToolTip(plainToolTip(waits));
    ui_->startVolumeReconstructionButton->setToolTip(plainToolTip(waits));
  } else {
    ui_->startSliceReconstructionButton->setToolTip(
        tr("You should run a simulation in the Projections tab to run a slice reconstruction."));
    ui_->startVolumeReconstructionButton->setToolTip(
        tr("You should run a simulation in the Projections tab to run a volume reconstruction."));
  }
}

void ReconstructionInfoWidget::showStartPage() {
  ui_->stackedReconstructionForm->setCurrentIndex(0);
  ui_->startSliceReconstructionButton->setEnabled(true);
}

void ReconstructionInfoWidget::showStopPage() {
  ui_->stackedReconstructionForm->setCurrentIndex(1);
  ui_->startSliceReconstructionButton->setEnabled(false);
}

void ReconstructionInfoWidget::setContrastLines(double low, double high) {
  ui_->histogramWidget->setContrastLines(low, high);
}

void ReconstructionInfoWidget::clearContrast() { ui_->histogramWidget->clear(); }

void ReconstructionInfoWidget::releaseContrastLocks() { ui_->histogramWidget->releaseLocks(); }

void ReconstructionInfoWidget::setHistogram(std::pair<std::vector<float>, std::vector<long long>> histogram) {
  ui_->histogramWidget->setHistogram(std::move(histogram));
}

void ReconstructionInfoWidget::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) {
    ui_->retranslateUi(this);
    // The buttons' tips say why they wait, in the new language (a run's
    // stop page keeps them as its start left them).
    if (ui_->stackedReconstructionForm->currentIndex() == 0) updateStartButtons();
  }
  QWidget::changeEvent(event);
}
