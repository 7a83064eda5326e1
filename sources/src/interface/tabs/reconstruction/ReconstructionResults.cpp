// The reconstruction tab's results: the list of the volume and slices of
// the current volume size, the one on show in the slice viewer, and its
// label, from the results' records.

#include "interface/tabs/reconstruction/ReconstructionWidget.h"

#include <QFutureWatcher>
#include <QLabel>
#include <QSignalBlocker>
#include <QtConcurrent/QtConcurrentRun>

#include <boost/filesystem/operations.hpp>

#include <limits>
#include <set>
#include <string>
#include <utility>

#include "common/core/Log.h"
#include "common/image/ImageFileUtils.h"
#include "interface/document/ProjectionFiles.h"
#include "interface/document/RunState.h"
#include "interface/tabs/reconstruction/ReconstructionInfoWidget.h"
#include "interface/tabs/reconstruction/ReconstructionStatusBarWidget.h"
#include "interface/tabs/reconstruction/ResultLook.h"
#include "interface/tabs/reconstruction/ResultNames.h"
#include "interface/viewers/image/ImageViewer.h"
#include "interface/workers/ReconstructionWorker.h"
#include "runs/ProjectionSeries.h"
#include "runs/SeriesRecord.h"
#include "ui_ReconstructionForm.h"
#include "world/World.h"

namespace fs = boost::filesystem;
using namespace recontab;

void ReconstructionWidget::updateResultList(const std::string& selected) {
  if (!world) return;
  ++listings;
  const ResultList results = listResults(selected, entriesListedAtOnce);
  if (results.complete) {
    showResultList(results);
    return;
  }
  // A folder of many other files (the user's) is read on another thread: the
  // list is empty meanwhile, and the newest listing asked for fills it.
  ui->reconstructionStatusBarWidget->setImageList({}, QString());
  blankLabel->setText(tr("Listing the reconstructions in %1...")
                          .arg(QString::fromStdString(ReconstructionWorker::outputFolder(*world))));
  const std::uint64_t listing = listings;
  auto* watcher = new QFutureWatcher<ResultList>(this);
  connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, listing] {
    watcher->deleteLater();
    if (listing != listings || worker || waiting) return;
    showResultList(watcher->result());
  });
  watcher->setFuture(QtConcurrent::run([folder = ReconstructionWorker::outputFolder(*world), x = world->volumeSize_x,
                                        y = world->volumeSize_y, z = world->volumeSize_z, selected] {
    return listResultFiles(folder, x, y, z, selected, std::numeric_limits<std::size_t>::max());
  }));
}

// The blank page says why it is blank: no result of the current volume size.
void ReconstructionWidget::showResultList(const ResultList& results) {
  blankLabel->setText(results.names.empty() && world && world->projectLoaded
                          ? tr("No reconstruction of a %1 x %2 x %3 voxel volume in %4.")
                                .arg(world->volumeSize_x)
                                .arg(world->volumeSize_y)
                                .arg(world->volumeSize_z)
                                .arg(QString::fromStdString(ReconstructionWorker::outputFolder(*world)))
                          : QString());
  ui->reconstructionStatusBarWidget->setImageList(results.names, results.current);
}

void ReconstructionWidget::followFolders() {
  if (!world || !world->projectLoaded || worker || waiting) return;
  // The document lists its folder again before it says so; a listing of the
  // tab's own is asked here.
  if (ownsListing()) projectionFiles->refresh();
  ReconstructionStatusBarWidget* bar = ui->reconstructionStatusBarWidget;
  if (!displayedFile.empty()) {
    if (!present(displayedFile)) {
      dropDeletedResult();
      return;
    }
    // Another program may have replaced the series it was made from.
    labelSeries();
    // Results written by another program beside the one on show join the
    // list; the one on show stays, at its slice.
    const ResultList results = listResults(fs::path(displayedFile).stem().string(), entriesListedAtOnce);
    if (!results.complete || results.names == bar->imageNames()) return;
    const int slice = bar->volumeSlice();
    const QSignalBlocker blocker(bar);
    bar->setImageList(results.names, results.current);
    if (results.current == kVolume) bar->selectVolumeSlice(slice);
    return;
  }
  // Results written or deleted by another program: the list follows, and
  // with it what is shown.
  const ResultList results = listResults("", entriesListedAtOnce);
  if (!results.complete || results.names != bar->imageNames()) updateResultList("");
}

