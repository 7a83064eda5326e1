// The reconstruction tab's results: the list of the volume and slices of
// the current volume size, the one on show in the slice viewer, and its
// label, from the results' records.

#include "interface/tabs/reconstruction/ReconstructionResultsPage.h"

#include <QFutureWatcher>
#include <QLabel>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "common/core/Log.h"
#include "common/core/UserMessage.h"
#include "common/image/ImageFileUtils.h"
#include "interface/document/ProjectionFiles.h"
#include "interface/document/RunState.h"
#include "interface/tabs/reconstruction/ReconstructionInfoWidget.h"
#include "interface/tabs/reconstruction/ReconstructionStatusBarWidget.h"
#include "interface/tabs/reconstruction/ResultLook.h"
#include "interface/tabs/reconstruction/ResultNames.h"
#include "interface/viewers/image/ImageViewer.h"
#include "interface/viewers/image/SaturationColorMap.h"
#include "interface/workers/ReconstructionWorker.h"
#include "runs/ProjectionSeries.h"
#include "runs/SeriesRecord.h"
#include "interface/document/RecordWords.h"
#include "world/World.h"

namespace fs = boost::filesystem;
using namespace recontab;

ReconstructionResultsPage::ReconstructionResultsPage(QWidget* tab, QStackedWidget* stack,
                                                     ReconstructionInfoWidget* panel,
                                                     ReconstructionStatusBarWidget* bar)
    : QObject(tab), stack_(stack), panel_(panel), bar_(bar) {
  setObjectName("reconstructionResults");
  // The results page: the series a result was reconstructed from, above its slice.
  auto* resultsPage = new QWidget();
  resultsPage->setObjectName("resultsPage");
  auto* resultsLayout = new QVBoxLayout(resultsPage);
  resultsLayout->setContentsMargins(0, 0, 0, 0);
  resultsLayout->setSpacing(2);
  seriesLabel_ = new QLabel(resultsPage);
  seriesLabel_->setObjectName("resultSeriesLabel");
  seriesLabel_->setWordWrap(true);
  // A record's words and the folder's paths, never markup.
  seriesLabel_->setTextFormat(Qt::PlainText);
  sliceViewer_ = new ImageViewer();
  sliceViewer_->setViewerName("sliceViewerWidget");
  sliceViewer_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  resultsLayout->addWidget(seriesLabel_, 0);
  resultsLayout->addWidget(sliceViewer_, 1);
  stack_->addWidget(resultsPage);
  QWidget* blankPage = stack_->widget(kBlankPage);
  blankLabel_ = new QLabel(blankPage);
  blankLabel_->setObjectName("blankPageLabel");
  blankLabel_->setTextFormat(Qt::PlainText);
  blankLabel_->setAlignment(Qt::AlignCenter);
  blankLabel_->setWordWrap(true);
  // Takes the page's height: its text stands in the middle, where an image would.
  static_cast<QVBoxLayout*>(blankPage->layout())->insertWidget(0, blankLabel_, 1);
  stack_->setCurrentIndex(kBlankPage);
  connectViews();
}

void ReconstructionResultsPage::connectViews() {
  // The views talk among themselves, whichever of them goes first.
  ImageViewer* viewer = sliceViewer_;
  ReconstructionInfoWidget* panel = panel_;
  ReconstructionStatusBarWidget* bar = bar_;
  connect(panel, &ReconstructionInfoWidget::onContrastChanged, viewer,
          [viewer](double low, double high) { viewer->setContrastWindow(low, high); });
  connect(viewer, &ImageViewer::pixelData, bar,
          [bar](int available, int xid, int yid, float value, float posX, float posY) {
            if (available == 1) {
              bar->setPixelValue(xid, yid, value);
            } else if (available == 2) {
              bar->setPixelPosition(xid, yid, posX, posY, value);
            } else {
              bar->clearPixelData();
            }
          });
  connect(viewer, &ImageViewer::valueRangeChanged, panel,
          [panel](double min, double max) { panel->setContrastLines(min, max); });
  connect(viewer, &ImageViewer::histogramChanged, panel,
          [panel](std::pair<std::vector<float>, std::vector<long long>> histogram) {
            panel->setHistogram(std::move(histogram));
          });
  connect(panel, &ReconstructionInfoWidget::generateHistogram, viewer, &ImageViewer::generateHistogram);
  connect(bar, &ReconstructionStatusBarWidget::imageSelectionChanged, this,
          &ReconstructionResultsPage::onImageSelectionChanged);
  // A slice of the volume only while the volume is the result selected: the
  // selector's range follows the project's volume size whatever is listed,
  // and a project without that volume has none to show.
  connect(bar, &ReconstructionStatusBarWidget::volumeSliceIdChanged, this, [this, bar](int sliceId) {
    if (bar->selectedImage() == kVolume) showImage(kVolume, sliceId);
  });
}

