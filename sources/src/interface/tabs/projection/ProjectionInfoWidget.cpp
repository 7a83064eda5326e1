#include "interface/tabs/projection/ProjectionInfoWidget.h"

#include "interface/document/SeriesWords.h"
#include "interface/document/RecordWords.h"

#include <QEvent>
#include <QIcon>
#include <QSignalBlocker>
#include <QTimer>
#include <QCursor>
#include <QToolTip>

#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <climits>
#include <optional>
#include <cmath>
#include <stdexcept>

#include "common/core/Errors.h"
#include "common/core/Log.h"
#include "interface/bus/WorldAccessor.h"
#include "interface/viewers/image/HistogramWidget.h"
#include "interface/widgets/RemainingTime.h"
#include "interface/widgets/WidgetHelpers.h"
#include "renderer/RenderNames.h"
#include "interface/document/ProjectionFiles.h"
#include "runs/ScatterMerge.h"
#include "runs/SeriesRecord.h"
#include "world/ResultFiles.h"
#include "ui_ProjectionInfoForm.h"

namespace {

// The preview slider's grid: 100000 steps over a turn.
constexpr int kSliderSteps = 100000;
constexpr double kTurn = 360.0;
constexpr int kFixedMode = 0;
constexpr int kIntegerMode = 5;
constexpr int kAnglePrecision = 2;
constexpr int kErrorsDelayMs = 100;
constexpr int kErrorsShownMs = 5000;
// Rounding of an image's angle through single precision stays far below this
// share of an image, and a typed angle this close under an image is taken for it.
constexpr double kIndexTolerance = 0.001;

const char* const kRefreshIcon = ":/commonDark/refresh.svg";
const char* const kRefreshMovie = ":/commonDark/refresh.gif";
const QChar kDegree(0x00B0);

int sliderPosition(double degrees) { return static_cast<int>(std::trunc(degrees * kSliderSteps / kTurn)); }

// Truncation toward zero that a NaN or an out-of-range value cannot make undefined.
int truncated(double value) {
  if (std::isnan(value)) return 0;
  return static_cast<int>(std::trunc(std::clamp(value, double(INT_MIN), double(INT_MAX))));
}

bool isMonteCarloMode(World::RenderMode mode) { return mode >= World::MCS_total; }

}  // namespace

int projectionIndexAt(double degrees, double startingAngle, double angleRange, int n) {
  const int last = std::max(n - 1, 0);
  const double position = (degrees - startingAngle) * n / angleRange + kIndexTolerance;
  if (std::isnan(position) || position < 0.0) return 0;
  if (position >= last) return last;
  return static_cast<int>(std::floor(position));
}

ProjectionInfoWidget::ProjectionInfoWidget(QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<Ui::ProjectionInfoForm>()), movie_(kRefreshMovie) {
  ui_->setupUi(this);
  // A record's words (when and from what a run started) and the holder of
  // the folder, as they are: never taken for markup.
  ui_->seriesStateLabel->setTextFormat(Qt::PlainText);
  ui_->simulationProgressionLabel->setTextFormat(Qt::PlainText);
  ui_->runSimulationButton->setIcon(QIcon(":/commonDark/play.svg"));
  ui_->stopSimulationButton->setIcon(QIcon(":/commonDark/stop.svg"));
  ui_->refreshPreviewButton->setIcon(QIcon(kRefreshIcon));
  insertRenderModes();

  ui_->previewAngleSlider->setRange(0, kSliderSteps);
  ui_->previewAngleSpinBox->setMinimum(0.0, true);
  ui_->previewAngleSpinBox->setMaximum(kTurn, true);
  ui_->previewAngleSpinBox->setPrecision(kAnglePrecision);
  ui_->previewAngleSpinBox->setUnit(kDegree);

  connect(&movie_, &QMovie::frameChanged, this,
          [this] { ui_->refreshPreviewButton->setIcon(QIcon(movie_.currentPixmap())); });
  // A GIF that loops a given number of times is restarted: the animation
  // runs until the preview ends.
  connect(&movie_, &QMovie::finished, this, [this] {
    if (movie_.loopCount() != -1) movie_.start();
  });

  ui_->simulationImageSpinBox->setDisplayMode(kIntegerMode);
  ui_->simulationAngleSpinBox->setDisplayMode(kFixedMode);
  ui_->simulationAngleSpinBox->setPrecision(kAnglePrecision);
  ui_->simulationAngleSpinBox->setUnit(kDegree);
  connectControls();
}