ReconstructionWidget::ResultList ReconstructionWidget::listResults(const std::string& selected,
                                                                   std::size_t entryLimit) const {
  // Results being deleted are gone already.
  if (resultsGoing()) return {};
  return listResultFiles(ReconstructionWorker::outputFolder(*world), world->volumeSize_x, world->volumeSize_y,
                         world->volumeSize_z, selected, entryLimit);
}

ReconstructionWidget::ResultList ReconstructionWidget::listResultFiles(const std::string& folderName, int x, int y,
                                                                       int z, const std::string& selected,
                                                                       std::size_t entryLimit) {
  const fs::path folder(folderName);
  const std::string volume = volumeStem(x, y, z), suffix = sliceSuffix(x, y);
  const std::string slicePrefix = "slice_";
  std::set<std::string> names;
  std::string current;
  boost::system::error_code error;
  std::size_t entries = 0;
  if (present(folder) && fs::is_directory(folder, error)) {
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
      if (++entries > entryLimit) {
        ResultList unfinished;
        unfinished.complete = false;
        return unfinished;
      }
      const fs::path& path = it->path();
      if (path.extension() != ".tif" && path.extension() != ".raw") continue;
      const std::string stem = path.stem().string();
      std::string display;
      if (stem == volume) {
        display = kVolume;
      } else if (stem.size() >= slicePrefix.size() + suffix.size() && stem.compare(0, slicePrefix.size(), slicePrefix) == 0 &&
                 stem.compare(stem.size() - suffix.size(), suffix.size(), suffix) == 0) {
        display = kSlicePrefix + stem.substr(slicePrefix.size(), stem.size() - slicePrefix.size() - suffix.size());
      }
      if (!display.empty()) names.insert(display);
      if (stem == selected) current = display;
    }
  }
  ResultList list;
  for (const std::string& name : names) list.names.insert(QString::fromStdString(name));
  list.current = QString::fromStdString(current);
  return list;
}

void ReconstructionWidget::showImage(const QString& fileId, int sliceId) {
  // The previous image stays alive until the new one is shown.
  const MemoryImagePtr previous = std::move(displayedImage);
  displayedImage.reset();
  if (fileId.isEmpty() || !world) {
    sliceViewer->hide();
    showPage(kBlankPage);
    return;
  }
  showPage(kViewerPage);
  const std::string before = std::exchange(displayedFile, std::string());
  const int x = world->volumeSize_x, y = world->volumeSize_y, z = world->volumeSize_z;
  const fs::path folder(ReconstructionWorker::outputFolder(*world));
  std::string stem;
  try {
    if (fileId == kVolume) {
      stem = volumeStem(x, y, z);
      const fs::path file = folder / (stem + ".raw");
      if (present(file))
        displayedImage = readFromRawFile(file, ImageDataType::Float32, x, y, z, std::uint64_t(std::max(sliceId, 0)), 1);
    } else {
      stem = "slice_" + fileId.mid(int(std::char_traits<char>::length(kSlicePrefix))).toStdString() + sliceSuffix(x, y);
      const fs::path file = folder / (stem + ".raw");
      if (present(file)) displayedImage = readFromRawFile(file, ImageDataType::Float32, x, y, 1, 0, -1);
    }
  } catch (const std::exception&) {
    displayedImage.reset();
    showLoadFailure(QString::fromStdString(stem), false);
    return;
  }
  if (!displayedImage) {
    showLoadFailure(QString::fromStdString(stem), true);
    return;
  }
  displayedFile = (folder / (stem + ".raw")).string();
  if (displayedFile != before) emit shownFileChanged();
  sliceViewer->setMessage(QString());
  if (std::exchange(labelledStem, stem) != stem) {
    shownSettings = {};
    labelSeries();
  }
  // The axes of the voxel size it was made with, whatever the pages show now
  // (theirs until its record has been read).
  const ResultLook look = resultLook(shownSettings, *world);
  displayedImage->pixelSizeX = look.pixelSizeX;
  displayedImage->pixelSizeY = look.pixelSizeY;
  sliceViewer->setImage(displayedImage, false);
  labelColourScale();
  sliceViewer->plot->replot(QCustomPlot::rpRefreshHint);
}