void ReconstructionResultsPage::updateResultList(const std::string& selected) {
  if (!world_) return;
  ++listings_;
  const ResultList results = listResults(selected, entriesListedAtOnce_);
  if (results.complete) {
    showResultList(results);
    return;
  }
  // A folder of many other files (the user's) is read on another thread: the
  // list is empty meanwhile, and the newest listing asked for fills it.
  bar_->setImageList({}, QString());
  blankLabel_->setText(tr("Listing the reconstructions in %1...")
                           .arg(QString::fromStdString(kvr::excerpt(ReconstructionWorker::outputFolder(*world_)))));
  const std::uint64_t listing = listings_;
  auto* watcher = new QFutureWatcher<ResultList>(this);
  connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, listing] {
    watcher->deleteLater();
    if (listing != listings_ || runGoing_()) return;
    showResultList(watcher->result());
  });
  watcher->setFuture(QtConcurrent::run([folder = ReconstructionWorker::outputFolder(*world_), x = world_->volumeSize_x,
                                        y = world_->volumeSize_y, z = world_->volumeSize_z, selected] {
    return listResultFiles(folder, x, y, z, selected, std::numeric_limits<std::size_t>::max());
  }));
}

// The blank page says why it is blank: no result of the current volume size.
void ReconstructionResultsPage::showResultList(const ResultList& results) {
  noResults_ = results.names.empty();
  sayWhyBlank();
  ++listings_;
  showInBar(results);
  nameOthersResults();
}

// The selector counts the slices of the volume listed before it takes the
// list: a volume selected opens at its own middle slice, never one beyond it
// counted for the volume before (a project opened, folders looked at again
// before any refresh).
void ReconstructionResultsPage::showInBar(const ResultList& results) {
  {
    // No slice of the entry selected before is shown meanwhile.
    const QSignalBlocker blocker(bar_);
    bar_->setVolumeSliceCount(world_->volumeSize_z);
  }
  bar_->setImageList(results.names, results.current);
}

void ReconstructionResultsPage::sayWhyBlank() {
  blankLabel_->setText(noResults_ && world_ && world_->projectLoaded
                           ? tr("No reconstruction of a %1 x %2 x %3 voxel volume in %4.")
                                 .arg(world_->volumeSize_x)
                                 .arg(world_->volumeSize_y)
                                 .arg(world_->volumeSize_z)
                                 .arg(QString::fromStdString(kvr::excerpt(ReconstructionWorker::outputFolder(*world_))))
                           : QString());
}

namespace {

// A folder as written, without the separators that may end it.
fs::path folderNamed(const std::string& folder) {
  std::string trimmed = folder;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  return fs::path(trimmed).lexically_normal();
}

}  // namespace