ProjectionInfoWidget::~ProjectionInfoWidget() = default;

void ProjectionInfoWidget::insertRenderModes() {
  const auto names = World::getRenderNames();
  const auto keys = World::getRenderStrings();
  for (int i = 0; i < World::renderModeCount; ++i)
    ui_->renderModeComboBox->addItem(QIcon(), QString::fromStdString(names[i]), QString::fromStdString(keys[i]));
}

void ProjectionInfoWidget::connectControls() {
  connect(ui_->autoPreviewCheckBox, &QCheckBox::clicked, this, &ProjectionInfoWidget::onAutoPreviewChanged);
  connect(ui_->renderModeComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
          &ProjectionInfoWidget::onRenderModeSelected);
  WorldAccessor* bus = WorldAccessor::instance();
  connect(bus, &WorldAccessor::onSimulationProgress, this, &ProjectionInfoWidget::showSimulationProgress);
  connect(bus, &WorldAccessor::onProjectionFilesListed, this, &ProjectionInfoWidget::followListed);
  connect(ui_->previewAngleSlider, &QSlider::valueChanged, this, &ProjectionInfoWidget::onPreviewSliderMoved);
  connect(ui_->previewAngleSpinBox, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
          &ProjectionInfoWidget::onPreviewAngleTyped);
  connect(ui_->refreshPreviewButton, &QPushButton::pressed, this, &ProjectionInfoWidget::onRefreshPressed);
  connect(ui_->runSimulationButton, &QPushButton::pressed, this, &ProjectionInfoWidget::onRunSimulation);
  connect(ui_->stopSimulationButton, &QPushButton::pressed, this, [] { WorldAccessor::notifyStopSimulation(); });
  connect(ui_->simulationImageSpinBox, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
          [this](double index) { notifyImageAngle(truncated(index)); });
  connect(ui_->simulationAngleSpinBox, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
          [](double degrees) { WorldAccessor::notifyPreviewAngleChanged(degrees); });
  connect(ui_->simulationImageSlider, &QSlider::valueChanged, this, &ProjectionInfoWidget::notifyImageAngle);
  connect(ui_->histogramWidget, &HistogramWidget::onContrastChanged, this, &ProjectionInfoWidget::onContrastChanged);
  connect(ui_->histogramWidget, &HistogramWidget::generateHistogram, this, &ProjectionInfoWidget::generateHistogram);
}

void ProjectionInfoWidget::followListed() {
  if (!world_) return;
  // A page put up while the folder was being listed is named by the
  // listing; a series line that waited for the listing or for the state's
  // digests is said. Whether late digests bring the stored series forward is
  // the document's verdict alone (ProjectDocument::seriesCurrent, through the
  // tab): they never name the page here.
  if (pageBeforeListing_)
    updateFromFiles();
  else if (seriesLineWaits_)
    showSeriesState();
  // The results page names the series of the newest listing: a run's merged
  // series is listed once the run has let the folder go.
  if (resultsShown_) followPending_ = true;
  if (!followPending_) return;
  followListing();
  // The folder changed again while this listing was read (another program
  // writes there): the listing under way is followed too.
  if (files().listingUnderWay()) followPending_ = true;
}

ProjectionFileState& ProjectionInfoWidget::files() {
  if (!files_) {
    files_ = new ProjectionFileState(this);
    connect(files_, &ProjectionFileState::listed, this, &ProjectionInfoWidget::followListed);
  }
  return *files_;
}