void ReconstructionWidget::showLoadFailure(const QString& stem, bool missing) {
  clearViews(tr("Failed to load: ") + stem);
  if (!missing) return;
  KVR_LOG(error) << "Failed to load " << stem.toStdString();
  // Rebuilt without the status bar's signals: its reselection would load the
  // same entry again, and fail again, for ever.
  const QSignalBlocker blocker(ui->reconstructionStatusBarWidget);
  updateResultList("");
}

// ", computed from another set-up than the one shown" when the series on
// disk was computed from another set-up than the pages show.
QString ReconstructionWidget::otherSetUp() const {
  const std::optional<SeriesState> state = projectionFiles->series(*world);
  if (!state) return QString();
  switch (state->differs) {
    case SeriesState::Differs::SetUp:
      return tr(", computed from another set-up than the one shown");
    case SeriesState::Differs::Matrices:
      return tr(", computed with other projection matrices");
    case SeriesState::Differs::Meshes:
      return tr(", computed from other meshes (%1)").arg(QString::fromStdString(state->mesh));
    case SeriesState::Differs::Nothing:
      break;
  }
  return QString();
}

// The series a result came from, by the record beside it alone, and whether
// it is the series the projections folder holds now: another run (the
// console program, for one) may have replaced it since.
QString ReconstructionWidget::seriesOf(const runs::SeriesOrigin& origin) const {
  const QString series = origin.series.empty() ? tr("unknown projections") : QString::fromStdString(origin.series);
  if (origin.current) return series + otherSetUp();
  // Without a record (a volume of an earlier version, one copied in) nothing
  // says which series it came from, nor that it was another.
  if (origin.series.empty()) return tr("unknown projections (%1)").arg(QString::fromStdString(origin.reason));
  return tr("%1, not the series in the projections folder now (%2)")
      .arg(series, QString::fromStdString(origin.reason));
}

// Looked at again whenever the folders change: the label follows the series
// on disk, and the log says it once when the result no longer matches it.
// The result's record is read against the folder's names and files on a
// thread of the pool: a record naming a pipe or a device, or a copied
// series' digests, must not hold the window. Until it is in, the label says
// the series is being checked. One check at a time, each begun after the
// last ended: the answers follow the folder in the order it changed, however
// often it changes meanwhile (a run writing there), and each is shown.
void ReconstructionWidget::labelSeries() {
  const std::string stem = labelledStem;
  const std::string file = (fs::path(ReconstructionWorker::outputFolder(*world)) / (stem + ".raw")).string();
  readSettings(file, stem);
  if (seriesLabel->text().isEmpty())
    seriesLabel->setText(tr("Reconstructed from: %1").arg(tr("being checked...")));
  if (originChecking) {
    originAgain = true;
    return;
  }
  originChecking = true;
  originAgain = false;
  auto* watcher = new QFutureWatcher<runs::SeriesOrigin>(this);
  connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, stem] {
    watcher->deleteLater();
    originChecking = false;
    const bool again = std::exchange(originAgain, false);
    if (stem == labelledStem) {
      const runs::SeriesOrigin origin = watcher->result();
      logOrigin(stem, origin);
      seriesText = tr("Reconstructed from: %1").arg(seriesOf(origin));
      showLabel();
    }
    if (again && world && !labelledStem.empty()) labelSeries();
  });
  watcher->setFuture(QtConcurrent::run(
      [file, folder = world->projectionsDirectory, scatter = world->scatterSimulationEnabled] {
        // A folder that is not there holds no series: the volume was made
        // from images that are gone.
        boost::system::error_code error;
        if (!fs::is_directory(folder, error)) return runs::reconstructionOrigin(file, runs::ReconstructionImages());
        return runs::reconstructionOrigin(file, folder, scatter);
      }));
}

// Said once as the result on show stops matching the folder: a run writing
// there changes the reason (its image count) at every image, not the state.
void ReconstructionWidget::logOrigin(const std::string& stem, const runs::SeriesOrigin& origin) {
  if (origin.current) {
    if (staleLogged == stem) staleLogged.clear();
    return;
  }
  if (std::exchange(staleLogged, stem) == stem) return;
  KVR_LOG(warning) << "The reconstruction " << stem << " in " << ReconstructionWorker::outputFolder(*world)
                   << " was not made from the series in " << world->projectionsDirectory << " now: " << origin.reason;
}