void ReconstructionResultsPage::followFolders() {
  // The result on show lies in another folder than the project's own (Save
  // as, New or Open moved the project): it is none of this project's, and
  // goes unread; the project's folder is listed as it is, and what the list
  // selects is drawn (a list that names a result over a blank page would
  // say it is on show).
  if (world_ && !displayedFile_.empty() &&
      fs::path(displayedFile_).parent_path().lexically_normal() !=
          folderNamed(ReconstructionWorker::outputFolder(*world_))) {
    awaitedRemoval_.clear();
    clearViews(QString());
    refresh();
    return;
  }
  if (!displayedFile_.empty()) {
    if (!present(displayedFile_)) {
      dropDeletedResult();
      return;
    }
    // Another program may have replaced the series it was made from.
    labelSeries();
    // Results written by another program beside the one on show join the
    // list; the one on show stays, at its slice.
    const ResultList results = listResults(fs::path(displayedFile_).stem().string(), entriesListedAtOnce_);
    if (!results.complete || results.names == bar_->imageNames()) return;
    const int slice = bar_->volumeSlice();
    const QSignalBlocker blocker(bar_);
    ++listings_;
    showInBar(results);
    nameOthersResults();
    if (results.current == kVolume) bar_->selectVolumeSlice(slice);
    return;
  }
  // Results written or deleted by another program: the list follows, and
  // with it what is shown.
  const ResultList results = listResults("", entriesListedAtOnce_);
  if (!results.complete || results.names != bar_->imageNames()) updateResultList("");
}

ReconstructionResultsPage::ResultList ReconstructionResultsPage::listResults(const std::string& selected,
                                                                             std::size_t entryLimit) const {
  // Results being deleted are gone already.
  if (resultsGoing()) return {};
  return listResultFiles(ReconstructionWorker::outputFolder(*world_), world_->volumeSize_x, world_->volumeSize_y,
                         world_->volumeSize_z, selected, entryLimit);
}

std::string ReconstructionResultsPage::displayName(const std::string& stem, int x, int y, int z) {
  if (stem == volumeStem(x, y, z)) return kVolume;
  const std::string suffix = sliceSuffix(x, y), slicePrefix = "slice_";
  if (stem.size() >= slicePrefix.size() + suffix.size() && stem.compare(0, slicePrefix.size(), slicePrefix) == 0 &&
      stem.compare(stem.size() - suffix.size(), suffix.size(), suffix) == 0)
    return kSlicePrefix + stem.substr(slicePrefix.size(), stem.size() - slicePrefix.size() - suffix.size());
  return std::string();
}

// Whose each result listed is, by its record, read on a thread of the pool
// (a record names hundreds of images): a result of another project in a
// folder the two share is named so in the list. The newest listing's answer
// alone is taken.
void ReconstructionResultsPage::nameOthersResults() {
  if (!world_ || bar_->imageNames().empty()) return;
  const std::uint64_t listing = listings_;
  auto* watcher = new QFutureWatcher<std::set<QString>>(this);
  connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, listing] {
    watcher->deleteLater();
    if (listing != listings_) return;
    for (const QString& name : watcher->result()) bar_->labelImage(name, tr("%1 (another project's)").arg(name));
  });
  watcher->setFuture(QtConcurrent::run([folder = ReconstructionWorker::outputFolder(*world_),
                                        projections = world_->projectionsDirectory, x = world_->volumeSize_x,
                                        y = world_->volumeSize_y, z = world_->volumeSize_z] {
    std::set<QString> others;
    for (const runs::VolumeFile& volume : runs::listVolumesWithRecords(folder, projections)) {
      const std::string name = displayName(fs::path(volume.file.path).stem().string(), x, y, z);
      if (volume.anotherProjects && !name.empty()) others.insert(QString::fromStdString(name));
    }
    return others;
  }));
}

ReconstructionResultsPage::ResultList ReconstructionResultsPage::listResultFiles(const std::string& folderName, int x,
                                                                                 int y, int z,
                                                                                 const std::string& selected,
                                                                                 std::size_t entryLimit) {
  const fs::path folder(folderName);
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
      const std::string display = displayName(stem, x, y, z);
      if (!display.empty()) names.insert(display);
      if (stem == selected) current = display;
    }
  }
  ResultList list;
  for (const std::string& name : names) list.names.insert(QString::fromStdString(name));
  list.current = QString::fromStdString(current);
  return list;
}