void ProjectionInfoWidget::setWorld(const World* world) {
  if (world_) KVR_THROW(std::runtime_error, "setWorld should be called only once.");
  if (!world) KVR_THROW(std::invalid_argument, "ProjectionInfoWidget.setWorld: no World given");
  world_ = world;
  updateFromFiles();
}

void ProjectionInfoWidget::updateFromFiles() {
  // The running page is the run's until its end names the next page: a state
  // restored meanwhile (an undo) changes the figures, not the page. (Another
  // program's run shows no Stop button: its end lets the files decide.)
  if (ownRunShown() && ui_->stackedRunStopButton->currentIndex() == 1) {
    updateFromWorld();
    return;
  }
  const std::optional<bool> files = WorldAccessor::listedProjectionFiles(*world_);
  filesListed_ = files;
  if (!showSeriesState()) {
    if (files.value_or(false)) {
      showSimulationPage();
      showSelectedProjection();
    } else {
      showPreviewPage();
      setPreviewAngle(world_->previewAngle);
      emit onSimulationImageChanged(previewFileName());
    }
    // Whatever held the buttons (another program's run that has ended) lets them go.
    updateButtons();
    updateFromWorld();
  }
  // The folder is being listed: the page shown meanwhile is the listing's to name.
  pageBeforeListing_ = !files;
}

void ProjectionInfoWidget::followFolders() {
  if (!world_ || !world_->projectLoaded) return;
  followPending_ = true;
  // The document lists its folder again before it says so; a listing of the
  // panel's own is asked here.
  if (files_ && files_->parent() == this) files_->refresh();
}

bool ProjectionInfoWidget::ownRunShown() const { return ui_->stackedSimuForm->currentIndex() == 1 && !outsideRun_; }

// Under our own run's progress the line would describe the series that run replaces.
void ProjectionInfoWidget::showStateLine() {
  ui_->seriesStateLabel->setVisible(!ui_->seriesStateLabel->text().isEmpty() && !ownRunShown());
}

void ProjectionInfoWidget::followListing() {
  // A run's progress page is the run's; another program's run is followed
  // until it ends, and the folder it leaves is shown.
  if (ownRunShown()) {
    followPending_ = false;
    return;
  }
  const bool outsideBefore = outsideRun_;
  if (showSeriesState()) {
    followPending_ = false;
    return;
  }
  if (outsideBefore) {
    followPending_ = false;
    updateFromFiles();
    return;
  }
  const std::optional<bool> files = WorldAccessor::listedProjectionFiles(*world_);
  // The World's folder is another than the one listed (Save as): its listing
  // names the page when it comes.
  if (!files) {
    pageBeforeListing_ = true;
    return;
  }
  followPending_ = false;
  const bool appeared = *files && filesListed_ != true;
  filesListed_ = files;
  if (appeared) {
    updateFromFiles();
    return;
  }
  if (!resultsShown_) return;
  // Images of the series deleted: the others can still be looked at, and a
  // missing one says so; with none left the preview takes the page again.
  const std::string before = series_.description();
  showProjectionSeries();
  if (series_.projections.size() == 0)
    updateFromFiles();
  else if (series_.description() != before)
    showSelectedProjection();
}

void ProjectionInfoWidget::updateFromWorld() {
  // Without signals: the slider's grid would post a rounded angle, an edit nobody made.
  if (!resultsShown_) setPreviewAngle(world_->previewAngle);
  showRenderMode(world_->renderMode);
  const QSignalBlocker blocker(ui_->autoPreviewCheckBox);
  ui_->autoPreviewCheckBox->setChecked(world_->autoPreview);
}

void ProjectionInfoWidget::updateButtons() {
  if (!world_->projectLoaded) return;
  const QString text = setupErrorsText();
  tipButtons(text);
  if (text.isEmpty()) {
    // The pop-up of an earlier invalid state would list errors the user has just mended.
    if (QToolTip::isVisible() && QToolTip::text() == errorsTip_) QToolTip::hideText();
    emit setupErrorsChanged(QString());
    return;
  }
  showErrorsSoon(text);
  emit setupErrorsChanged(text);
}

