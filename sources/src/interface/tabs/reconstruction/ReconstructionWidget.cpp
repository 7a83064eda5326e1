/*
 * Joins the control strip, the run control and the results page into one tab, and passes most
 * public calls straight on to one of them. A start comes from the panel or from
 * startReconstruction and goes to the run control, whose signals tell the results page how it
 * went, since both work on the same stacked widget. The World is given once and handed on to all
 * three parts. A listing of the projections folder must be given before the World, or the tab
 * makes its own, and the run state should follow the World so that this own listing gets tied to
 * the removals.
 */
#include "interface/tabs/reconstruction/ReconstructionWidget.h"

#include <QCoreApplication>
#include <QEvent>

#include <stdexcept>
#include <utility>

#include "common/core/Errors.h"
#include "interface/bus/WorldAccessor.h"
#include "interface/document/ProjectionFiles.h"
#include "interface/document/RunState.h"
#include "interface/tabs/reconstruction/ReconstructionInfoWidget.h"
#include "interface/tabs/reconstruction/ReconstructionResultsPage.h"
#include "interface/tabs/reconstruction/ReconstructionRunControl.h"
#include "interface/tabs/reconstruction/ReconstructionStatusBarWidget.h"
#include "interface/tabs/reconstruction/ResultNames.h"
#include "interface/workers/ReconstructionWorker.h"
#include "ui_ReconstructionForm.h"
#include "world/World.h"

ReconstructionWidget::ReconstructionWidget(QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::ReconstructionForm>()) {
  if (objectName().isEmpty()) setObjectName("ReconstructionForm");
  ui->setupUi(this);
  // Both parts are given widgets of the form, so they can be made only after setupUi has created
  // these.
  run = std::make_unique<ReconstructionRunControl>(this, ui->stackedWidget, ui->reconstructionProgressLabel,
                                                   ui->reconstructionProgressBar);
  results = std::make_unique<ReconstructionResultsPage>(this, ui->stackedWidget, ui->reconstructionInfoWidget,
                                                        ui->reconstructionStatusBarWidget);
  // The results page asks through this function whether the run has the progress page, so it needs
  // no reference to the run control. The lambda reads run when called, which holds to the end
  // because results is destroyed before run.
  results->setRunGoing([this] { return run->holdsProgressPage(); });
  connectParts();
  connectRunToResults();
}

// Defaulted here, where the form, the run control and the results page are complete types, as
// unique_ptr needs to delete them. Members go in reverse order of declaration: results, run, then
// the form.
ReconstructionWidget::~ReconstructionWidget() = default;

void ReconstructionWidget::connectParts() {
  // A listing can be announced on the bus as well as by the listing object itself
  // (setProjectionFiles); both lead to followListed.
  connect(WorldAccessor::instance(), &WorldAccessor::onProjectionFilesListed, this,
          &ReconstructionWidget::followListed);
  ReconstructionInfoWidget* panel = ui->reconstructionInfoWidget;
  connect(panel, &ReconstructionInfoWidget::onStopReconstruction, this, &ReconstructionWidget::stopReconstruction);
  connect(panel, &ReconstructionInfoWidget::onRunReconstruction, run.get(), &ReconstructionRunControl::request);
  connect(this, &ReconstructionWidget::doChange, this, &ReconstructionWidget::refresh);
  // Tied to the tab's own signal, which relays the run control's. Being connected in the
  // constructor, the panel is served ahead of anyone who connects to the tab's finished() later.
  connect(this, &ReconstructionWidget::finished, panel, &ReconstructionInfoWidget::showStartPage);
  connect(run.get(), &ReconstructionRunControl::processing, this, &ReconstructionWidget::processing);
  connect(run.get(), &ReconstructionRunControl::workerCreated, this, &ReconstructionWidget::workerCreated);
  connect(run.get(), &ReconstructionRunControl::finished, this, &ReconstructionWidget::finished);
  connect(results.get(), &ReconstructionResultsPage::shownFileChanged, this, &ReconstructionWidget::shownFileChanged);
}

void ReconstructionWidget::connectRunToResults() {
  ReconstructionResultsPage* page = results.get();
  connect(run.get(), &ReconstructionRunControl::processing, page, &ReconstructionResultsPage::hideFigures);
  connect(run.get(), &ReconstructionRunControl::refused, page, &ReconstructionResultsPage::showCurrentPage);
  connect(run.get(), &ReconstructionRunControl::runEnded, page, &ReconstructionResultsPage::showRunResult);
  connect(run.get(), &ReconstructionRunControl::runFailed, page, &ReconstructionResultsPage::listAfterFailure);
  connect(run.get(), &ReconstructionRunControl::released, page, &ReconstructionResultsPage::takeBackFromRun);
}