void ReconstructionResultsPage::showImage(const QString& fileId, int sliceId) {
  // The previous image stays alive until the new one is shown.
  const MemoryImagePtr previous = std::move(displayedImage_);
  displayedImage_.reset();
  if (fileId.isEmpty() || !world_) {
    sliceViewer_->hide();
    showPage(kBlankPage);
    return;
  }
  showPage(kViewerPage);
  const std::string before = std::exchange(displayedFile_, std::string());
  const int x = world_->volumeSize_x, y = world_->volumeSize_y, z = world_->volumeSize_z;
  const fs::path folder(ReconstructionWorker::outputFolder(*world_));
  std::string stem;
  // A file that cannot be the result (of another length, a pipe or a device
  // at its name) is not read: the reader would log its refusal as an error
  // of the run, and a pipe would hold the window.
  const auto refused = [](const fs::path& file, std::uint64_t voxels) {
    boost::system::error_code error;
    if (!fs::is_regular_file(file, error)) return true;
    const std::uint64_t bytes = fs::file_size(file, error);
    return error || bytes != voxels * sizeof(float);
  };
  try {
    if (fileId == kVolume) {
      stem = volumeStem(x, y, z);
      const fs::path file = folder / (stem + ".raw");
      if (present(file) && refused(file, std::uint64_t(x) * std::uint64_t(y) * std::uint64_t(z)))
        throw std::invalid_argument("not a volume of that size");
      if (present(file))
        displayedImage_ = readFromRawFile(file, ImageDataType::Float32, x, y, z, std::uint64_t(std::max(sliceId, 0)), 1);
    } else {
      stem = "slice_" + fileId.mid(int(std::char_traits<char>::length(kSlicePrefix))).toStdString() + sliceSuffix(x, y);
      const fs::path file = folder / (stem + ".raw");
      if (present(file) && refused(file, std::uint64_t(x) * std::uint64_t(y)))
        throw std::invalid_argument("not a slice of that size");
      if (present(file)) displayedImage_ = readFromRawFile(file, ImageDataType::Float32, x, y, 1, 0, -1);
    }
  } catch (const std::exception&) {
    displayedImage_.reset();
    showLoadFailure(QString::fromStdString(stem), false);
    return;
  }
  if (!displayedImage_) {
    showLoadFailure(QString::fromStdString(stem), true);
    return;
  }
  displayedFile_ = (folder / (stem + ".raw")).string();
  if (displayedFile_ != before) emit shownFileChanged();
  sliceViewer_->setMessage(QString());
  if (std::exchange(labelledStem_, stem) != stem) {
    shownSettings_ = {};
    labelSeries();
  }
  // The axes of the voxel size it was made with, whatever the pages show now
  // (theirs until its record has been read).
  const ResultLook look = resultLook(shownSettings_, *world_);
  displayedImage_->pixelSizeX = look.pixelSizeX;
  displayedImage_->pixelSizeY = look.pixelSizeY;
  sliceViewer_->setImage(displayedImage_, false);
  labelColourScale();
  sliceViewer_->plot->replot(QCustomPlot::rpRefreshHint);
}

void ReconstructionResultsPage::showLoadFailure(const QString& stem, bool missing) {
  clearViews(tr("Failed to load: ") + stem);
  if (!missing) return;
  KVR_LOG(error) << "Failed to load " << kvr::excerpt(stem.toStdString());
  // Rebuilt without the status bar's signals: its reselection would load the
  // same entry again, and fail again, for ever.
  listWithoutShown();
}

// ", computed from another set-up than the one shown" when the series on
// disk was computed from another set-up than the pages show.
QString ReconstructionResultsPage::otherSetUp() const {
  const std::optional<SeriesState> state = projectionFiles_->series(*world_);
  if (!state) return QString();
  return otherAnalyticalSetUp(*state) + otherScatterSettings();
}

// The merged images the volume was made from (the series on offer now) and
// the Monte Carlo settings shown.
QString ReconstructionResultsPage::otherScatterSettings() const {
  const std::optional<runs::ProjectionSeries> series = projectionFiles_->projections(*world_);
  if (!series) return QString();
  switch (runs::scatterSettingsOf(*series, *world_)) {
    case runs::ScatterSettings::Other:
      return tr(", the scatter computed with other Monte Carlo settings than the ones shown");
    case runs::ScatterSettings::Untold:
      return tr(", the scatter computed with Monte Carlo settings its record does not name");
    case runs::ScatterSettings::Same:
      break;
  }
  return QString();
}