QString ProjectionInfoWidget::setupErrorsText() const {
  QString text;
  for (const auto& entry : world_->getErrors()) text += QString::fromStdString(entry.second) + "\n";
  return text;
}

void ProjectionInfoWidget::tipButtons(const QString& errors) {
  ui_->runSimulationButton->setEnabled(errors.isEmpty());
  ui_->refreshPreviewButton->setEnabled(errors.isEmpty());
  // The errors name files and keys: never markup.
  const auto withErrors = [&errors](const QString& tip) {
    return errors.isEmpty() ? tip : plainToolTip(tip + "\n" + errors);
  };
  ui_->runSimulationButton->setToolTip(withErrors(tr("Run tomography simulation")));
  refreshTip_ = withErrors(tr("Refresh preview"));
  // A preview under way on a valid set-up: the button cancels it, as
  // setPreviewRunning says; on an invalid one it is off and says why.
  const bool cancels = movie_.state() == QMovie::Running && errors.isEmpty();
  ui_->refreshPreviewButton->setToolTip(cancels ? tr("Cancel preview") : refreshTip_);
}

void ProjectionInfoWidget::showErrorsSoon(const QString& text) {
  QTimer::singleShot(kErrorsDelayMs, this, [this, text] { showErrors(text); });
}

void ProjectionInfoWidget::showErrors(const QString& text) {
  QPushButton* button = ui_->refreshPreviewButton;
  // Mended in the meantime: nothing to show.
  if (button->isEnabled()) return;
  // Where the user looks: the edit that made the set-up invalid was made at the pointer.
  errorsTip_ = plainToolTip(tr("Incorrect parameters") + ":\n" + text);
  QToolTip::showText(QCursor::pos(), errorsTip_, button, QRect(), kErrorsShownMs);
}

void ProjectionInfoWidget::showPreviewPage() {
  pageBeforeListing_ = false;
  resultsShown_ = false;
  ui_->stackedRunStopButton->setCurrentIndex(0);
  ui_->stackedSimuForm->setCurrentIndex(0);
  showStateLine();
}

void ProjectionInfoWidget::showSimulationPage() {
  pageBeforeListing_ = false;
  // First: the changes below name images of that series.
  showProjectionSeries();
  resultsShown_ = true;
  // Whatever put the results on show found them there: a later listing that
  // finds them too is no news.
  filesListed_ = true;
  ui_->stackedRunStopButton->setCurrentIndex(0);
  ui_->stackedSimuForm->setCurrentIndex(2);
  showStateLine();
  const int n = world_->n;
  const double start = world_->startingAngle;
  const double step = world_->angleRange / n;
  const ShownScan scan{world_->projectionsDirectory, world_->n, world_->startingAngle, world_->angleRange};
  const int chosen = resultsScan_ == scan ? truncated(ui_->simulationImageSpinBox->value()) : 0;
  resultsScan_ = scan;
  // With signals: the handlers post the angles the changes lead to.
  ui_->simulationImageSlider->setRange(0, n - 1);
  ui_->simulationImageSpinBox->setMinimum(0, true);
  ui_->simulationImageSpinBox->setMaximum(n - 1, true);
  SpinBox* angle = ui_->simulationAngleSpinBox;
  angle->setMinimum(start, true);
  angle->setMaximum(start + (n - 1) * step, true);
  angle->setValue(start + chosen * step, chosen == 0);
  angle->setSingleStep(step, true);
  // A kept image posts its own angle, as its controls do: the field's
  // rounded angle could fall just under the image and name the one before.
  if (chosen > 0) notifyImageAngle(chosen);
}

void ProjectionInfoWidget::showNewResults() {
  resultsScan_.reset();
  showSimulationPage();
}

void ProjectionInfoWidget::showSelectedProjection() {
  emit onSimulationImageChanged(projectionFileName(truncated(ui_->simulationImageSpinBox->value())));
}