// The settings the result's record holds, read on a thread of the pool as
// its origin is: the axes and the label follow once they are in.
void ReconstructionWidget::readSettings(const std::string& file, const std::string& stem) {
  auto* watcher = new QFutureWatcher<RecordedSettings>(this);
  connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, stem] {
    watcher->deleteLater();
    if (stem != labelledStem) return;
    shownSettings = watcher->result();
    applyLook();
  });
  watcher->setFuture(QtConcurrent::run([file] { return recordedSettings(file); }));
}

void ReconstructionWidget::applyLook() {
  const ResultLook look = resultLook(shownSettings, *world);
  const bool otherAxes = displayedImage && (displayedImage->pixelSizeX != look.pixelSizeX ||
                                           displayedImage->pixelSizeY != look.pixelSizeY);
  if (otherAxes) {
    displayedImage->pixelSizeX = look.pixelSizeX;
    displayedImage->pixelSizeY = look.pixelSizeY;
    sliceViewer->setImage(displayedImage, false);
    sliceViewer->plot->replot(QCustomPlot::rpRefreshHint);
  }
  showLabel();
}

// The series once checked, and below it the settings that differ.
void ReconstructionWidget::showLabel() {
  if (seriesText.isEmpty()) return;
  const QString settings = resultLook(shownSettings, *world).otherSettings;
  const QString text = settings.isEmpty() ? seriesText : seriesText + "\n" + settings;
  if (text != seriesLabel->text()) seriesLabel->setText(text);
}

void ReconstructionWidget::clearViews(const QString& message) {
  displayedImage.reset();
  seriesText.clear();
  shownSettings = {};
  if (!displayedFile.empty()) {
    displayedFile.clear();
    emit shownFileChanged();
  }
  seriesLabel->clear();
  labelledStem.clear();
  staleLogged.clear();
  sliceViewer->setImage(nullptr);
  sliceViewer->setMessage(message);
  sliceViewer->showMessage();
  ui->reconstructionInfoWidget->clearContrast();
  ui->reconstructionStatusBarWidget->clearPixelData();
}

void ReconstructionWidget::dropDeletedResult() {
  if (displayedFile.empty() || present(displayedFile)) return;
  sayDeleted(displayedFile);
  // The list without it; its reselection must not load anything.
  const QSignalBlocker blocker(ui->reconstructionStatusBarWidget);
  updateResultList("");
}

void ReconstructionWidget::clearResults() {
  clearViews(QString());
  sliceViewer->hide();
  showPage(kBlankPage);
  const QSignalBlocker blocker(ui->reconstructionStatusBarWidget);
  ui->reconstructionStatusBarWidget->setImageList({}, QString());
  blankLabel->clear();
}

void ReconstructionWidget::releaseContrastLocks() { ui->reconstructionInfoWidget->releaseContrastLocks(); }

void ReconstructionWidget::refresh() {
  const std::string shown = displayedFile;
  clearViews(QString());
  if (!world) return;
  ui->reconstructionStatusBarWidget->setVolumeSliceCount(world->volumeSize_z);
  // A change that deletes the result on show (a reconstruction setting) says
  // so in its place, as a deletion from outside does.
  if (!shown.empty() && (resultsGoing() || !present(shown))) {
    sayDeleted(shown);
    // The list without it; its reselection must not take the message away.
    const QSignalBlocker blocker(ui->reconstructionStatusBarWidget);
    updateResultList("");
  } else {
    sliceViewer->hide();
    showPage(kBlankPage);
    updateResultList("");
  }
  ui->reconstructionInfoWidget->updateButtons();
}

bool ReconstructionWidget::resultsGoing() const {
  return world && runState && runState->removing(ResultKind::Reconstructions, world->reconstructionDirectory);
}

void ReconstructionWidget::sayDeleted(const std::string& file) {
  const QString name = QString::fromStdString(fs::path(file).filename().string());
  KVR_LOG(info) << "The reconstruction shown has been deleted: " << file;
  clearViews(tr("The reconstruction shown has been deleted:\n%1").arg(name));
  showPage(kViewerPage);
}

void ReconstructionWidget::onImageSelectionChanged(const QString& fileId) {
  // The slice the selector shows, never another.
  showImage(fileId, fileId == kVolume ? ui->reconstructionStatusBarWidget->volumeSlice() : 0);
}

void ReconstructionWidget::onVolumeSliceIdChanged(int sliceId) { showImage(kVolume, sliceId); }