QString ReconstructionResultsPage::otherAnalyticalSetUp(const SeriesState& state) const {
  switch (state.differs) {
    case SeriesState::Differs::SetUp:
      return tr(", computed from another set-up than the one shown");
    case SeriesState::Differs::Matrices:
      return tr(", computed with other projection matrices");
    case SeriesState::Differs::Meshes:
      return tr(", computed from other meshes (%1)").arg(QString::fromStdString(state.mesh));
    case SeriesState::Differs::Nothing:
      break;
  }
  return QString();
}

// The series a result came from, by the record beside it alone, and whether
// it is the series the projections folder holds now: another run (the
// console program, for one) may have replaced it since.
QString ReconstructionResultsPage::seriesOf(const runs::SeriesOrigin& origin) const {
  const QString series = origin.series.empty() ? tr("unknown projections") : RecordWords::series(origin.series);
  // A folder shared with another project: its results are listed, and never
  // taken for this project's.
  if (origin.anotherProjects)
    return tr("%1 of another project: its record names no image of this project's projections folder").arg(series);
  if (origin.current) return series + otherSetUp();
  // Without a record (a volume of an earlier version, one copied in) nothing
  // says which series it came from, nor that it was another.
  if (origin.series.empty()) return tr("unknown projections (%1)").arg(RecordWords::reason(origin.reason));
  return tr("%1, not the series in the projections folder now (%2)")
      .arg(series, RecordWords::reason(origin.reason));
}

// Looked at again whenever the folders change: the label follows the series
// on disk, and the log says it once when the result no longer matches it.
// The result's record is read against the folder's names and files on a
// thread of the pool: a record naming a pipe or a device, or a copied
// series' digests, must not hold the window. Until it is in, the label says
// the series is being checked. One check at a time, each begun after the
// last ended: the answers follow the folder in the order it changed, however
// often it changes meanwhile (a run writing there), and each is shown.
std::string ReconstructionResultsPage::labelledFile() const {
  return (fs::path(ReconstructionWorker::outputFolder(*world_)) / (labelledStem_ + ".raw")).string();
}

void ReconstructionResultsPage::labelSeries() {
  const std::string stem = labelledStem_;
  const std::string file = labelledFile();
  readSettings(file, stem);
  if (seriesLabel_->text().isEmpty())
    seriesLabel_->setText(tr("Reconstructed from: %1").arg(tr("being checked...")));
  if (originChecking_) {
    originAgain_ = true;
    return;
  }
  originChecking_ = true;
  originAgain_ = false;
  auto* watcher = new QFutureWatcher<runs::SeriesOrigin>(this);
  connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, stem, file] {
    watcher->deleteLater();
    originChecking_ = false;
    const bool again = std::exchange(originAgain_, false);
    // A result of that name in the folder of the project before (Save as,
    // Open) is another file: its record says nothing of this one.
    if (stem == labelledStem_ && world_ && file == labelledFile()) {
      const runs::SeriesOrigin origin = watcher->result();
      logOrigin(stem, origin);
      seriesText_ = tr("Reconstructed from: %1").arg(seriesOf(origin));
      showLabel();
    }
    if (again && world_ && !labelledStem_.empty()) labelSeries();
  });
  watcher->setFuture(QtConcurrent::run(
      [file, folder = world_->projectionsDirectory, scatter = world_->scatterSimulationEnabled] {
        // A folder that is not there holds no series: the volume was made
        // from images that are gone.
        boost::system::error_code error;
        if (!fs::is_directory(folder, error)) return runs::reconstructionOrigin(file, runs::ReconstructionImages());
        return runs::reconstructionOrigin(file, folder, scatter);
      }));
}