void ProjectionInfoWidget::showProjectionSeries() {
  // While the folder is being listed the series named last stays.
  if (const std::optional<runs::ProjectionSeries> listed = files().projections(*world_)) series_ = *listed;
  using Merge = runs::ProjectionSeries::Merge;
  QString which = tr("without scatter");
  switch (series_.merge) {
    case Merge::Taken:
      which = tr("with scatter") + scatterSettingsText();
      break;
    case Merge::OtherRadiographs:
      which = tr("without scatter, scatter merge made from other radiographs");
      break;
    case Merge::NotTaken:
      which = tr("without scatter, scatter merge out of date");
      break;
    case Merge::Incomplete:
      which = tr("without scatter, scatter merge incomplete");
      break;
    case Merge::Off:
      break;
  }
  ui_->groupBox_2->setTitle(tr("Projection selection") + ": " + which);
  ui_->groupBox_2->setToolTip(plainToolTip(RecordWords::series(series_.description())));
  if (series_.description() != seriesLogged_) {
    seriesLogged_ = series_.description();
    KVR_LOG(info) << "Projections shown: " << seriesLogged_;
  }
  showSeriesState();
}

// The merged images of other Monte Carlo settings than those shown are told
// so, as a series of another set-up is.
QString ProjectionInfoWidget::scatterSettingsText() const {
  switch (runs::scatterSettingsOf(series_, *world_)) {
    case runs::ScatterSettings::Other:
      return tr(", of other Monte Carlo settings");
    case runs::ScatterSettings::Untold:
      return tr(", of Monte Carlo settings not recorded");
    case runs::ScatterSettings::Same:
      break;
  }
  return QString();
}

bool ProjectionInfoWidget::showSeriesState() {
  using Kind = SeriesState::Kind;
  const std::optional<SeriesState> listed = files().series(*world_);
  seriesLineWaits_ = !listed;
  if (!listed) return outsideRun_;
  const SeriesState& state = *listed;
  // The merged images on offer, told as a series of another set-up is.
  const runs::ScatterSettings scatter = runs::scatterSettingsOf(series_, *world_);
  QString said;
  if (state.kind == Kind::NotOneRun)
    said = tr("The projections folder holds no whole series: %1.").arg(SeriesWords::of(state));
  else if (state.differs == SeriesState::Differs::SetUp)
    said = tr("These projections were computed from another set-up than the one shown.");
  else if (state.differs == SeriesState::Differs::Matrices)
    said = tr("These projections were computed with other projection matrices.");
  else if (state.differs == SeriesState::Differs::Meshes)
    said = tr("These projections were computed from other meshes (%1).").arg(QString::fromStdString(state.mesh));
  else if (scatter == runs::ScatterSettings::Other)
    said = tr("The scatter merged into these projections was computed with other Monte Carlo settings than the ones "
              "shown.");
  else if (scatter == runs::ScatterSettings::Untold)
    said = tr("The record of the merged projections does not say which Monte Carlo settings their scatter was "
              "computed with.");
  ui_->seriesStateLabel->setText(said);
  showStateLine();
  const std::string logged = said.isEmpty() ? std::string() : said.toStdString();
  if (logged != stateLogged_) {
    stateLogged_ = logged;
    if (!logged.empty()) KVR_LOG(warning) << logged;
  }
  // Another program writes the folder: its progress, and no stop of ours.
  outsideRun_ = state.kind == Kind::BeingWritten && (ui_->stackedSimuForm->currentIndex() != 1 || outsideRun_);
  if (!outsideRun_) return false;
  const QString images = state.imagesSoFar < 0 ? tr("no image yet")
                         : state.imagesInAll > 0
                             ? tr("%1 of %2 images").arg(state.imagesSoFar).arg(state.imagesInAll)
                             : tr("%1 images so far").arg(state.imagesSoFar);
  resultsShown_ = false;
  ui_->stackedSimuForm->setCurrentIndex(1);
  ui_->stackedRunStopButton->setCurrentIndex(0);
  ui_->runSimulationButton->setEnabled(false);
  ui_->runSimulationButton->setToolTip(tr("Another program writes into the projections folder: a run can start "
                                          "once it has ended."));
  ui_->simulationProgressionLabel->setText(
      tr("Another program writes the projections: %1\n%2").arg(images, QString::fromStdString(state.holder)));
  ui_->simulationProgressionBar->setValue(state.imagesInAll > 0 ? 100 * std::max(state.imagesSoFar, 0) /
                                                                      state.imagesInAll
                                                                : 0);
  return true;
}