void ReconstructionWidget::setWorld(const World* w) {
  // Both checks come before anything is stored, so a call that throws leaves the tab as it was.
  if (world) KVR_THROW(std::runtime_error, "setWorld should be called only once.");
  if (!w) KVR_THROW(std::invalid_argument, "ReconstructionWidget.setWorld: no World given");
  world = w;
  run->setWorld(w);
  results->setWorld(w);
  // A listing already given is kept. Otherwise one is made here, before the panel gets its World.
  if (!projectionFiles) keepOwnListing();
  ui->reconstructionInfoWidget->setWorld(w);
}

void ReconstructionWidget::setProjectionFiles(ProjectionFileState* files) {
  projectionFiles = files;
  run->setProjectionFiles(files);
  // The unique connection keeps followListed from running twice per listing when the same object
  // is given again.
  results->setProjectionFiles(files);
  // A start waiting for the folder to be read goes on with its listing.
  connect(files, &ProjectionFileState::listed, this, &ReconstructionWidget::followListed, Qt::UniqueConnection);
  ui->reconstructionInfoWidget->setProjectionFiles(files);
}

// A tab on its own keeps a listing of its own, read off the window's thread
// as the document's is, listed again after the removals and whenever the
// folders may have changed.
void ReconstructionWidget::keepOwnListing() {
  // The parent does two jobs: it deletes the listing with the tab, and it is how ownsListing tells
  // it from one given from outside.
  auto* own = new ProjectionFileState(this);
  // Connected before setProjectionFiles adds followListed, so the start buttons are updated before
  // a waiting start goes on.
  connect(own, &ProjectionFileState::listed, ui->reconstructionInfoWidget,
          &ReconstructionInfoWidget::updateStartButtons);
  setProjectionFiles(own);
}

bool ReconstructionWidget::ownsListing() const { return projectionFiles && projectionFiles->parent() == this; }

void ReconstructionWidget::followListed() {
  // The results page goes first, because run->listed() may let a waiting start proceed.
  results->followListed();
  run->listed();
}

void ReconstructionWidget::setHistory(const document::ProjectHistory* history) {
  run->setHistory(history);
}

void ReconstructionWidget::setUnsavedQuery(std::function<bool()> unsaved) { run->setUnsavedQuery(std::move(unsaved)); }

void ReconstructionWidget::setRunState(RunState* state) {
  run->setRunState(state);
  results->setRunState(state);
  // Only a listing of the tab's own is tied to the removals here. Before setWorld there is none
  // yet, so a run state given earlier would leave it untied.
  if (ownsListing()) followRemovals(*projectionFiles, *state);
  connect(state, &RunState::removalsDone, this, &ReconstructionWidget::busyEnded);
  connect(state, &RunState::removalEnded, results.get(), &ReconstructionResultsPage::dropDeletedResult);
}

void ReconstructionWidget::startReconstruction(int sliceId) { run->start(sliceId); }

void ReconstructionWidget::stopReconstruction() { run->stop(); }

void ReconstructionWidget::interruptReconstruction() { run->interrupt(); }

void ReconstructionWidget::busyEnded() { run->busyEnded(); }

bool ReconstructionWidget::isRunning() const { return run->isRunning; }

void ReconstructionWidget::onReconstructionProgress(float value, float remaining, const QString& step) {
  run->showProgress(value, remaining, step);
}

void ReconstructionWidget::refresh() {
  results->refresh();
  // The results page is refreshed even without a World; the panel's buttons wait until there is
  // one.
  if (world) ui->reconstructionInfoWidget->updateButtons();
}

void ReconstructionWidget::clearResults() { results->clear(); }

void ReconstructionWidget::releaseContrastLocks() { ui->reconstructionInfoWidget->releaseContrastLocks(); }

void ReconstructionWidget::followFolders() {
  // Nothing to follow without an open project, and while a run holds the progress page the results
  // are left alone.
  if (!world || !world->projectLoaded || run->holdsProgressPage()) return;
  // The document lists its folder again before it says so; a listing of the
  // tab's own is asked here.
  if (ownsListing()) projectionFiles->refresh();
  results->followFolders();
}

const std::string& ReconstructionWidget::shownFile() const { return results->shownFile(); }

void ReconstructionWidget::showImage(const QString& fileId, int sliceId) { results->showImage(fileId, sliceId); }

void ReconstructionWidget::onVolumeSliceIdChanged(int sliceId) { results->showImage(recontab::kVolume, sliceId); }

void ReconstructionWidget::setEntriesListedAtOnce(std::size_t entries) { results->setEntriesListedAtOnce(entries); }

void ReconstructionWidget::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) {
    // The context is spelled out because the title belongs to the form's strings; tr() would look
    // under this class's name.
    setWindowTitle(QCoreApplication::translate("ReconstructionForm", "Form"));
    // The result's label in the new language.
    if (results) results->retranslate();
  }
  // Passed on for every type of change, the language included, so that QWidget's own handling
  // still takes place.
  QWidget::changeEvent(event);
}