// Said once as the result on show stops matching the folder: a run writing
// there changes the reason (its image count) at every image, not the state.
void ReconstructionResultsPage::logOrigin(const std::string& stem, const runs::SeriesOrigin& origin) {
  if (origin.current) {
    if (staleLogged_ == stem) staleLogged_.clear();
    return;
  }
  if (std::exchange(staleLogged_, stem) == stem) return;
  KVR_LOG(warning) << "The reconstruction " << kvr::excerpt(stem) << " in "
                   << kvr::excerpt(ReconstructionWorker::outputFolder(*world_)) << " was not made from the series in "
                   << kvr::excerpt(world_->projectionsDirectory) << " now: " << origin.reason;
}

// The settings the result's record holds, read on a thread of the pool as
// its origin is: the axes and the label follow once they are in.
void ReconstructionResultsPage::readSettings(const std::string& file, const std::string& stem) {
  auto* watcher = new QFutureWatcher<RecordedSettings>(this);
  connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, stem, file, asked = ++settingsAsked_] {
    watcher->deleteLater();
    if (asked != settingsAsked_ || stem != labelledStem_ || !world_ || file != labelledFile()) return;
    shownSettings_ = watcher->result();
    applyLook();
  });
  watcher->setFuture(QtConcurrent::run([file] { return recordedSettings(file); }));
}

void ReconstructionResultsPage::applyLook() {
  const ResultLook look = resultLook(shownSettings_, *world_);
  const bool otherAxes = displayedImage_ && (displayedImage_->pixelSizeX != look.pixelSizeX ||
                                             displayedImage_->pixelSizeY != look.pixelSizeY);
  if (otherAxes) {
    displayedImage_->pixelSizeX = look.pixelSizeX;
    displayedImage_->pixelSizeY = look.pixelSizeY;
    sliceViewer_->setImage(displayedImage_, false);
    sliceViewer_->plot->replot(QCustomPlot::rpRefreshHint);
  }
  showLabel();
}

// The series once checked, and below it the settings that differ.
void ReconstructionResultsPage::showLabel() {
  if (seriesText_.isEmpty()) return;
  const QString settings = resultLook(shownSettings_, *world_).otherSettings;
  const QString text = settings.isEmpty() ? seriesText_ : seriesText_ + "\n" + settings;
  if (text != seriesLabel_->text()) seriesLabel_->setText(text);
}

void ReconstructionResultsPage::clearViews(const QString& message) {
  displayedImage_.reset();
  seriesText_.clear();
  shownSettings_ = {};
  if (!displayedFile_.empty()) {
    displayedFile_.clear();
    emit shownFileChanged();
  }
  seriesLabel_->clear();
  labelledStem_.clear();
  staleLogged_.clear();
  sliceViewer_->setImage(nullptr);
  sliceViewer_->setMessage(message);
  sliceViewer_->showMessage();
  hideFigures();
}

void ReconstructionResultsPage::hideFigures() {
  panel_->clearContrast();
  bar_->clearPixelData();
}

void ReconstructionResultsPage::dropDeletedResult() {
  if (!awaitedRemoval_.empty() && !resultsGoing()) {
    const std::string file = std::exchange(awaitedRemoval_, std::string());
    if (!present(file)) {
      sayDeleted(file);
      listWithoutShown();
      return;
    }
    // Kept (the removal's log says why): shown again, as it was.
    KVR_LOG(info) << "The reconstruction shown was kept: " << kvr::excerpt(file);
    const int slice = bar_->volumeSlice();
    sliceViewer_->setMessage(QString());
    updateResultList(fs::path(file).stem().string());
    if (bar_->selectedImage() == kVolume) bar_->selectVolumeSlice(slice);
    return;
  }
  if (displayedFile_.empty() || present(displayedFile_)) return;
  sayDeleted(displayedFile_);
  listWithoutShown();
}

void ReconstructionResultsPage::listWithoutShown() {
  const QSignalBlocker blocker(bar_);
  updateResultList("");
}

void ReconstructionResultsPage::clear() {
  awaitedRemoval_.clear();
  clearViews(QString());
  sliceViewer_->hide();
  showPage(kBlankPage);
  const QSignalBlocker blocker(bar_);
  bar_->setImageList({}, QString());
  blankLabel_->clear();
}