void ProjectionInfoWidget::setPreviewRunning(bool running) {
  if (running) {
    movie_.start();
    ui_->refreshPreviewButton->setToolTip(tr("Cancel preview"));
    return;
  }
  movie_.stop();
  ui_->refreshPreviewButton->setIcon(QIcon(kRefreshIcon));
  // A preview ended by an edit that made the set-up invalid: the button keeps
  // saying why it is off.
  ui_->refreshPreviewButton->setToolTip(refreshTip_.isEmpty() ? tr("Refresh preview") : refreshTip_);
}

void ProjectionInfoWidget::setPreviewAngle(double degrees) {
  ui_->previewAngleSpinBox->setValue(degrees, false);
  const QSignalBlocker blocker(ui_->previewAngleSlider);
  ui_->previewAngleSlider->setValue(sliderPosition(degrees));
}

double ProjectionInfoWidget::simulationAngle() const { return ui_->simulationAngleSpinBox->value(); }

void ProjectionInfoWidget::setSimulationAngle(double degrees) {
  ui_->simulationAngleSpinBox->setValue(degrees, false);
  const int index = projectionIndexAt(degrees, world_->startingAngle, world_->angleRange, world_->n);
  ui_->simulationImageSpinBox->setValue(index, false);
  {
    const QSignalBlocker blocker(ui_->simulationImageSlider);
    ui_->simulationImageSlider->setValue(index);
  }
  emit onSimulationImageChanged(projectionFileName(index));
}

World::RenderMode ProjectionInfoWidget::renderMode() const {
  return World::getRenderFromStr(ui_->renderModeComboBox->currentData().toString().toStdString());
}

void ProjectionInfoWidget::setRenderMode(World::RenderMode mode) {
  ui_->renderModeComboBox->setCurrentIndex(
      ui_->renderModeComboBox->findData(QString::fromStdString(World::getStrFromRender(mode))));
}

void ProjectionInfoWidget::showRenderMode(World::RenderMode mode) {
  if (World::getRenderUnitLabel(mode) != World::getRenderUnitLabel(renderMode())) releaseContrastLocks();
  const QSignalBlocker blocker(ui_->renderModeComboBox);
  setRenderMode(mode);
}

void ProjectionInfoWidget::setProgress(int percent, const QString& stepName, int secondsRemaining) {
  // The running page is the run's until its end names the next page: a
  // listing that arrives meanwhile changes nothing.
  pageBeforeListing_ = false;
  if (ui_->stackedRunStopButton->currentIndex() != 1) ui_->stackedRunStopButton->setCurrentIndex(1);
  if (ui_->stackedSimuForm->currentIndex() != 1) ui_->stackedSimuForm->setCurrentIndex(1);
  showStateLine();
  ui_->simulationProgressionBar->setValue(percent);
  ui_->simulationProgressionLabel->setText(stepName + "\n" +
                                           (secondsRemaining > 0 ? remainingTimeText(secondsRemaining, 0) : QString()));
}

void ProjectionInfoWidget::showSimulationProgress(QString stepName, double progress, double timeRemaining) {
  // An estimate that is no finite number (a run that has not measured its
  // pace yet) is no estimate: none is shown rather than years.
  setProgress(truncated(progress), stepName, std::isfinite(timeRemaining) ? truncated(timeRemaining) : 0);
  // The Monte Carlo run rewrites its preview image as it goes: show it again.
  if (isMonteCarloMode(renderMode())) emit onSimulationImageChanged(previewFileName());
}