void ReconstructionResultsPage::refresh() {
  const std::string shown = displayedFile_;
  if (!resultsGoing()) awaitedRemoval_.clear();
  clearViews(QString());
  if (!world_) return;
  {
    // The results listed were those of the World before (another project,
    // another volume size): none is selected while the selector takes the
    // new size.
    const QSignalBlocker blocker(bar_);
    bar_->setImageList({}, QString());
  }
  bar_->setVolumeSliceCount(world_->volumeSize_z);
  // A change that deletes the result on show (a reconstruction setting) says
  // so in its place, as a deletion from outside does; its reselection must
  // not take the message away. A removal under way may keep it (a result no
  // record of this project vouches for): what became of it is said once the
  // removal has ended.
  if (!shown.empty() && !present(shown)) {
    sayDeleted(shown);
    listWithoutShown();
  } else if (!shown.empty() && resultsGoing()) {
    awaitedRemoval_ = shown;
    clearViews(tr("Deleting the reconstructions made stale..."));
    showPage(kViewerPage);
    listWithoutShown();
  } else {
    sliceViewer_->hide();
    showPage(kBlankPage);
    updateResultList("");
  }
}

bool ReconstructionResultsPage::resultsGoing() const {
  return world_ && runState_ && runState_->removing(ResultKind::Reconstructions, world_->reconstructionDirectory);
}

void ReconstructionResultsPage::sayDeleted(const std::string& file) {
  const QString name = QString::fromStdString(fs::path(file).filename().string());
  KVR_LOG(info) << "The reconstruction shown has been deleted: " << kvr::excerpt(file);
  clearViews(tr("The reconstruction shown has been deleted:\n%1").arg(name));
  showPage(kViewerPage);
}

void ReconstructionResultsPage::onImageSelectionChanged(const QString& fileId) {
  // The slice the selector shows, never another.
  showImage(fileId, fileId == kVolume ? bar_->volumeSlice() : 0);
}

void ReconstructionResultsPage::showRunResult(bool cancelled, int sliceId, int sizeX, int sizeY, int sizeZ) {
  try {
    if (cancelled) {
      updateResultList("");
      return;
    }
    const std::string stem =
        sliceId < 0 ? volumeStem(sizeX, sizeY, sizeZ) : "slice_" + std::to_string(sliceId) + sliceSuffix(sizeX, sizeY);
    labelledStem_.clear();  // the result shown may be the one just replaced
    // The selector covers the volume just made, whatever it covered before.
    if (sliceId < 0) bar_->setVolumeSliceCount(sizeZ);
    // Listing the results selects the new one; a volume is shown at its
    // middle slice, away from the edge noise.
    updateResultList(stem);
    if (sliceId < 0) bar_->selectVolumeSlice(sizeZ / 2);
  } catch (const std::exception& e) {
    KVR_LOG(error) << "Failed to show the reconstruction: " << kvr::messageForUser(e.what());
  }
}

void ReconstructionResultsPage::listAfterFailure() {
  try {
    updateResultList("");
  } catch (const std::exception& e) {
    KVR_LOG(error) << "Failed to list the reconstructions: " << kvr::messageForUser(e.what());
  }
}

void ReconstructionResultsPage::showCurrentPage() { showPage(displayedImage_ ? kViewerPage : kBlankPage); }

void ReconstructionResultsPage::takeBackFromRun() {
  if (stack_->currentIndex() != kProgressPage) return;
  showCurrentPage();
  if (displayedImage_) sliceViewer_->setImage(displayedImage_, false, true);
}

void ReconstructionResultsPage::showPage(int index) {
  if (runGoing_()) return;
  stack_->setCurrentIndex(index);
  // The stack shows a page it switches to, not one it is on already.
  if (index == kViewerPage) sliceViewer_->show();
}

void ReconstructionResultsPage::followListed() {
  // The set-up the series was computed from may have changed with it.
  if (!labelledStem_.empty()) labelSeries();
}

void ReconstructionResultsPage::retranslate() {
  labelColourScale();
  sayWhyBlank();
  followListed();
}

void ReconstructionResultsPage::labelColourScale() {
  sliceViewer_->colorScale->axis()->setLabel(tr("Attenuation coefficient (%1)").arg(kReconstructedUnit));
}