void ProjectionInfoWidget::setContrastLines(double low, double high) {
  ui_->histogramWidget->setContrastLines(low, high);
}

void ProjectionInfoWidget::clearContrast() { ui_->histogramWidget->clear(); }

void ProjectionInfoWidget::setHistogram(std::pair<std::vector<float>, std::vector<long long>> histogram) {
  ui_->histogramWidget->setHistogram(std::move(histogram));
}

void ProjectionInfoWidget::onRenderModeSelected() {
  const World::RenderMode mode = renderMode();
  // Images of another quantity have another value range: fixed contrast
  // lines would leave the new image black or white.
  if (world_ && World::getRenderUnitLabel(mode) != World::getRenderUnitLabel(world_->renderMode))
    releaseContrastLocks();
  emit renderModeChanged(mode);
}

void ProjectionInfoWidget::releaseContrastLocks() { ui_->histogramWidget->releaseLocks(); }

void ProjectionInfoWidget::onRefreshPressed() {
  // The Monte Carlo images are not previewed by the renderer: go back to the radiograph.
  if (isMonteCarloMode(renderMode())) {
    ui_->renderModeComboBox->setCurrentIndex(0);
    return;
  }
  emit onRefreshPreview();
}

void ProjectionInfoWidget::onPreviewSliderMoved(int position) {
  const double degrees = position * kTurn / kSliderSteps;
  ui_->previewAngleSpinBox->setValue(degrees, true);
  WorldAccessor::notifyPreviewAngleChanged(degrees);
}

void ProjectionInfoWidget::onPreviewAngleTyped(double degrees) {
  {
    const QSignalBlocker blocker(ui_->previewAngleSlider);
    ui_->previewAngleSlider->setValue(sliderPosition(degrees));
  }
  WorldAccessor::notifyPreviewAngleChanged(degrees);
}

void ProjectionInfoWidget::notifyImageAngle(int index) {
  WorldAccessor::notifyPreviewAngleChanged(world_->startingAngle + index * world_->angleRange / world_->n);
}

std::string ProjectionInfoWidget::previewFileName() const {
  return previewImageStem(world_->projectDirectory, world_->renderMode);
}

bool ProjectionInfoWidget::showSeriesLeft(const std::function<bool(const QString& stem)>& exists) {
  if (!resultsShown_) return false;
  showProjectionSeries();
  const QString stem =
      QString::fromStdString(projectionFileName(truncated(ui_->simulationImageSpinBox->value())));
  if (!exists(stem)) return false;
  showSelectedProjection();
  return true;
}

std::string ProjectionInfoWidget::projectionFileName(int index) const {
  if (series_.withScatter)
    return runs::ScatterMerge::mergedName(world_->projectionsDirectory, index, int(series_.projections.raw.width),
                                          int(series_.projections.raw.height));
  return world_->projectionsDirectory + "/" + seriesFileName("proj_", index, "");
}

void ProjectionInfoWidget::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) {
    ui_->retranslateUi(this);
    retranslate();
  }
  QWidget::changeEvent(event);
}

// The texts the panel made itself, said again in the new language as a panel
// built in it says them: the render modes, the buttons' tips, the series on
// show and the state of the folder. A run's progress line is said again at
// its next step.
void ProjectionInfoWidget::retranslate() {
  const auto names = World::getRenderNames();
  for (int i = 0; i < World::renderModeCount && i < ui_->renderModeComboBox->count(); ++i)
    ui_->renderModeComboBox->setItemText(i, QString::fromStdString(names[i]));
  if (!world_) return;
  if (world_->projectLoaded && !(outsideRun_ && ui_->stackedSimuForm->currentIndex() == 1)) {
    const QString errors = setupErrorsText();
    const bool errorsShown = QToolTip::isVisible() && QToolTip::text() == errorsTip_;
    tipButtons(errors);
    if (errorsShown) showErrors(errors);
    // The tab's viewer says them too.
    emit setupErrorsChanged(errors);
  }
  if (resultsShown_)
    showProjectionSeries();
  else
    showSeriesState();
}
